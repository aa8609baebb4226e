/*
 * Checks the angle, vector and rotation helpers, the seeded random generator, the noise function
 * and the keyframe curves against values worked out independently. Most tests walk a table of
 * inputs and expected results. Angles and rotations are compared through small local helpers that
 * handle wrap-around and the two signs of a quaternion without calling the code under test. The
 * random generator is shared state, so its fixture saves and restores it around each test. The
 * curve file tests each work in a temporary folder of their own. Some tests pin exact outputs, so
 * a change of algorithm fails them even when the new results look reasonable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Curve.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/PerlinNoise.hpp"
#include "platform/core/Random.hpp"

namespace qr {
namespace {

// Fails ordinary comparisons, so a clamp or range check written without thought for it would let
// it through. The tests below expect a defined result instead.
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

// Angle a brought into [0, 360), computed without the code under test.
float Mod360(float a) {
  // fmod keeps the sign of its first argument: -10 stays -10 here and becomes 350 on the next
  // line.
  float r = std::fmod(a, 360.0f);
  // A tiny negative r can round up to 360 itself. CircleDistance still gives 0 for that, because
  // it takes the smaller of d and 360 - d.
  return r < 0.0f ? r + 360.0f : r;
}

// Distance between two angles on the circle.
float CircleDistance(float a, float b) {
  // For 350 and 10 the difference is 340 one way round and 20 the other, so the distance is 20.
  // The result lies between 0 and 180 and does not depend on the order of the arguments.
  const float d = Mod360(a - b);
  return std::min(d, 360.0f - d);
}

// The axis must have unit length, since glm::angleAxis does not normalise it.
glm::quat AxisDegrees(float degrees, const glm::vec3& axis) {
  return glm::angleAxis(degrees * MathUtil::Deg2Rad, axis);
}

// Degrees between the rotations, computed without the code under test (q and -q are equal);
// double keeps acos precise for nearby rotations.
float RotationDistance(const glm::quat& a, const glm::quat& b) {
  // Widen first, then normalise in double, so that float rounding of the length does not look like
  // an angle. It also lets callers pass scaled quaternions.
  const glm::dquat da = glm::normalize(glm::dquat(a));
  const glm::dquat db = glm::normalize(glm::dquat(b));
  // The dot product is the cosine of half the angle, hence the factor 2 below. fabs makes q and -q
  // count as equal, and min keeps a dot just above 1 from turning acos into NaN.
  const double d = std::min(1.0, std::fabs(glm::dot(da, db)));
  return static_cast<float>(2.0 * std::acos(d) * 180.0 / 3.14159265358979323846);
}

// Compares each component on the circle, so 359.999 and 0.001 count as 0.002 apart rather than
// almost a full turn.
void ExpectAnglesNear(const glm::vec3& expected, const glm::vec3& actual, float tolerance) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(0.0f, CircleDistance(expected[i], actual[i]), tolerance) << "component " << i;
  }
}

// A tolerance of 0 is allowed and demands equal components.
void ExpectVecNear(const glm::vec3& expected, const glm::vec3& actual, float tolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Unit length, as AxisDegrees needs. AxisZ is the direction an unrotated object faces and AxisY is
// up.
const glm::vec3 AxisX(1.0f, 0.0f, 0.0f);
const glm::vec3 AxisY(0.0f, 1.0f, 0.0f);
const glm::vec3 AxisZ(0.0f, 0.0f, 1.0f);

// ---------------------------------------------------------------------------------------------
// MathUtil: scalars

TEST(MathUtilTest, InterpolationClampsItsFactorAndHitsTheEndsExactly) {
  struct Case {
    float a, b, t, lerp, unclamped;
  };
  const Case cases[] = {
      {2.0f, 4.0f, 0.5f, 3.0f, 3.0f},
      {2.0f, 4.0f, 1.5f, 4.0f, 5.0f},
      {2.0f, 4.0f, -1.0f, 2.0f, 0.0f},
      // a + (b - a) * 1 rounds away from 0.1f here; the clamped form must still return b.
      {0.7f, 0.1f, 1.0f, 0.1f, 0.7f + (0.1f - 0.7f)},
      {5.0f, 5.0f, 0.3f, 5.0f, 5.0f},
  };
  for (const Case& c : cases) {
    // Adds the row to the message of a failure inside the loop, which otherwise could not be told
    // from the other rows.
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " at " << c.t);
    // The clamped form must match to the last bit, while the unclamped form may differ by the few
    // float steps that EXPECT_FLOAT_EQ allows.
    EXPECT_EQ(c.lerp, MathUtil::Lerp(c.a, c.b, c.t));
    EXPECT_FLOAT_EQ(c.unclamped, MathUtil::LerpUnclamped(c.a, c.b, c.t));
  }
  EXPECT_FLOAT_EQ(0.25f, MathUtil::InverseLerp(2.0f, 6.0f, 3.0f));
  EXPECT_FLOAT_EQ(1.0f, MathUtil::InverseLerp(2.0f, 6.0f, 9.0f));
  EXPECT_FLOAT_EQ(0.0f, MathUtil::InverseLerp(2.0f, 6.0f, -9.0f));
  // The ends may be given in descending order: (3 - 6) / (2 - 6) = 0.75.
  EXPECT_FLOAT_EQ(0.75f, MathUtil::InverseLerp(6.0f, 2.0f, 3.0f));
  // With equal ends the plain formula would divide 0 by 0, so the expected answer is a plain 0 and
  // not NaN.
  EXPECT_EQ(0.0f, MathUtil::InverseLerp(3.0f, 3.0f, 3.0f));

  // A factor of 7 counts as 1, and the tolerance of 0 requires the end vector exactly.
  ExpectVecNear({1.0f, 2.0f, 3.0f}, MathUtil::Lerp(glm::vec3(0.0f), glm::vec3(1.0f, 2.0f, 3.0f), 7.0f), 0.0f);
  const glm::vec4 colour = MathUtil::Lerp(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(1.0f), -2.0f);
  EXPECT_EQ(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), colour);
  // Alpha is 1 at both ends and must still be exactly 1 halfway.
  EXPECT_EQ(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f),
            MathUtil::Lerp(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(1.0f), 0.5f));
}

TEST(MathUtilTest, ClampAndRepeat) {
  EXPECT_EQ(1.0f, MathUtil::Clamp(5.0f, -1.0f, 1.0f));
  EXPECT_EQ(-1.0f, MathUtil::Clamp(-5.0f, -1.0f, 1.0f));
  EXPECT_EQ(0.25f, MathUtil::Clamp01(0.25f));
  // NaN must come out as 0, so that it cannot spread through later arithmetic.
  EXPECT_EQ(0.0f, MathUtil::Clamp01(Nan));

  struct Case {
    float t, length, expected;
  };
  // Negative inputs wrap upwards, so -10 gives 350. Whole multiples give 0 from either side, and a
  // length of 0 gives 0 where fmod would give NaN.
  const Case cases[] = {
      {370.0f, 360.0f, 10.0f}, {-10.0f, 360.0f, 350.0f}, {720.0f, 360.0f, 0.0f},
      {-720.0f, 360.0f, 0.0f}, {2.5f, 1.0f, 0.5f},       {5.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " mod " << c.length);
    EXPECT_FLOAT_EQ(c.expected, MathUtil::Repeat(c.t, c.length));
  }
  // A tiny negative shifted up by 360 rounds to 360 itself, which is outside [0, 360).
  for (float t : {-1e-7f, -1e-30f, -360.00001f}) {
    const float r = MathUtil::Repeat(t, 360.0f);
    EXPECT_GE(r, 0.0f) << t;
    EXPECT_LT(r, 360.0f) << t;
  }
}

TEST(MathUtilTest, DeltaAngleIsTheSignedShortestTurn) {
  struct Case {
    float current, target, expected;
  };
  // Results lie in (-180, 180], so an exact half turn is +180 whichever way it is asked for, and 0
  // to 181 becomes -179. Inputs may be several turns out: 720 to 10 is a turn of 10.
  const Case cases[] = {
      {350.0f, 10.0f, 20.0f}, {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, 180.0f},    {0.0f, -180.0f, 180.0f},
      {180.0f, 0.0f, 180.0f}, {0.0f, 181.0f, -179.0f}, {0.0f, 179.5f, 179.5f},    {720.0f, 10.0f, 10.0f},
      {-350.0f, 10.0f, 0.0f}, {90.0f, 0.0f, -90.0f},   {-170.0f, 170.0f, -20.0f}, {45.0f, 45.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
    EXPECT_NEAR(c.expected, MathUtil::DeltaAngle(c.current, c.target), 1e-4f);
  }
  // The half-open range holds across a sweep, including the -180 side.
  for (float target = -720.0f; target <= 720.0f; target += 7.5f) {
    // The steps of 7.5 are exact in float, so the sweep really lands on -150 and 210, the exact
    // half turns from 30, where a wrong comparison would return -180.
    const float d = MathUtil::DeltaAngle(30.0f, target);
    EXPECT_GT(d, -180.0f) << target;
    EXPECT_LE(d, 180.0f) << target;
    // Applying the turn must arrive at the target, whole turns aside.
    EXPECT_NEAR(0.0f, CircleDistance(30.0f + d, target), 1e-3f) << target;
  }
}

TEST(MathUtilTest, LerpAngleGoesTheShortWayAndClamps) {
  struct Case {
    float a, b, t, expected;
  };
  const Case cases[] = {
      // 350 -> 10 must pass through 0, never 180.
      {350.0f, 10.0f, 0.5f, 0.0f}, {10.0f, 350.0f, 0.5f, 0.0f},     {350.0f, 10.0f, 0.25f, 355.0f},
      {0.0f, 90.0f, 0.5f, 45.0f},  {170.0f, -170.0f, 0.5f, 180.0f}, {0.0f, 90.0f, 2.0f, 90.0f},
      {0.0f, 90.0f, -1.0f, 0.0f},  {350.0f, 10.0f, 1.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " at " << c.t);
    const float r = MathUtil::LerpAngle(c.a, c.b, c.t);
    // The result is not wrapped: 350 to 10 at 0.5 is 350 + 20 * 0.5 = 360, which equals the
    // expected 0 only on the circle.
    EXPECT_NEAR(0.0f, CircleDistance(c.expected, r), 1e-4f) << r;
    // Unwrapped: stays within the short arc next to a.
    EXPECT_LE(std::fabs(r - c.a), 180.0f) << r;
  }
}

TEST(MathUtilTest, MoveTowardsStepsWithoutOvershooting) {
  struct Case {
    const char* name;
    // A plain function pointer lets the linear and the angle version share one table.
    float (*move)(float, float, float);
    float current, target, maxDelta, expected;
  };
  // A negative step must leave the value where it is instead of moving it away from the target.
  // The angle version steps without wrapping, so 0 towards 270 goes the short way to -10 and not
  // to 350, but on arrival it returns the target as given, 10 and not 370.
  const Case cases[] = {
      {"step up", MathUtil::MoveTowards, 0.0f, 10.0f, 3.0f, 3.0f},
      {"step down", MathUtil::MoveTowards, 10.0f, 0.0f, 3.0f, 7.0f},
      {"reach", MathUtil::MoveTowards, 0.0f, 10.0f, 20.0f, 10.0f},
      {"negative step", MathUtil::MoveTowards, 0.0f, 10.0f, -1.0f, 0.0f},
      {"angle across 0", MathUtil::MoveTowardsAngle, 350.0f, 10.0f, 5.0f, 355.0f},
      {"angle back across 0", MathUtil::MoveTowardsAngle, 10.0f, 350.0f, 5.0f, 5.0f},
      {"angle reach", MathUtil::MoveTowardsAngle, 350.0f, 10.0f, 30.0f, 10.0f},
      {"angle short way", MathUtil::MoveTowardsAngle, 0.0f, 270.0f, 10.0f, -10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(c.expected, c.move(c.current, c.target, c.maxDelta));
  }
  // Repeated steps land on the target itself.
  float yaw = 350.0f;
  // The gap of 20 takes seven steps of 3: six bring yaw to 368 and the seventh arrives. The
  // remaining three check that it then stays put.
  for (int i = 0; i < 10; ++i) {
    yaw = MathUtil::MoveTowardsAngle(yaw, 10.0f, 3.0f);
  }
  // Exact equality, so the last step must return the target itself and neither 370 nor a rounded
  // sum.
  EXPECT_EQ(10.0f, yaw);
}

TEST(MathUtilTest, RoundingToInts) {
  struct Case {
    float v;
    int even, floor, ceil;
  };
  // Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2. Adding 0.5 and taking the
  // floor would fail on 0.49999997, where the sum rounds to 1, and on 8388609, where floats are 1
  // apart and the sum rounds to 8388610. Values beyond int stop at its limits and NaN gives 0,
  // because a bare cast of either is undefined.
  const Case cases[] = {
      {0.5f, 0, 0, 1},
      {1.5f, 2, 1, 2},
      {2.5f, 2, 2, 3},
      {-0.5f, 0, -1, 0},
      {-1.5f, -2, -2, -1},
      {-2.5f, -2, -3, -2},
      {2.6f, 3, 2, 3},
      {-2.6f, -3, -3, -2},
      {0.49999997f, 0, 0, 1},
      {7.0f, 7, 7, 7},
      {-7.0f, -7, -7, -7},
      {8388609.0f, 8388609, 8388609, 8388609},
      {1e10f, INT_MAX, INT_MAX, INT_MAX},
      {-1e10f, INT_MIN, INT_MIN, INT_MIN},
      {Nan, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v);
    EXPECT_EQ(c.even, MathUtil::RoundToEven(c.v));
    EXPECT_EQ(c.floor, MathUtil::FloorToInt(c.v));
    EXPECT_EQ(c.ceil, MathUtil::CeilToInt(c.v));
  }
}

// ---------------------------------------------------------------------------------------------
// MathUtil: vectors and rotations

TEST(MathUtilTest, AngleBetweenVectorsIsUnsignedDegrees) {
  struct Case {
    glm::vec3 from, to;
    float expected;
  };
  // Neither vector needs unit length, and a zero vector, which has no direction, gives 0. For
  // example (0, 0, 3) and (0, -2, -2) have a cosine of -6 / (3 * 2.828) = -0.707, which is 135
  // degrees.
  const Case cases[] = {
      {AxisX, AxisY, 90.0f},
      {AxisX, -AxisX, 180.0f},
      {AxisX, 5.0f * AxisX, 0.0f},
      {AxisX, {1.0f, 1.0f, 0.0f}, 45.0f},
      {{0.0f, 0.0f, 3.0f}, {0.0f, -2.0f, -2.0f}, 135.0f},
      // Tiny angles and tiny vectors keep their precision (acos of the dot would give 0 here).
      {AxisX, {1.0f, 1e-4f, 0.0f}, 1e-4f * MathUtil::Rad2Deg},
      {{1e-4f, 0.0f, 0.0f}, {0.0f, 0.0f, 1e-4f}, 90.0f},
      {glm::vec3(0.0f), AxisX, 0.0f},
      {AxisY, {0.0f, 1e-9f, 0.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected);
    EXPECT_NEAR(c.expected, MathUtil::Angle(c.from, c.to), 1e-4f);
    // Swapping the vectors must not change the result, as the angle carries no sign.
    EXPECT_NEAR(c.expected, MathUtil::Angle(c.to, c.from), 1e-4f);
  }
}

TEST(MathUtilTest, SignedAngleAboutUpMatchesYaw) {
  // Turning forward towards a heading of yaw degrees is that many degrees about up.
  for (float yaw : {-170.0f, -90.0f, -20.0f, 0.0f, 30.0f, 90.0f, 179.0f}) {
    const glm::vec3 heading = MathUtil::Forward(MathUtil::EulerToQuat({0.0f, yaw, 0.0f}));
    EXPECT_NEAR(yaw, MathUtil::SignedAngle(AxisZ, heading, AxisY), 1e-3f) << yaw;
  }
  // Opposite vectors have a zero cross product and so no side to take a sign from; the answer is
  // +180.
  EXPECT_FLOAT_EQ(180.0f, MathUtil::SignedAngle(AxisZ, -AxisZ, AxisY));
  // A tilted axis still only decides the sign.
  EXPECT_NEAR(-90.0f, MathUtil::SignedAngle(AxisX, AxisZ, {0.0f, 1.0f, 0.3f}), 1e-4f);
}

TEST(MathUtilTest, EulerAnglesFollowTheWorldAxes) {
  // These three fix the sign conventions: positive yaw turns forward to the right, positive pitch
  // tips it down, and positive roll lifts the right-hand axis towards up.
  ExpectVecNear(AxisX, MathUtil::EulerToQuat({0.0f, 90.0f, 0.0f}) * AxisZ, 1e-6f);
  ExpectVecNear(-AxisY, MathUtil::EulerToQuat({90.0f, 0.0f, 0.0f}) * AxisZ, 1e-6f);
  ExpectVecNear(AxisY, MathUtil::EulerToQuat({0.0f, 0.0f, 90.0f}) * AxisX, 1e-6f);

  // Roll first, then pitch, then yaw.
  const glm::quat composed = AxisDegrees(40.0f, AxisY) * AxisDegrees(30.0f, AxisX) * AxisDegrees(50.0f, AxisZ);
  // The expected rotation is built from single-axis turns. In a quaternion product the rightmost
  // factor acts first, so swapping any two of them would give another rotation.
  EXPECT_LT(RotationDistance(composed, MathUtil::EulerToQuat({30.0f, 40.0f, 50.0f})), 1e-3f);

  // Heading from yaw and pitch by the textbook formula; roll never moves forward.
  struct Case {
    float pitch, yaw;
  };
  const Case cases[] = {{0.0f, 0.0f}, {0.0f, 180.0f}, {0.0f, -90.0f}, {30.0f, 45.0f}, {-60.0f, 200.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
    const float p = c.pitch * MathUtil::Deg2Rad;
    const float y = c.yaw * MathUtil::Deg2Rad;
    // For pitch 30 and yaw 45 this is about (0.612, -0.5, 0.612). The minus on y is there because
    // positive pitch looks down.
    const glm::vec3 expected(std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p));
    ExpectVecNear(expected, MathUtil::Forward(MathUtil::EulerToQuat({c.pitch, c.yaw, 25.0f})), 1e-5f);
  }
}

TEST(MathUtilTest, EulerRoundTripGivesTheSameRotation) {
  struct Case {
    glm::vec3 degrees;
    bool unique;  // away from the lock and with pitch in (-90, 90) the angles come back as given
  };
  // Rows marked false can come back as other angles for the same rotation. For instance (135, 45,
  // 10) equals (45, 225, 190), with the pitch folded back below 90 and half a turn added to yaw
  // and roll.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, true},          {{10.0f, 20.0f, 30.0f}, true},  {{-45.0f, 200.0f, -30.0f}, true},
      {{45.0f, 359.9f, 0.1f}, true},       {{89.9f, 10.0f, 20.0f}, true},  {{-89.99f, 300.0f, 120.0f}, false},
      {{90.0f, 30.0f, 0.0f}, false},       {{90.0f, 30.0f, 40.0f}, false}, {{-90.0f, 250.0f, 75.0f}, false},
      {{270.0f, 10.0f, 20.0f}, false},     {{180.0f, 0.0f, 0.0f}, false},  {{135.0f, 45.0f, 10.0f}, false},
      {{720.0f, -720.0f, 1080.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z);
    const glm::quat q = MathUtil::EulerToQuat(c.degrees);
    const glm::vec3 e = MathUtil::QuatToEuler(q);
    for (int i = 0; i < 3; ++i) {
      // Angles are returned in [0, 360), so an input pitch of -45 reads back as 315. That is why
      // the comparison with the input further down is made on the circle.
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
    // Compares rotations and not angle triples, so it holds for the rows without a unique answer
    // too.
    EXPECT_LT(RotationDistance(q, MathUtil::EulerToQuat(e)), 1e-3f);
    // Scaling or negating the quaternion does not change the rotation or its angles.
    ExpectAnglesNear(e, MathUtil::QuatToEuler(-2.0f * q), 1e-3f);
    if (c.unique) {
      // Close to the lock float rounding of q alone moves yaw and roll by a few thousandths.
      ExpectAnglesNear(c.degrees, e, 1e-2f);
    }
  }
}

TEST(MathUtilTest, EulerAtGimbalLockPutsTheTurnInYaw) {
  // Yaw and roll turn about the same axis here; the answer must not depend on rounding noise.
  struct Case {
    glm::vec3 degrees;
    float yaw;
  };
  // At pitch 90 only yaw minus roll matters: 30 - 40 = -10, which is 350. At pitch -90 it is the
  // sum: 30 + 40 = 70. A pitch of 270 is the same as -90.
  const Case cases[] = {
      {{90.0f, 30.0f, 0.0f}, 30.0f},  {{90.0f, 30.0f, 40.0f}, 350.0f}, {{-90.0f, 30.0f, 40.0f}, 70.0f},
      {{90.0f, 0.0f, 90.0f}, 270.0f}, {{270.0f, 10.0f, 0.0f}, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z);
    const glm::vec3 e = MathUtil::QuatToEuler(MathUtil::EulerToQuat(c.degrees));
    EXPECT_NEAR(0.0f, CircleDistance(c.degrees.x, e.x), 1e-3f);
    EXPECT_NEAR(0.0f, CircleDistance(c.yaw, e.y), 1e-3f);
    // Roll must be exactly 0, not merely small, because at the lock the whole turn is reported as
    // yaw.
    EXPECT_EQ(0.0f, e.z);
  }
}

TEST(MathUtilTest, AngleBetweenRotations) {
  const glm::quat yaw350 = MathUtil::EulerToQuat({0.0f, 350.0f, 0.0f});
  const glm::quat yaw10 = MathUtil::EulerToQuat({0.0f, 10.0f, 0.0f});
  // 350 to 10 is 20 degrees through 0, not 340.
  EXPECT_NEAR(20.0f, MathUtil::AngleBetween(yaw350, yaw10), 1e-3f);
  // A quaternion and its negative are the same rotation, so there is no angle between them.
  EXPECT_NEAR(0.0f, MathUtil::AngleBetween(yaw10, -yaw10), 1e-4f);
  EXPECT_NEAR(180.0f, MathUtil::AngleBetween(glm::identity<glm::quat>(), AxisDegrees(180.0f, AxisX)), 1e-3f);
  // Small angles keep their precision.
  EXPECT_NEAR(0.01f, MathUtil::AngleBetween(glm::identity<glm::quat>(), AxisDegrees(0.01f, AxisZ)), 1e-5f);
}

TEST(MathUtilTest, RotateTowardsNeverOvershootsAndReachesTheTarget) {
  struct Case {
    const char* name;
    glm::quat from, to;
    float step;
  };
  const glm::quat id = glm::identity<glm::quat>();
  const Case cases[] = {
      {"yaw", id, MathUtil::EulerToQuat({0.0f, 120.0f, 0.0f}), 30.0f},
      // The same rotation on the other hemisphere must still take the short way.
      {"negated target", id, -MathUtil::EulerToQuat({0.0f, 120.0f, 0.0f}), 30.0f},
      {"mixed axes", MathUtil::EulerToQuat({10.0f, 20.0f, 30.0f}), MathUtil::EulerToQuat({-40.0f, 250.0f, 5.0f}), 7.0f},
      {"almost opposite", id, AxisDegrees(179.0f, AxisY), 45.0f},
      {"tiny step", id, AxisDegrees(0.5f, AxisX), 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glm::quat q = c.from;
    float remaining = RotationDistance(q, c.to);
    int steps = 0;
    // Compares components exactly, so the loop ends early only if a step returns the target
    // itself, with the sign it was given in. The cap of 1000 stops a rotation that creeps or
    // circles without arriving.
    while (q != c.to && steps < 1000) {
      const glm::quat next = MathUtil::RotateTowards(q, c.to, c.step);
      // No step may turn further than asked; the small allowance covers float rounding.
      EXPECT_LE(RotationDistance(q, next), c.step + 1e-3f);
      const float left = RotationDistance(next, c.to);
      // Along the arc: every step closes the gap by the whole step.
      EXPECT_NEAR(std::max(0.0f, remaining - c.step), left, 1e-3f);
      // Each result feeds the next call, so any drift in length would build up over the steps.
      EXPECT_NEAR(1.0f, glm::length(next), 1e-5f);
      q = next;
      remaining = left;
      ++steps;
    }
    EXPECT_EQ(c.to, q);
    // No two rotations are more than 180 degrees apart, which bounds the number of steps. At 30
    // degrees the limit is 7, and the 120 degree row needs 4.
    EXPECT_LE(steps, static_cast<int>(std::ceil(180.0f / c.step)) + 1);
  }
  const glm::quat target = AxisDegrees(90.0f, AxisY);
  // With a step of 0 the start must come back unchanged, bit for bit.
  EXPECT_EQ(id, MathUtil::RotateTowards(id, target, 0.0f));
  // A negative step must not turn away from the target.
  EXPECT_EQ(id, MathUtil::RotateTowards(id, target, -5.0f));
}

TEST(MathUtilTest, RotationInterpolationIsNormalisedShortAndClamped) {
  const glm::quat a = MathUtil::EulerToQuat({10.0f, 20.0f, 30.0f});
  const glm::quat b = MathUtil::EulerToQuat({-50.0f, 160.0f, 5.0f});
  const float full = RotationDistance(a, b);
  using Interp = glm::quat (*)(const glm::quat&, const glm::quat&, float);
  // evenSpeed marks the kind whose angle grows in proportion to t. A normalised blend follows the
  // same arc but at a changing rate, so it skips that one check.
  const struct {
    const char* name;
    Interp interp;
    bool evenSpeed;
  } kinds[] = {{"Slerp", MathUtil::Slerp, true}, {"LerpRotation", MathUtil::LerpRotation, false}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The values outside [0, 1] must behave like the nearest end.
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 0.9f, 1.0f, 3.0f}) {
      SCOPED_TRACE(t);
      const glm::quat r = kind.interp(a, b, t);
      EXPECT_NEAR(1.0f, glm::length(r), 1e-5f);
      // On the arc between them, whichever sign b is given in.
      EXPECT_NEAR(full, RotationDistance(a, r) + RotationDistance(r, b), 1e-3f);
      // Passing b with the opposite sign must give the same rotation, which requires picking the
      // nearer of b and -b before blending.
      EXPECT_LT(RotationDistance(r, kind.interp(a, -b, t)), 1e-3f);
      if (kind.evenSpeed) {
        // At t = 0.25 a quarter of the full angle has been covered, and at t = 3 exactly the full
        // angle.
        EXPECT_NEAR(MathUtil::Clamp01(t) * full, RotationDistance(a, r), 1e-3f);
      }
    }
    EXPECT_LT(RotationDistance(b, kind.interp(a, b, 3.0f)), 1e-3f);
    EXPECT_LT(RotationDistance(a, kind.interp(a, b, -1.0f)), 1e-3f);
    // q and -q are one rotation: halfway between them is that rotation, not a cancelled sum.
    EXPECT_LT(RotationDistance(a, kind.interp(a, -a, 0.5f)), 1e-3f);
  }
}

TEST(MathUtilTest, FromToRotationTurnsOneDirectionOntoTheOtherTheShortestWay) {
  struct Case {
    glm::vec3 from, to;
    float degrees;  // angle of the turn
  };
  // Lengths other than 1 are allowed. For opposite directions many axes would do, so the checks
  // look at where the vector ends up and at the size of the turn, not at the axis.
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, 90.0f},  {{0, 0, 2}, {0, 0, 5}, 0.0f},    {{1, 1, 0}, {0, 3, 0}, 45.0f},
      {{0, 0, -1}, {0, 0, 1}, 180.0f}, {{1, 0, 0}, {-4, 0, 0}, 180.0f}, {{0, 1, 0}, {0, -1, 0}, 180.0f},
  };
  for (const Case& c : cases) {
    const glm::quat q = MathUtil::FromToRotation(c.from, c.to);
    const glm::vec3 turned = q * glm::normalize(c.from);
    EXPECT_LT(glm::length(turned - glm::normalize(c.to)), 1e-4f) << c.degrees;
    // w is the cosine of half the angle. In float, a w one step below 1 already reads as about
    // 0.04 degrees, so the 0 degree row passes only if w does not fall short of 1.
    EXPECT_NEAR(glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(q.w)))), c.degrees, 1e-2f);
  }
  // Nothing to turn from or to: no turn.
  EXPECT_EQ(MathUtil::FromToRotation({0, 0, 0}, {1, 0, 0}), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(MathUtil::FromToRotation({1, 0, 0}, {0, 0, 0}), glm::quat(1, 0, 0, 0));
}

TEST(MathUtilTest, LookRotationFacesTheGivenDirection) {
  struct Case {
    glm::vec3 forward, up;
  };
  // Covers directions that are not unit length and cases where forward is parallel to up, where
  // the cross product of the two vanishes and another up has to be found.
  const Case cases[] = {
      {AxisZ, AxisY},
      {AxisX, AxisY},
      {-AxisZ, AxisY},
      {{1.0f, 1.0f, 1.0f}, AxisY},
      {{0.0f, -3.0f, 0.0f}, AxisY},
      {AxisY, AxisY},
      {-AxisZ, -AxisZ},
      {AxisZ, AxisX},
      {{-2.0f, 0.5f, -0.1f}, {0.0f, 5.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.forward.x << ", " << c.forward.y << ", " << c.forward.z);
    const glm::quat q = MathUtil::LookRotation(c.forward, c.up);
    EXPECT_NEAR(1.0f, glm::length(q), 1e-5f);
    ExpectVecNear(glm::normalize(c.forward), MathUtil::Forward(q), 1e-5f);
    const glm::vec3 upDir = glm::normalize(c.up);
    // When forward is almost parallel to up, levelling against up means nothing, so those rows
    // check only the facing and the length.
    if (std::fabs(glm::dot(upDir, glm::normalize(c.forward))) < 0.99f) {
      // Right is level with respect to up, and Up leans towards it.
      EXPECT_NEAR(0.0f, glm::dot(MathUtil::Right(q), upDir), 1e-5f);
      // Without this an upside-down result would pass, since its Right is level as well.
      EXPECT_GT(glm::dot(MathUtil::Up(q), upDir), 0.0f);
    }
  }
  // With up left out, a level direction must give a pure yaw.
  EXPECT_LT(RotationDistance(MathUtil::EulerToQuat({0.0f, 90.0f, 0.0f}), MathUtil::LookRotation(AxisX)), 1e-3f);
  EXPECT_LT(RotationDistance(MathUtil::EulerToQuat({0.0f, 180.0f, 0.0f}), MathUtil::LookRotation(-AxisZ)), 1e-3f);
  // Straight down, no up to level against: pitch down from the identity.
  EXPECT_LT(RotationDistance(MathUtil::EulerToQuat({90.0f, 0.0f, 0.0f}), MathUtil::LookRotation(-AxisY)), 1e-3f);
  // A zero vector gives no direction to face, so the answer is the identity and not NaN.
  EXPECT_EQ(glm::identity<glm::quat>(), MathUtil::LookRotation(glm::vec3(0.0f)));
}

// ---------------------------------------------------------------------------------------------
// Random

// Keeps the shared generator as other tests in the executable left it.
class RandomTest : public testing::Test {
 protected:
  // The generator is static, so seeding it in a test would otherwise change the draws of whatever
  // runs next.
  void SetUp() override { _saved = Random::GetState(); }
  void TearDown() override { Random::SetState(_saved); }

  // A state whose next raw draw is exactly out, by undoing the generator's xorshifts.
  static Random::State StateWhoseNextIs(std::uint32_t out) {
    // With S3 = 0 the output is t ^ (t >> 8), t = S0 ^ (S0 << 11).
    const std::uint32_t t = out ^ (out >> 8) ^ (out >> 16) ^ (out >> 24);
    // Both steps are undone by repeating the shift until nothing is left. Four terms do it for the
    // shift by 8 used for t; here three do, as a further shift by 33 would leave the 32-bit word.
    // For out = 0x100, t is 0x101, and 0x101 ^ 0x1 gives 0x100 back.
    const std::uint32_t s0 = t ^ (t << 11) ^ (t << 22);
    // The middle words do not enter the next draw. They are non-zero so that the state is valid
    // even for out = 0, where s0 is 0 too and an all-zero state would not be kept.
    return {s0, 1u, 2u, 0u};
  }

 private:
  Random::State _saved;
};

TEST_F(RandomTest, SeededSequencesArePinned) {
  // Fixed for every compiler and platform: content and replays depend on them.
  Random::InitState(1);
  const std::uint32_t raw1[] = {3690984874u, 2346916618u, 2899782266u, 2285563962u};
  for (std::uint32_t expected : raw1) {
    EXPECT_EQ(expected, Random::NextUInt());
  }
  Random::InitState(1);
  // These are the raw draws above modulo 100: 3690984874 gives 74 and 2346916618 gives 18. Each
  // number uses up one draw.
  for (int expected : {74, 18, 66, 62, 70}) {
    EXPECT_EQ(expected, Random::Range(0, 100));
  }
  Random::InitState(1);
  // These come from the low 23 bits of a draw divided by 8388607. The first draw leaves 8385962,
  // which gives 0.9996847.
  for (float expected : {0.999684691f, 0.774262786f, 0.680983841f}) {
    EXPECT_FLOAT_EQ(expected, Random::Value());
  }

  Random::InitState(12345);
  const std::uint32_t raw12345[] = {692788716u, 3673367756u, 558115199u, 1391799970u};
  for (std::uint32_t expected : raw12345) {
    EXPECT_EQ(expected, Random::NextUInt());
  }
  Random::InitState(12345);
  for (int expected : {16, 56, 99, 70, 89}) {
    EXPECT_EQ(expected, Random::Range(0, 100));
  }
  Random::InitState(12345);
  for (float expected : {0.586850703f, 0.899560571f, 0.53251642f}) {
    EXPECT_FLOAT_EQ(expected, Random::Value());
  }
}

TEST_F(RandomTest, StateRoundTripReplaysTheSequence) {
  // A negative seed is valid. The draw after it moves the generator on, so the saved state lies in
  // mid-sequence and is not just a freshly seeded one.
  Random::InitState(-7);
  Random::NextUInt();
  const Random::State saved = Random::GetState();
  std::vector<std::uint32_t> first;
  for (int i = 0; i < 8; ++i) {
    first.push_back(Random::NextUInt());
  }
  // Moves the generator to an unrelated sequence, so the replay can come only from the restored
  // state.
  Random::InitState(99);
  Random::SetState(saved);
  for (std::uint32_t expected : first) {
    EXPECT_EQ(expected, Random::NextUInt());
  }

  // An all-zero state would return 0 forever.
  Random::SetState(Random::State{});
  EXPECT_NE(Random::State{}, Random::GetState());
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 8; ++i) {
    seen.insert(Random::NextUInt());
  }
  // Eight different values show that the replacement state really advances.
  EXPECT_EQ(8u, seen.size());
}

TEST_F(RandomTest, WholeNumbersIncludeMinAndExcludeMax) {
  struct Case {
    int min, max;
    bool coversAll;  // every value should show up in the draws
  };
  // The ranges at the two ends of int, and the one spanning nearly all of it, break any arithmetic
  // that computes max - min as a signed int.
  const Case cases[] = {
      {0, 1, true},
      {-3, 3, true},
      {10, 13, true},
      {INT_MAX - 1, INT_MAX, true},
      {INT_MIN, INT_MIN + 2, true},
      {INT_MIN, INT_MAX, false},
      {-1000000, 1000000, false},
  };
  Random::InitState(2024);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int v = Random::Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    if (c.coversAll) {
      // The subtraction is done in 64 bits, so it cannot overflow for any pair of ints.
      EXPECT_EQ(static_cast<std::size_t>(static_cast<std::int64_t>(c.max) - c.min), seen.size());
    } else {
      // Too many values to see them all, but repeats are rare: 2000 draws from two million values
      // should repeat about once.
      EXPECT_GT(seen.size(), 1900u);
    }
  }
  // An empty or reversed range gives min.
  EXPECT_EQ(5, Random::Range(5, 5));
  EXPECT_EQ(5, Random::Range(5, 2));
  // The widest range reaches the top of int: the span must not have wrapped.
  Random::SetState(StateWhoseNextIs(0xFFFFFFFEu));
  // The span is 4294967295 and the draw is 4294967294, one less, so the modulo leaves it alone.
  // INT_MIN plus that is 2147483646, the largest value allowed.
  EXPECT_EQ(INT_MAX - 1, Random::Range(INT_MIN, INT_MAX));
}

TEST_F(RandomTest, RealNumbersIncludeBothBounds) {
  Random::SetState(StateWhoseNextIs(0xDEADBEEFu));
  // Checks the helper first: if it did not produce the requested draw, the bounds tested below
  // would mean nothing.
  ASSERT_EQ(0xDEADBEEFu, Random::NextUInt());

  struct Case {
    float min, max;
  };
  // Including bounds where min + (max - min) * 1 rounds away from max.
  const Case cases[] = {{-2.5f, 4.0f}, {0.7f, 0.1f}, {-0.3f, 1e-8f}, {3.0f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max);
    // All 23 low bits are set, which is the top of the scale and must give max exactly. In the row
    // from 0.7 to 0.1 max is the smaller number, so a reversed range is valid here.
    Random::SetState(StateWhoseNextIs(0x007FFFFFu));
    EXPECT_EQ(c.max, Random::Range(c.min, c.max));
    // The low 23 bits are clear while the nine above them are set. Getting min shows that the
    // upper bits play no part.
    Random::SetState(StateWhoseNextIs(0xFF800000u));
    EXPECT_EQ(c.min, Random::Range(c.min, c.max));
  }
  Random::SetState(StateWhoseNextIs(0x007FFFFFu));
  EXPECT_EQ(1.0f, Random::Value());
  Random::SetState(StateWhoseNextIs(0u));
  EXPECT_EQ(0.0f, Random::Value());

  Random::InitState(77);
  // Start at the opposite ends, so that the first draw replaces both.
  float lo = 1.0f;
  float hi = 0.0f;
  for (int i = 0; i < 5000; ++i) {
    const float r = Random::Range(-2.5f, 4.0f);
    ASSERT_GE(r, -2.5f);
    ASSERT_LE(r, 4.0f);
    const float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Guards against a generator that stays in range but covers only part of it. The seed is fixed,
  // so the outcome is the same on each run.
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
}

TEST_F(RandomTest, PointsStayInsideTheirShapesAndSpreadOut) {
  Random::InitState(5);
  const int n = 4000;
  glm::vec3 sumBall(0.0f);
  glm::vec3 sumSphere(0.0f);
  glm::vec2 sumDisc(0.0f);
  float farthestDisc = 0.0f;
  float farthestBall = 0.0f;
  for (int i = 0; i < n; ++i) {
    const glm::vec2 d = Random::InsideUnitCircle();
    // The margin allows for rounding in the length of a point right on the edge.
    ASSERT_LE(glm::length(d), 1.0f + 1e-6f);
    const glm::vec3 b = Random::InsideUnitSphere();
    ASSERT_LE(glm::length(b), 1.0f + 1e-6f);
    const glm::vec3 s = Random::OnUnitSphere();
    ASSERT_NEAR(1.0f, glm::length(s), 1e-5f);
    sumDisc += d;
    sumBall += b;
    sumSphere += s;
    farthestDisc = std::max(farthestDisc, glm::length(d));
    farthestBall = std::max(farthestBall, glm::length(b));
  }
  // Centred, and not squeezed towards the middle.
  EXPECT_LT(glm::length(sumDisc / static_cast<float>(n)), 0.05f);
  EXPECT_LT(glm::length(sumBall / static_cast<float>(n)), 0.05f);
  EXPECT_LT(glm::length(sumSphere / static_cast<float>(n)), 0.05f);
  // With even cover, about 2% of the disc lies beyond radius 0.99, some 80 of the 4000 points, so
  // at least one is sure to be expected there.
  EXPECT_GT(farthestDisc, 0.99f);
  EXPECT_GT(farthestBall, 0.98f);
}

// ---------------------------------------------------------------------------------------------
// PerlinNoise

TEST(PerlinNoiseTest, LatticePointsAreOneHalf) {
  // Gradient noise is zero at whole coordinates, which maps to the middle of [0, 1]. The list adds
  // negatives, values at and past the period of 256, and one million.
  for (float x : {0.0f, 1.0f, -1.0f, 7.0f, -300.0f, 256.0f, 1e6f}) {
    for (float y : {0.0f, 3.0f, -12.0f, 255.0f}) {
      EXPECT_EQ(0.5f, PerlinNoise::Noise(x, y)) << x << ", " << y;
    }
  }
  // Input that is not finite has no cell to fall in, so it gets the same middle value and must not
  // be used as an index.
  EXPECT_EQ(0.5f, PerlinNoise::Noise(Nan, 0.3f));
  EXPECT_EQ(0.5f, PerlinNoise::Noise(0.3f, std::numeric_limits<float>::infinity()));
}

TEST(PerlinNoiseTest, StaysInRangeWithRealVariation) {
  float lo = 1.0f;
  float hi = 0.0f;
  // A double, so that adding up some 15,000 samples does not lose digits.
  double sum = 0.0;
  int count = 0;
  // Odd step sizes put the samples at many different places within the cells. Whole steps would
  // meet nothing but lattice points, where the value is 0.5.
  for (float x = -20.0f; x < 20.0f; x += 0.37f) {
    for (float y = -20.0f; y < 20.0f; y += 0.29f) {
      const float n = PerlinNoise::Noise(x, y);
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      lo = std::min(lo, n);
      hi = std::max(hi, n);
      sum += n;
      ++count;
    }
  }
  EXPECT_NEAR(0.5, sum / count, 0.05);
  EXPECT_LT(lo, 0.2f);
  EXPECT_GT(hi, 0.8f);
}

TEST(PerlinNoiseTest, IsSmoothAcrossCellsAndNegativeCoordinates) {
  // A wrong floor or cell index for negatives shows up as a jump at a cell border.
  const float step = 1.0f / 512.0f;
  // The step is a power of two, so x is exact throughout and passes through each whole number from
  // -3 to 4.
  for (float y : {0.3f, -2.7f}) {
    float previous = PerlinNoise::Noise(-4.0f, y);
    for (float x = -4.0f + step; x <= 4.0f; x += step) {
      const float n = PerlinNoise::Noise(x, y);
      // Allows a slope of up to 8 per unit, which is 8 / 512 = 0.0156 between neighbours. A jump
      // to the wrong cell would normally be far larger.
      ASSERT_LT(std::fabs(n - previous), 8.0f * step) << x << ", " << y;
      previous = n;
    }
  }
  // Exact binary fractions, so shifting by the period keeps the very same cell offsets.
  for (float x : {-3.25f, 0.375f, 17.75f}) {
    // The pattern repeats after 256 cells in both directions, so the two values must be equal to
    // the last bit.
    EXPECT_EQ(PerlinNoise::Noise(x, 1.625f), PerlinNoise::Noise(x + 256.0f, 1.625f)) << x;
    EXPECT_EQ(PerlinNoise::Noise(x, 1.625f), PerlinNoise::Noise(x, 1.625f - 256.0f)) << x;
  }
}

TEST(PerlinNoiseTest, ValuesArePinned) {
  // Level content is built from noise; a change here changes every level.
  // (The values agree to 1e-7 with the same algorithm evaluated in double precision.)
  struct Case {
    float x, y, expected;
  };
  const Case cases[] = {
      {0.3f, 0.7f, 0.297305882f},
      {-7.6f, 2.3f, 0.472819954f},
      {101.9f, -33.1f, 0.397758186f},
      {3.1f, -4.45f, 0.366104215f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.expected, PerlinNoise::Noise(c.x, c.y)) << c.x << ", " << c.y;
    // Asking twice must give the same bits, so no call may leave anything behind that affects the
    // next.
    EXPECT_EQ(PerlinNoise::Noise(c.x, c.y), PerlinNoise::Noise(c.x, c.y));
  }
}

// ---------------------------------------------------------------------------------------------
// Curve

TEST(CurveTest, FewKeysAndClampedEnds) {
  // A curve without keys evaluates to 0.
  EXPECT_EQ(0.0f, Curve().Evaluate(3.0f));

  Curve single;
  // The tangents are deliberately not zero: with a single key they must have no effect, and its
  // value holds at all times.
  single.AddKey(2.0f, 7.5f, 4.0f, -4.0f);
  for (float t : {-100.0f, 2.0f, 2.5f, 1e9f}) {
    EXPECT_EQ(7.5f, single.Evaluate(t)) << t;
  }

  const Curve line = Curve::Linear(1.0f, 10.0f, 3.0f, 20.0f);
  struct Case {
    float t, expected;
  };
  // The slope is (20 - 10) / (3 - 1) = 5, so 2.9 gives 10 + 1.9 * 5 = 19.5. Outside the keys the
  // nearest end value holds and the line is not continued.
  const Case cases[] = {{-5.0f, 10.0f}, {1.0f, 10.0f}, {1.5f, 12.5f}, {2.0f, 15.0f},
                        {2.9f, 19.5f},  {3.0f, 20.0f}, {50.0f, 20.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(c.expected, line.Evaluate(c.t), 1e-5f) << c.t;
  }
  // NaN compares false with each key time, so it would slip past the end checks if they did not
  // allow for it. The first value is returned.
  EXPECT_EQ(10.0f, line.Evaluate(Nan));

  const Curve constant = Curve::Constant(-2.0f);
  for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 9.0f}) {
    EXPECT_EQ(-2.0f, constant.Evaluate(t)) << t;
  }
}

TEST(CurveTest, HermiteUsesOutThenInTangentsScaledByTheInterval) {
  struct Case {
    const char* name;
    Keyframe k0, k1;
    float t, expected;
  };
  // Each key is time, value, in tangent, out tangent. Row one gives 0.5 * 1 + 0.125 * 2 * 2 = 1.
  // In row three the 5 and the -7 face away from the interval and must be ignored: 0.5 + 0.125 *
  // (0 - 3) = 0.125. Row four has a length of 4: 2 + 0.125 * 4 * (-1 - 2) = 0.5.
  const Case cases[] = {
      // 0.5 * (v0 + v1) + 0.125 * dt * (out0 - in1) at the middle.
      {"interval 2 middle", {0.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 1.0f, 0.0f, 0.0f}, 1.0f, 1.0f},
      {"interval 2 quarter", {0.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 1.0f, 0.0f, 0.0f}, 0.5f, 0.71875f},
      {"which tangents", {0.0f, 0.0f, 5.0f, 0.0f}, {1.0f, 1.0f, 3.0f, -7.0f}, 0.5f, 0.125f},
      {"offset interval", {10.0f, 4.0f, 0.0f, -1.0f}, {14.0f, 0.0f, 2.0f, 0.0f}, 12.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Curve curve({c.k0, c.k1});
    EXPECT_NEAR(c.expected, curve.Evaluate(c.t), 1e-5f);
    EXPECT_NEAR(c.k0.Value, curve.Evaluate(c.k0.Time), 1e-6f);
    EXPECT_NEAR(c.k1.Value, curve.Evaluate(c.k1.Time), 1e-6f);
  }

  const Curve ease = Curve::EaseInOut(0.0f, 2.0f, 4.0f, 6.0f);
  EXPECT_NEAR(4.0f, ease.Evaluate(2.0f), 1e-5f);
  // A quarter of the way along, the weight of the second value is 3 * 0.0625 - 2 * 0.015625 =
  // 0.15625.
  EXPECT_NEAR(2.0f + 4.0f * 0.15625f, ease.Evaluate(1.0f), 1e-5f);
  // Flat at both ends.
  EXPECT_NEAR(2.0f, ease.Evaluate(0.01f), 1e-3f);
  // This close to an end a straight line would already be 0.01 off, while the eased curve is off
  // by less than 0.0001.
  EXPECT_NEAR(6.0f, ease.Evaluate(3.99f), 1e-3f);
}

TEST(CurveTest, KeysStaySortedAndEachSegmentUsesItsOwnKeys) {
  // The keys are passed in the wrong order, so the constructor has to sort them before anything
  // can be looked up.
  Curve curve({{3.0f, 30.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  // AddKey returns the index at which the key was inserted: time 1 goes between 0 and 3.
  EXPECT_EQ(1u, curve.AddKey(1.0f, 10.0f));
  EXPECT_EQ(3u, curve.AddKey(7.0f, 0.0f));
  ASSERT_EQ(4u, curve.Keys().size());
  for (std::size_t i = 1; i < curve.Keys().size(); ++i) {
    EXPECT_LT(curve.Keys()[i - 1].Time, curve.Keys()[i].Time);
  }
  struct Case {
    float t, expected;
  };
  // Zero tangents: each middle is the mean of its two keys.
  const Case cases[] = {{0.5f, 5.0f}, {1.0f, 10.0f}, {2.0f, 20.0f}, {3.0f, 30.0f}, {5.0f, 15.0f}, {8.0f, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(c.expected, curve.Evaluate(c.t), 1e-5f) << c.t;
  }

  // Two keys at one time make a step; the later one holds from that time on.
  Curve step({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 5.0f, 0.0f, 0.0f}, {2.0f, 5.0f, 0.0f, 0.0f}});
  // Just before the step the segment still runs between the two keys of value 0.
  EXPECT_NEAR(0.0f, step.Evaluate(0.999f), 1e-5f);
  // At the shared time the pair of keys forms an interval of length 0, which must not be divided
  // by. The later key answers instead.
  EXPECT_EQ(5.0f, step.Evaluate(1.0f));
  EXPECT_EQ(5.0f, step.Evaluate(1.5f));
  EXPECT_EQ(3u, step.AddKey(1.0f, 9.0f));  // after the keys already at 1
  EXPECT_EQ(9.0f, step.Evaluate(1.0f));
}

TEST(CurveTest, CopiesChangeIndependently) {
  const Curve original = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  Curve copy = original;
  Curve copyOfCopy = copy;
  // Changes one of three equal curves; the other two must keep their two keys.
  copy.AddKey(0.5f, 5.0f);
  EXPECT_EQ(2u, original.Keys().size());
  EXPECT_EQ(2u, copyOfCopy.Keys().size());
  EXPECT_EQ(3u, copy.Keys().size());
  EXPECT_NEAR(0.5f, original.Evaluate(0.5f), 1e-6f);
  // Exact, because the time falls on the new key itself.
  EXPECT_EQ(5.0f, copy.Evaluate(0.5f));
  EXPECT_EQ(original, copyOfCopy);
  EXPECT_NE(original, copy);
  // An empty curve equals one assigned empty keys, and takes its first key on its own.
  Curve empty;
  EXPECT_EQ(empty, Curve(std::vector<Keyframe>{}));
  Curve grown = empty;
  grown.AddKey(0.0f, 1.0f);
  EXPECT_TRUE(empty.Keys().empty());
  EXPECT_EQ(1.0f, grown.Evaluate(3.0f));
}

// Curves share their keys through a count of their own: assignments over shared and own keys,
// onto itself, moves, and the users going in any order leave every curve with its own values.
TEST(CurveTest, SharedKeysSurviveAssignmentsMovesAndTheirUsersGoing) {
  const Curve line = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  const Curve flat = Curve::Constant(4.0f);
  Curve a = line;
  Curve b = flat;
  b = a;  // b lets go of flat's keys, which flat still holds
  EXPECT_EQ(line, b);
  EXPECT_EQ(4.0f, flat.Evaluate(0.5f));
  // Assigns b to itself by way of a reference. The keys must not be released before they are taken
  // again.
  Curve& self = b;
  b = self;
  EXPECT_EQ(line, b);
  Curve moved = std::move(a);
  EXPECT_TRUE(a.Keys().empty());  // NOLINT(bugprone-use-after-move): a moved-from curve is empty
  EXPECT_EQ(line, moved);
  Curve target = flat;
  // The target already holds flat's keys, so the move has to give those up as well as take over
  // the new ones.
  target = std::move(moved);
  EXPECT_EQ(line, target);
  a = flat;  // a moved-from curve takes keys again
  EXPECT_EQ(flat, a);
  {
    // The last of several users frees the keys; those left keep theirs.
    auto many = std::make_unique<std::vector<Curve>>(100, line);
    // target has the same keys as line and the hundred copies, so adding to it must first give it
    // keys of its own.
    target.AddKey(0.5f, 9.0f);
    many.reset();
  }
  // The users that remain must still read valid keys after the hundred copies are gone.
  EXPECT_NEAR(0.5f, line.Evaluate(0.5f), 1e-6f);
  EXPECT_EQ(9.0f, target.Evaluate(0.5f));
  EXPECT_EQ(line, b);
  EXPECT_EQ(2u, line.Keys().size());
}

// Gives each test an empty folder named after the test, so tests in this fixture do not see one
// another's files.
class CurveFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    _dir = std::filesystem::path(testing::TempDir()) / (std::string("qr_curve_") + info->name());
    // Clears what an interrupted run may have left behind, which could otherwise make a save
    // appear to work.
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
  }
  void TearDown() override {
    // The overload taking an error code does not throw, so a folder that cannot be removed does
    // not fail a test that has passed.
    std::error_code ignored;
    std::filesystem::remove_all(_dir, ignored);
  }

  // QR_TEST_FIXTURES has to be defined by the build as a string holding the fixture folder.
  static std::string Fixture(const std::string& name) { return std::string(QR_TEST_FIXTURES) + "/curves/" + name; }

  // Odd floats that only survive a file when written with enough digits.
  static Curve Awkward() {
    // One third needs nine significant digits, 10000001 needs eight, and FLT_MAX and FLT_MIN sit
    // at the limits of normal floats. The times are already in ascending order.
    return Curve({{0.0f, 0.1f, 1.0f / 3.0f, -2.0f / 3.0f},
                  {1e-30f, -123456.789f, FLT_MAX, -FLT_MIN},
                  {2.5f, 1e7f + 1.0f, 0.0f, 0.7f}});
  }

  std::filesystem::path _dir;
};

TEST_F(CurveFileTest, JsonAndFileRoundTripsAreExact) {
  const Curve curve = Awkward();
  const nlohmann::json j = curve;
  ASSERT_TRUE(j.at("keys").is_array());
  ASSERT_EQ(3u, j.at("keys").size());
  EXPECT_EQ(4u, j.at("keys")[0].size());
  // Goes through text and not just the json object, so lost digits would show.
  EXPECT_EQ(curve, nlohmann::json::parse(j.dump()).get<Curve>());

  const std::string path = (_dir / "awkward.json").string();
  ASSERT_TRUE(curve.SaveFile(path));
  EXPECT_EQ(curve, Curve::LoadFile(path));
  // Designers read these files: 0.1f is written as 0.1, not as its full binary expansion.
  std::ifstream in(path);
  // The extra parentheses round the first argument keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Also pins the layout: numbers in key order with no spaces between them.
  EXPECT_NE(std::string::npos, text.find("[0.0,0.1,")) << text;
  // Saving again replaces the file rather than appending to it.
  const Curve line = Curve::Linear(0.0f, 1.0f, 2.0f, 3.0f);
  ASSERT_TRUE(line.SaveFile(path));
  EXPECT_EQ(line, Curve::LoadFile(path));
  // An empty curve must be written as a valid file and load again without an error.
  ASSERT_TRUE(Curve().SaveFile(path));
  EXPECT_TRUE(Curve::LoadFile(path).Keys().empty());

  EXPECT_FALSE(curve.SaveFile((_dir / "awkward.json" / "x.json").string()));  // a file stands where the folder would be
}

TEST_F(CurveFileTest, LoadsADesignerFile) {
  // Written by hand, keys out of order.
  const Curve curve = Curve::LoadFile(Fixture("ease.json"));
  ASSERT_EQ(3u, curve.Keys().size());
  // The parentheses are needed because the macro would otherwise split its arguments at the commas
  // inside the braces.
  EXPECT_EQ((Keyframe{0.0f, 0.0f, 0.0f, 0.0f}), curve.Keys()[0]);
  EXPECT_EQ((Keyframe{1.0f, 0.5f, 0.5f, 0.5f}), curve.Keys()[1]);
  EXPECT_EQ((Keyframe{2.0f, 1.0f, 0.0f, 0.0f}), curve.Keys()[2]);
  // Middle of the first segment: 0.5 * (0 + 0.5) + 0.125 * (0 - 0.5) = 0.1875. With the keys left
  // in file order this would come out differently.
  EXPECT_NEAR(0.1875f, curve.Evaluate(0.5f), 1e-5f);
  EXPECT_NEAR(0.8125f, curve.Evaluate(1.5f), 1e-5f);
}

TEST_F(CurveFileTest, MalformedJsonIsRejectedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each text is well-formed JSON, so the error has to come from the conversion to a curve. 1e300
  // fits a double but not a float, and must be rejected rather than become infinity.
  const Case cases[] = {
      {R"([[0, 1, 0, 0]])", "expected an object"},
      {R"({"points": []})", "missing \"keys\""},
      {R"({"keys": 5})", "must be an array"},
      {R"({"keys": [[0, 1, 0, 0], 5]})", "key 1"},
      {R"({"keys": [[0, 1, 0]]})", "3 elements"},
      {R"({"keys": [[0, 1, 0, 0, 0]]})", "5 elements"},
      {R"({"keys": [[0, 1, 0, "steep"]]})", "outTangent"},
      {R"({"keys": [[null, 1, 0, 0]]})", "time"},
      {R"({"keys": [[0, 1e300, 0, 0]]})", "out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The json library's own exceptions do not derive from std::runtime_error, so one that escapes
    // the conversion unchanged is not caught here and fails the test.
    try {
      nlohmann::json::parse(c.text).get<Curve>();
      // Reached only when the conversion accepts the bad text.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.reason)) << e.what();
    }
  }
}

TEST_F(CurveFileTest, FileErrorsNameTheFile) {
  struct Case {
    std::string path;
    const char* reason;
  };
  // One file with bad content, one that is not complete JSON and one that does not exist: the
  // three stages at which loading can fail.
  const Case cases[] = {
      {Fixture("wrong_key_size.json"), "key 1"},
      {Fixture("truncated.json"), "parse error"},
      {(_dir / "does_not_exist.json").string(), "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      Curve::LoadFile(c.path);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // The path must appear just as it was passed in, and the message must also carry the
      // underlying reason. A parse error from the json library therefore has to be caught and
      // thrown again with the path added.
      EXPECT_NE(std::string::npos, what.find(c.path)) << what;
      EXPECT_NE(std::string::npos, what.find(c.reason)) << what;
    }
  }
}

}  // namespace
}  // namespace qr

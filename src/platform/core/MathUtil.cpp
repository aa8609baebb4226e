/*
 * Stateless helpers for scalars, vectors, angles and rotations; angles go in and out in degrees,
 * while the trigonometry runs in radians. The angle functions build on Repeat and DeltaAngle,
 * which bring a difference to the shorter way round. The rotation functions treat q and -q as the
 * same turn and expect unit quaternions, except QuatToEuler, which normalizes first. Undefined
 * directions give a fixed result such as 0 or identity instead of dividing by a tiny length.
 */
#include "platform/core/MathUtil.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace qr {

namespace {

// Below this length a direction is treated as undefined.
constexpr float NearZeroLength = 1e-6f;

// Converting a float outside the int range is undefined behaviour, so NaN becomes 0 and large
// values stop at the limits. -2^31 itself fits, hence the strict test below.
int ToIntSaturated(float v) {
  if (std::isnan(v)) {
    return 0;
  }
  // 2^31 is exact in float; INT_MAX is not.
  if (v >= 2147483648.0f) {
    return INT_MAX;
  }
  if (v < -2147483648.0f) {
    return INT_MIN;
  }
  return static_cast<int>(v);
}

// Wraps into [0, 360) after rounding to float, without returning -0.
float WrapDegrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  // fmod keeps the sign of its input: -30 stays -30 and becomes 330 here.
  if (r < 0.0) {
    r += 360.0;
  }
  const float f = static_cast<float>(r);
  // A tiny negative angle such as -1e-9 becomes just under 360 in double, then rounds to 360 as a
  // float.
  if (f >= 360.0f || f == 0.0f) {
    return 0.0f;
  }
  return f;
}

// Done in double: float acos loses most of its precision for nearby rotations.
glm::quat SlerpUnclamped(const glm::quat& q1, const glm::quat& q2, float t) {
  const glm::dquat a(q1);
  glm::dquat b(q2);
  double d = glm::dot(a, b);
  // Flipping one quaternion keeps its rotation but makes the blend take the shorter arc.
  if (d < 0.0) {
    b = -b;
    d = -d;
  }
  glm::dquat r;
  // For nearly equal rotations sin(theta) goes to 0 and the division breaks down; a straight blend
  // is just as good there.
  if (d > 1.0 - 1e-12) {
    r = a * (1.0 - t) + b * static_cast<double>(t);
  } else {
    const double theta = std::acos(std::min(d, 1.0));
    const double s = std::sin(theta);
    r = a * (std::sin((1.0 - t) * theta) / s) + b * (std::sin(t * theta) / s);
  }
  return glm::quat(glm::normalize(r));
}

}  // namespace

// With lo above hi the result is lo, and NaN also comes out as lo.
float MathUtil::Clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

float MathUtil::Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

float MathUtil::Lerp(float a, float b, float t) {
  t = Clamp01(t);
  // Returns b itself at the end, since a + (b - a) can round away from it: from 1e8 to 1 the float
  // sum gives 0.
  return t >= 1.0f ? b : a + (b - a) * t;
}

float MathUtil::LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float MathUtil::InverseLerp(float a, float b, float v) {
  // Avoids 0 / 0. A falling range works: a = 10, b = 0, v = 7.5 gives -2.5 / -10 = 0.25.
  if (a == b) {
    return 0.0f;
  }
  return Clamp01((v - a) / (b - a));
}

glm::vec3 MathUtil::Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
  t = Clamp01(t);
  return t >= 1.0f ? b : a + (b - a) * t;
}

glm::vec4 MathUtil::Lerp(const glm::vec4& a, const glm::vec4& b, float t) {
  t = Clamp01(t);
  return t >= 1.0f ? b : a + (b - a) * t;
}

float MathUtil::Repeat(float t, float length) {
  // Written negated so that a NaN length is caught too.
  if (!(length > 0.0f)) {
    return 0.0f;
  }
  // fmod is exact; only the shift of a negative remainder can round up to length.
  float r = std::fmod(t, length);
  if (r < 0.0f) {
    r += length;
  }
  return r >= length ? 0.0f : r;
}

// The result lies in (-180, 180]: from 350 to 10 the difference -340 repeats to 20, and from 10 to
// 350 it is 340, which becomes -20.
float MathUtil::DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) {
    d -= 360.0f;
  }
  return d;
}

// The result is not wrapped: going from 350 to 10 ends at 370.
float MathUtil::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MathUtil::MoveTowards(float current, float target, float maxDelta) {
  // A negative step counts as 0, so the value does not move away from the target.
  maxDelta = std::max(maxDelta, 0.0f);
  const float diff = target - current;
  if (std::fabs(diff) <= maxDelta) {
    return target;
  }
  return current + std::copysign(maxDelta, diff);
}

float MathUtil::MoveTowardsAngle(float current, float target, float maxDelta) {
  maxDelta = std::max(maxDelta, 0.0f);
  const float diff = DeltaAngle(current, target);
  if (std::fabs(diff) <= maxDelta) {
    // Returns target as given, while the step below continues from current unwrapped: 350 towards
    // 10 by 15 gives 365, and the next call returns 10.
    return target;
  }
  return current + std::copysign(maxDelta, diff);
}

float MathUtil::Angle(const glm::vec3& from, const glm::vec3& to) {
  const float la = glm::length(from);
  const float lb = glm::length(to);
  if (la < NearZeroLength || lb < NearZeroLength) {
    return 0.0f;
  }
  const glm::vec3 a = from / la;
  const glm::vec3 b = to / lb;
  // atan2 keeps full precision near 0 and 180, where acos of the dot does not.
  const float rad = std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b));
  // Rounding in the conversion could otherwise land just above 180.
  return std::min(rad * Rad2Deg, 180.0f);
}

float MathUtil::SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
  const float angle = Angle(from, to);
  // Positive when the turn is right-handed about axis: +x to +y about +z is 90. A zero dot keeps
  // the plus sign, so exactly opposite vectors give 180.
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

glm::quat MathUtil::RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  if (!(maxDegrees > 0.0f)) {
    return from;
  }
  const float angle = AngleBetween(from, to);
  if (angle <= maxDegrees) {
    return to;
  }
  // The angle is above maxDegrees here, so it is not 0 and the fraction is below 1: 30 of 90
  // degrees gives a third.
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

glm::quat MathUtil::Slerp(const glm::quat& q1, const glm::quat& q2, float t) {
  return SlerpUnclamped(q1, q2, Clamp01(t));
}

// Blends the components and normalizes, which is cheaper than Slerp but does not turn at an even
// speed.
glm::quat MathUtil::LerpRotation(const glm::quat& q1, const glm::quat& q2, float t) {
  t = Clamp01(t);
  const glm::quat b = glm::dot(q1, q2) < 0.0f ? -q2 : q2;
  const glm::quat r = q1 * (1.0f - t) + b * t;
  const float len = glm::length(r);
  if (len < NearZeroLength) {
    return glm::identity<glm::quat>();
  }
  return r / len;
}

float MathUtil::AngleBetween(const glm::quat& q1, const glm::quat& q2) {
  const glm::quat r = glm::conjugate(q1) * q2;
  // The vector part and w are the sine and cosine of half the angle. Taking |w| makes q and -q
  // measure alike and keeps the angle within 180.
  const float rad = 2.0f * std::atan2(glm::length(glm::vec3(r.x, r.y, r.z)), std::fabs(r.w));
  return std::min(rad * Rad2Deg, 180.0f);
}

int MathUtil::RoundToEven(float v) {
  float f = std::floor(v);
  const float frac = v - f;  // exact for every float
  // A half goes up just when the floor is odd: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3 and
  // gives -2.
  if (frac > 0.5f || (frac == 0.5f && std::fmod(f, 2.0f) != 0.0f)) {
    f += 1.0f;
  }
  return ToIntSaturated(f);
}

int MathUtil::FloorToInt(float v) { return ToIntSaturated(std::floor(v)); }

int MathUtil::CeilToInt(float v) { return ToIntSaturated(std::ceil(v)); }

glm::quat MathUtil::EulerToQuat(const glm::vec3& degrees) {
  // Double keeps exact angles such as 180 free of float noise in the terms that should be 0.
  constexpr double toRad = 3.14159265358979323846 / 180.0;
  const glm::dquat yaw = glm::angleAxis(degrees.y * toRad, glm::dvec3(0.0, 1.0, 0.0));
  const glm::dquat pitch = glm::angleAxis(degrees.x * toRad, glm::dvec3(1.0, 0.0, 0.0));
  const glm::dquat roll = glm::angleAxis(degrees.z * toRad, glm::dvec3(0.0, 0.0, 1.0));
  // The rightmost factor acts first: roll about z, then pitch about x, then yaw about y.
  // QuatToEuler takes apart this same order, so the two must change together.
  return glm::quat(yaw * pitch * roll);
}

glm::vec3 MathUtil::QuatToEuler(const glm::quat& q) {
  glm::dquat d(q);
  const double len = glm::length(d);
  if (!(len > 0.0)) {
    return glm::vec3(0.0f);
  }
  d = d / len;
  const double w = d.w, x = d.x, y = d.y, z = d.z;
  // Matrix entries of Ry(yaw) * Rx(pitch) * Rz(roll), named m<row><column>.
  const double m00 = 1.0 - 2.0 * (y * y + z * z);
  const double m02 = 2.0 * (x * z + w * y);
  const double m10 = 2.0 * (x * y + w * z);
  const double m11 = 1.0 - 2.0 * (x * x + z * z);
  const double m12 = 2.0 * (y * z - w * x);
  const double m20 = 2.0 * (x * z - w * y);
  const double m22 = 1.0 - 2.0 * (x * x + y * y);

  // Not negative, so pitch stays within -90 to 90 before wrapping; -30 is returned as 330.
  const double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
  const double pitch = std::atan2(-m12, cosPitch);
  double yaw = 0.0;
  double roll = 0.0;
  // Near the lock yaw and roll turn about the same axis; folding all into yaw keeps
  // the output from jumping with rounding noise.
  if (cosPitch > 1e-6) {
    // Both entries carry the factor cos(pitch), which cancels in atan2 as long as it is not near
    // 0.
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    // With roll taken as 0, the first matrix column is (cos yaw, 0, -sin yaw).
    yaw = std::atan2(-m20, m00);
  }
  constexpr double toDeg = 180.0 / 3.14159265358979323846;
  return glm::vec3(WrapDegrees(pitch * toDeg), WrapDegrees(yaw * toDeg), WrapDegrees(roll * toDeg));
}

glm::vec3 MathUtil::Forward(const glm::quat& q) { return q * glm::vec3(0.0f, 0.0f, 1.0f); }

glm::vec3 MathUtil::Right(const glm::quat& q) { return q * glm::vec3(1.0f, 0.0f, 0.0f); }

glm::vec3 MathUtil::Up(const glm::quat& q) { return q * glm::vec3(0.0f, 1.0f, 0.0f); }

glm::quat MathUtil::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float lf = glm::length(forward);
  if (lf < NearZeroLength) {
    return glm::identity<glm::quat>();
  }
  const glm::vec3 f = forward / lf;
  const float lu = glm::length(up);
  if (lu < NearZeroLength) {
    return MathUtil::FromToRotation(glm::vec3(0.0f, 0.0f, 1.0f), f);
  }
  const glm::vec3 side = glm::cross(up / lu, f);
  const float ls = glm::length(side);
  // Up runs along forward and gives no sideways direction, so the shortest turn from +z is used.
  if (ls < 1e-5f) {
    return MathUtil::FromToRotation(glm::vec3(0.0f, 0.0f, 1.0f), f);
  }
  const glm::vec3 r = side / ls;
  // Up is just a hint: it is rebuilt at right angles to f and r, as quat_cast needs a pure
  // rotation matrix.
  const glm::vec3 u = glm::cross(f, r);
  // Columns are where +x, +y and +z go.
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat MathUtil::FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  const float la = glm::length(from), lb = glm::length(to);
  if (la < NearZeroLength || lb < NearZeroLength) return glm::identity<glm::quat>();
  const glm::vec3 a = from / la, b = to / lb;
  const float d = glm::dot(a, b);
  if (d < -0.999999f) {
    // Opposite: any axis at right angles to a will do (for +z onto -z: a half turn about +y).
    glm::vec3 axis = glm::cross(a, glm::vec3(1.0f, 0.0f, 0.0f));
    // The first cross product vanishes when a lies along x, so y is used instead.
    if (glm::length(axis) < 1e-3f) axis = glm::cross(a, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::angleAxis(Pi, glm::normalize(axis));
  }
  const glm::vec3 axis = glm::cross(a, b);
  // Normalizing (1 + cos, cross) gives the half-angle quaternion without trigonometry: +x to +y is
  // (1, 0, 0, 1), which scales to 90 degrees about z. Near opposite directions all four parts
  // vanish, hence the branch above.
  return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

}  // namespace qr

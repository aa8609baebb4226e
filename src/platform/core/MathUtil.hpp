#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace qr {

// Scalar, angle and rotation helpers shared by the whole game. Angles are in degrees.
// World axes: y up, +z forward, +x right; yaw 0 faces +z, yaw 90 faces +x.
struct MathUtil {
  static constexpr float Pi = 3.14159265358979323846f;
  static constexpr float Deg2Rad = Pi / 180.0f;
  static constexpr float Rad2Deg = 180.0f / Pi;

  // v limited to [lo, hi]; lo wins if lo > hi.
  static float Clamp(float v, float lo, float hi);
  // v limited to [0, 1].
  static float Clamp01(float v);
  // a + (b - a) * t with t clamped to [0, 1]; t = 0 gives a and t = 1 gives b exactly.
  static float Lerp(float a, float b, float t);
  // a + (b - a) * t for any t (extrapolates).
  static float LerpUnclamped(float a, float b, float t);
  // Where v lies between a and b as a factor clamped to [0, 1]; 0 when a == b.
  static float InverseLerp(float a, float b, float v);
  // Component-wise Lerp with t clamped to [0, 1].
  static glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);
  // Component-wise Lerp with t clamped to [0, 1] (colours).
  static glm::vec4 Lerp(const glm::vec4& a, const glm::vec4& b, float t);

  // t wrapped into [0, length) (also for negative t); 0 when length <= 0.
  static float Repeat(float t, float length);
  // Signed shortest turn from current to target, in (-180, 180].
  static float DeltaAngle(float current, float target);
  // a + DeltaAngle(a, b) * clamp01(t): the short way round, not wrapped (350 -> 10 at 0.5 gives 360).
  static float LerpAngle(float a, float b, float t);
  // current moved towards target by at most maxDelta; reaches target exactly, never overshoots.
  static float MoveTowards(float current, float target, float maxDelta);
  // Angle version of MoveTowards, the short way; returns target itself once within maxDelta.
  static float MoveTowardsAngle(float current, float target, float maxDelta);

  // Unsigned angle between two directions, in [0, 180]; 0 if either is (near) zero length.
  static float Angle(const glm::vec3& from, const glm::vec3& to);
  // Angle(from, to) signed by which side of axis the turn from -> to goes (right-hand rule); 180 is positive.
  static float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);

  // from turned towards to, the short way, by at most maxDegrees (<= 0: no turn); returns to once reached.
  static glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
  // Spherical interpolation, the short way, t clamped to [0, 1].
  static glm::quat Slerp(const glm::quat& q1, const glm::quat& q2, float t);
  // Normalised linear interpolation, the short way, t clamped to [0, 1]; result has unit length.
  static glm::quat LerpRotation(const glm::quat& q1, const glm::quat& q2, float t);
  // Angle of the rotation taking q1 to q2, in [0, 180].
  static float AngleBetween(const glm::quat& q1, const glm::quat& q2);

  // Nearest int, ties to even (0.5 -> 0, 1.5 -> 2, -1.5 -> -2); saturates outside int, NaN -> 0.
  static int RoundToEven(float v);
  // Largest int <= v; saturates outside int, NaN -> 0.
  static int FloorToInt(float v);
  // Smallest int >= v; saturates outside int, NaN -> 0.
  static int CeilToInt(float v);

  // Rotation for Euler degrees (pitch x, yaw y, roll z): yaw * pitch * roll, roll applied first.
  static glm::quat EulerToQuat(const glm::vec3& degrees);
  // Euler degrees of q, each in [0, 360); at gimbal lock (pitch +-90) roll is 0 and yaw carries the turn.
  static glm::vec3 QuatToEuler(const glm::quat& q);

  // q applied to +z.
  static glm::vec3 Forward(const glm::quat& q);
  // q applied to +x.
  static glm::vec3 Right(const glm::quat& q);
  // q applied to +y.
  static glm::vec3 Up(const glm::quat& q);
  // Rotation whose Forward is forward and whose Up is as close to up as possible;
  // identity for a zero forward, the shortest turn from +z when forward is parallel to up.
  static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));
  // Shortest rotation turning the direction from onto the direction to (any lengths);
  // identity when either is zero, a half turn about an axis across from when they are opposite.
  static glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
};

}  // namespace qr

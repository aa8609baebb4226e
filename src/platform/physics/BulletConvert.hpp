#pragma once
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace qr::bullet {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// Bit-exact comparison: a transform rewritten with the same values is no move.
inline bool Same(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

// A fixed collider as the world keeps it: static, asleep, and without contact response when it
// is a trigger. Field pairs build their stand-ins with it too, so Bullet's box test sees the same
// object either way.
inline void SetUpStatic(btCollisionObject& o, btCollisionShape* shape, const btTransform& place, bool trigger) {
  o.setCollisionShape(shape);
  o.setWorldTransform(place);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.forceActivationState(ISLAND_SLEEPING);
}

}  // namespace qr::bullet

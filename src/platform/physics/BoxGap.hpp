#pragma once
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btTransform.h>

namespace qr {

// Whether two boxes (their full size, margin included, as Bullet's box-box test takes them) lie
// apart by more than a rounding error along one of their six face normals. Bullet's test then
// finds no contact either: with an empty manifold it would change nothing, so it need not run.
// The gap kept (a thousandth of a unit) is far above the float error of the test itself.
inline bool BoxesClearlyApart(const btBoxShape& boxA, const btTransform& a, const btBoxShape& boxB,
                              const btTransform& b) {
  constexpr btScalar Gap = btScalar(1e-3);
  const btVector3 ha = boxA.getHalfExtentsWithMargin();
  const btVector3 hb = boxB.getHalfExtentsWithMargin();
  // The boxes' axes are the columns of their bases.
  const btVector3 ua[3] = {a.getBasis().getColumn(0), a.getBasis().getColumn(1), a.getBasis().getColumn(2)};
  const btVector3 ub[3] = {b.getBasis().getColumn(0), b.getBasis().getColumn(1), b.getBasis().getColumn(2)};
  const btVector3 d = b.getOrigin() - a.getOrigin();
  // A's axes first, each as soon as its row of |a_i . b_j| is known: a turned trigger and an
  // upright block mostly part along the trigger's own axes.
  btScalar r[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = btFabs(ua[i].dot(ub[j]));
    const btScalar reach = ha[i] + hb[0] * r[i][0] + hb[1] * r[i][1] + hb[2] * r[i][2];
    if (btFabs(ua[i].dot(d)) - reach > Gap) return true;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar reach = hb[j] + ha[0] * r[0][j] + ha[1] * r[1][j] + ha[2] * r[2][j];
    if (btFabs(ub[j].dot(d)) - reach > Gap) return true;
  }
  return false;
}

}  // namespace qr

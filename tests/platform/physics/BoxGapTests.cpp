// The box gap test may let Bullet's box-box test be skipped only where that test finds no
// contact: checked against Bullet's own detector on many poses, touching and near ones among them.
#include <gtest/gtest.h>

#include <random>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btDiscreteCollisionDetectorInterface.h>

#include "platform/physics/BoxGap.hpp"

namespace qr::test {
namespace {

struct Count : btDiscreteCollisionDetectorInterface::Result {
  int Points = 0;
  void setShapeIdentifiersA(int, int) override {}
  void setShapeIdentifiersB(int, int) override {}
  void addContactPoint(const btVector3&, const btVector3&, btScalar) override { ++Points; }
};

int BulletPoints(const btBoxShape& a, const btTransform& ta, const btBoxShape& b, const btTransform& tb) {
  btBoxBoxDetector detector(&a, &b);
  btDiscreteCollisionDetectorInterface::ClosestPointInput in;
  in.m_transformA = ta;
  in.m_transformB = tb;
  Count out;
  detector.getClosestPoints(in, out, nullptr);
  return out.Points;
}

TEST(BoxGap, NeverApartWhereBulletFindsAContact) {
  // A trigger the size of a tractor's pickup and a field block, far from the origin as on a long
  // course, turned about the vertical or any axis, from deep overlap to well apart.
  const btBoxShape trigger(btVector3(0.9f, 0.8f, 0.35f)), block(btVector3(0.1f, 0.1f, 0.1f));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), angle(-3.14159f, 3.14159f);
  int apart = 0, touching = 0;
  for (int i = 0; i < 200000; ++i) {
    const btVector3 base(300.0f * unit(rng), 0.5f, 800.0f * unit(rng));
    btQuaternion turnA(btVector3(0, 1, 0), angle(rng)), turnB = btQuaternion::getIdentity();
    if (i % 4 == 0) turnA = btQuaternion(btVector3(unit(rng), unit(rng), unit(rng)).normalized(), angle(rng));
    if (i % 8 == 0) turnB = btQuaternion(btVector3(0, 1, 0), angle(rng));
    const btTransform ta(turnA, base);
    const btTransform tb(turnB, base + btVector3(1.3f * unit(rng), 1.1f * unit(rng), 1.3f * unit(rng)));
    const int points = BulletPoints(trigger, ta, block, tb);
    const bool gap = BoxesClearlyApart(trigger, ta, block, tb);
    if (points > 0) {
      ++touching;
      ASSERT_FALSE(gap) << "pose " << i;
    }
    // Either order of the two boxes gives the same answer.
    ASSERT_EQ(gap, BoxesClearlyApart(block, tb, trigger, ta)) << "pose " << i;
    apart += gap;
  }
  // The test is of use only if it does find most poses apart that are.
  EXPECT_GT(touching, 10000);
  EXPECT_GT(apart, (200000 - touching) * 3 / 4);
}

TEST(BoxGap, Cases) {
  const btBoxShape unit(btVector3(0.5f, 0.5f, 0.5f));
  struct Case {
    const char* Name;
    btVector3 Offset;
    float Turn;  // of the second box about the vertical
    bool Apart;
  };
  const Case cases[] = {
      {"overlapping", btVector3(0.9f, 0, 0), 0, false},
      {"faces touching", btVector3(1.0f, 0, 0), 0, false},
      {"a hair apart, within rounding", btVector3(1.0005f, 0, 0), 0, false},
      {"clearly apart", btVector3(1.01f, 0, 0), 0, true},
      {"turned, bounds meet, boxes do not", btVector3(1.0f, 0, 1.0f), 0.785398f, true},
      {"turned, a corner into a face", btVector3(1.2f, 0, 0), 0.785398f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const btTransform a(btQuaternion::getIdentity(), btVector3(10, 0, -40));
    const btTransform b(btQuaternion(btVector3(0, 1, 0), c.Turn), a.getOrigin() + c.Offset);
    EXPECT_EQ(BoxesClearlyApart(unit, a, unit, b), c.Apart);
  }
}

}  // namespace
}  // namespace qr::test

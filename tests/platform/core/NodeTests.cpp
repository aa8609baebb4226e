#include "CoreFixture.hpp"

#include <glm/gtc/epsilon.hpp>

#include "platform/core/MathUtil.hpp"

namespace qr::test {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class Nodes : public CoreTest {};

TEST_F(Nodes, YawNinetyFacesPlusX) {
  SceneObject* o = Scene::CreateObject("a");
  o->GetNode().SetLocalEulerAngles({0, 90, 0});
  ExpectNear(o->GetNode().Forward(), {1, 0, 0});
  ExpectNear(o->GetNode().Right(), {0, 0, -1});
  ExpectNear(o->GetNode().LocalEulerAngles(), {0, 90, 0});
}

TEST_F(Nodes, WorldPlacementFollowsParents) {
  SceneObject* p = Scene::CreateObject("p");
  p->GetNode().SetLocalPosition({10, 0, 0});
  p->GetNode().SetLocalEulerAngles({0, 90, 0});
  p->GetNode().SetLocalScale({2, 2, 2});
  SceneObject* c = Scene::CreateObject("c", &p->GetNode());
  c->GetNode().SetLocalPosition({0, 1, 1});
  ExpectNear(c->GetNode().Position(), {12, 2, 0});
  c->GetNode().SetPosition({0, 0, 0});
  ExpectNear(c->GetNode().LocalPosition(), {0, 0, -5});
  ExpectNear(c->GetNode().InverseTransformPoint(c->GetNode().TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(Nodes, SetParentKeepsWorldOrLocal) {
  SceneObject* p = Scene::CreateObject("p");
  p->GetNode().SetLocalPosition({5, 0, 0});
  SceneObject* a = Scene::CreateObject("a");
  a->GetNode().SetLocalPosition({1, 0, 0});
  SceneObject* b = Scene::CreateObject("b");
  b->GetNode().SetLocalPosition({1, 0, 0});
  a->GetNode().SetParent(&p->GetNode(), true);
  b->GetNode().SetParent(&p->GetNode(), false);
  ExpectNear(a->GetNode().Position(), {1, 0, 0});
  ExpectNear(a->GetNode().LocalPosition(), {-4, 0, 0});
  ExpectNear(b->GetNode().Position(), {6, 0, 0});
  EXPECT_EQ(Scene::Roots().size(), 1u);
  // Detaching keeps the world placement and makes it a root again.
  b->GetNode().SetParent(nullptr);
  ExpectNear(b->GetNode().Position(), {6, 0, 0});
  EXPECT_EQ(Scene::Roots().size(), 2u);
  // A node never becomes its own descendant's child.
  p->GetNode().SetParent(&a->GetNode());
  EXPECT_EQ(p->GetNode().Parent(), nullptr);
}

TEST_F(Nodes, WatchedNodesQueueOnceWhenAnAncestorMoves) {
  SceneObject* p = Scene::CreateObject("p");
  SceneObject* c = Scene::CreateObject("c", &p->GetNode());
  SceneObject* other = Scene::CreateObject("other");
  c->GetNode().SetWatched(true);
  EXPECT_EQ(Node::TakeMovedQueue(), std::vector<Node*>{&c->GetNode()});  // new watchers report once
  p->GetNode().SetLocalPosition({1, 0, 0});
  p->GetNode().SetLocalPosition({2, 0, 0});
  other->GetNode().SetLocalPosition({3, 0, 0});  // not watched
  EXPECT_EQ(Node::TakeMovedQueue(), std::vector<Node*>{&c->GetNode()});
  EXPECT_TRUE(Node::TakeMovedQueue().empty());
  ExpectNear(c->GetNode().Position(), {2, 0, 0});
  c->GetNode().SetLocalPosition({0, 1, 0});
  Scene::Destroy(c);  // a destroyed node leaves the queue
  EXPECT_TRUE(Node::MovedQueue().empty());
}

}  // namespace
}  // namespace qr::test

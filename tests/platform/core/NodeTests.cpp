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

// A parent's world-to-local matrix is kept between children placed in world terms; every
// change above the parent must be seen by the next placement.
TEST_F(Nodes, PlacingInWorldTermsSeesEveryChangeAbove) {
  struct Case {
    const char* Name;
    void (*Change)(Node& grand, Node& parent, Node& other);
  };
  const Case cases[] = {
      {"parent moved", [](Node&, Node& p, Node&) { p.SetLocalPosition({3, 1, 0}); }},
      {"parent turned", [](Node&, Node& p, Node&) { p.SetLocalEulerAngles({0, 45, 0}); }},
      {"parent scaled", [](Node&, Node& p, Node&) { p.SetLocalScale({2, 1, 3}); }},
      {"parent set at once", [](Node&, Node& p, Node&) { p.SetLocal({1, 2, 3}, glm::quat(glm::vec3(0.3f, 0, 0)), {1, 2, 1}); }},
      {"grandparent moved", [](Node& g, Node&, Node&) { g.SetPosition({-4, 0, 7}); }},
      {"grandparent turned", [](Node& g, Node&, Node&) { g.Rotate({0, 0, 30}); }},
      {"parent moved to another", [](Node&, Node& p, Node& o) { p.SetParent(&o, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SceneObject* g = Scene::CreateObject("g");
    g->GetNode().SetLocalPosition({1, 0, 0});
    SceneObject* p = Scene::CreateObject("p", &g->GetNode());
    p->GetNode().SetLocalEulerAngles({0, 90, 0});
    SceneObject* other = Scene::CreateObject("other");
    other->GetNode().SetLocalPosition({0, 5, 0});
    other->GetNode().SetLocalScale({0.5f, 0.5f, 0.5f});
    SceneObject* a = Scene::CreateObject("a", &p->GetNode());
    SceneObject* b = Scene::CreateObject("b", &p->GetNode());
    a->GetNode().SetPosition({2, 2, 2});
    c.Change(g->GetNode(), p->GetNode(), other->GetNode());
    b->GetNode().SetPosition({2, 2, 2});
    ExpectNear(b->GetNode().Position(), {2, 2, 2});
    ExpectNear(b->GetNode().LocalPosition(),
               glm::vec3(glm::inverse(p->GetNode().LocalToWorld()) * glm::vec4(2, 2, 2, 1)));
    Scene::Clear(false);
  }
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

TEST_F(Nodes, ClearTakesTheSceneOutOfTheMovedQueueAndKeepsTheRestInOrder) {
  SceneObject* kept = Scene::CreateObject("kept");
  SceneObject* keptChild = Scene::CreateObject("kept child", &kept->GetNode());
  SceneObject* field = Scene::CreateObject("field");
  std::vector<SceneObject*> chunks;
  for (int i = 0; i < 3; ++i) chunks.push_back(Scene::CreateObject("chunk", &field->GetNode()));
  Scene::MarkPersistent(kept);
  Node::TakeMovedQueue();
  // Interleaved, so that what stays sits between what goes.
  chunks[0]->GetNode().SetWatched(true);
  keptChild->GetNode().SetWatched(true);
  chunks[1]->GetNode().SetWatched(true);
  kept->GetNode().SetWatched(true);
  chunks[2]->GetNode().SetWatched(true);
  Scene::Clear(true);
  EXPECT_EQ(Node::MovedQueue(), (std::vector<Node*>{&keptChild->GetNode(), &kept->GetNode()}));
  // Nodes that went no longer count as queued anywhere; the kept ones queue again after a take.
  Node::TakeMovedQueue();
  kept->GetNode().SetLocalPosition({1, 0, 0});
  EXPECT_EQ(Node::MovedQueue(), (std::vector<Node*>{&kept->GetNode(), &keptChild->GetNode()}));
}

}  // namespace
}  // namespace qr::test

#include "CoreFixture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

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

// A watcher that reads the placement itself asks for no first notice; from then on the node
// reports as any other, and asking again of a node watched already reports as ever.
TEST_F(Nodes, NewWatcherWithoutNoticeReportsFromItsFirstChange) {
  SceneObject* p = Scene::CreateObject("p");
  SceneObject* c = Scene::CreateObject("c", &p->GetNode());
  Node::TakeMovedQueue();
  c->GetNode().SetWatched(true, false);
  EXPECT_TRUE(c->GetNode().IsWatched());
  EXPECT_TRUE(Node::MovedQueue().empty());
  p->GetNode().SetLocalPosition({1, 0, 0});
  EXPECT_EQ(Node::TakeMovedQueue(), std::vector<Node*>{&c->GetNode()});
  c->GetNode().SetWatched(true, false);
  EXPECT_EQ(Node::TakeMovedQueue(), std::vector<Node*>{&c->GetNode()});
}

// The physics takes the queue into a list it keeps from frame to frame: what that list held
// from the last frame must neither come back in the queue nor stay among the taken nodes.
TEST_F(Nodes, QueueTakenIntoAKeptListHoldsOnlyThisFramesNodes) {
  SceneObject* a = Scene::CreateObject("a");
  SceneObject* b = Scene::CreateObject("b");
  a->GetNode().SetWatched(true);
  b->GetNode().SetWatched(true);
  std::vector<Node*> kept;
  Node::TakeMovedQueue(kept);
  EXPECT_EQ(kept, (std::vector<Node*>{&a->GetNode(), &b->GetNode()}));
  b->GetNode().SetLocalPosition({1, 0, 0});
  Node::TakeMovedQueue(kept);  // last frame's nodes still in it
  EXPECT_EQ(kept, std::vector<Node*>{&b->GetNode()});
  EXPECT_TRUE(Node::MovedQueue().empty());
  a->GetNode().SetLocalPosition({2, 0, 0});
  b->GetNode().SetLocalPosition({3, 0, 0});  // taken nodes queue again on their next change
  EXPECT_EQ(Node::MovedQueue(), (std::vector<Node*>{&a->GetNode(), &b->GetNode()}));
  Node::TakeMovedQueue(kept);
}

// The world placement from scratch: the product every cached or shortened refresh must match
// bit for bit, since play reads these floats.
glm::mat4 FullWorld(const Node& n) {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), n.LocalPosition()) * glm::mat4_cast(n.LocalRotation()) *
                          glm::scale(glm::mat4(1.0f), n.LocalScale());
  return n.Parent() ? n.Parent()->LocalToWorld() * local : local;
}

bool SameBits(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A node that only moves keeps the rotation part of its world matrix; that part depends on the
// position only through signed zeros, so sign flips, zeros of both signs, infinities and
// changes above or to the rotation in between must all give the full product's very bits.
TEST_F(Nodes, MovingOnlyGivesTheFullProductsBits) {
  const float inf = std::numeric_limits<float>::infinity();
  const glm::quat turned(glm::vec3(0.4f, -1.1f, 0.2f));
  const glm::quat straight(1, 0, 0, 0);
  struct Case {
    const char* Name;
    glm::quat Rotation;  // of the node and its parent; a straight one makes zero products
    glm::vec3 ParentScale;
    glm::vec3 Scale;
    std::vector<glm::vec3> Positions;
  };
  const Case cases[] = {
      {"signs flip", turned, {1, 1, 1}, {1, 1, 1}, {{1, 2, 3}, {-1, 2, 3}, {-1, -2, -3}, {1, -2, 3}, {4, 5, 6}}},
      {"signs flip, straight and mirrored", straight, {1, -1, 1}, {-1, 2, -1}, {{1, 2, 3}, {1, -2, 3}, {-1, -2, -3}, {1, 2, -3}}},
      {"zeros of both signs", straight, {-1, -1, -1}, {-1, 1, -1}, {{-0.0f, 0, -0.0f}, {0, -0.0f, 0}, {-0.0f, -0.0f, -0.0f}, {1, -1, 0}}},
      {"zero and negative scales", turned, {0, 2, -1}, {-1, 0, 3}, {{1, -2, 3}, {-0.0f, 2, -3}, {5, 5, -5}}},
      {"infinite and back", turned, {1, 1, 1}, {2, 2, 2}, {{1, 2, 3}, {inf, 2, 3}, {1, 2, 3}, {1, -inf, 3}, {-1, -2, -3}}},
      {"far away", turned, {1e-3f, 1e3f, 1}, {100, 100, 100}, {{1e30f, -1e30f, 3}, {1e-30f, 1e-38f, -1e-38f}, {7, 8, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SceneObject* parent = Scene::CreateObject("p");
    parent->GetNode().SetLocal({3, -1, 2}, c.Rotation, c.ParentScale);
    SceneObject* o = Scene::CreateObject("o", &parent->GetNode());
    o->GetNode().SetLocalRotation(c.Rotation);
    o->GetNode().SetLocalScale(c.Scale);
    for (const glm::vec3& p : c.Positions) {
      o->GetNode().SetLocalPosition(p);
      EXPECT_TRUE(SameBits(o->GetNode().LocalToWorld(), FullWorld(o->GetNode())));
    }
    Scene::Clear(false);
  }
}

TEST_F(Nodes, MovingAmongOtherChangesGivesTheFullProductsBits) {
  SceneObject* g = Scene::CreateObject("g");
  SceneObject* p = Scene::CreateObject("p", &g->GetNode());
  SceneObject* o = Scene::CreateObject("o", &p->GetNode());
  SceneObject* child = Scene::CreateObject("child", &o->GetNode());
  child->GetNode().SetLocalPosition({0.5f, 0, 0});
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  const auto value = [&] {
    const int k = pick(random);
    return k == 0 ? 0.0f : k == 1 ? -0.0f : spread(random);
  };
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    const glm::vec3 v{value(), value(), value()};
    switch (pick(random)) {
      case 0: o->GetNode().SetLocalRotation(glm::quat(v)); break;
      case 1: o->GetNode().SetLocalScale(v); break;
      case 2: p->GetNode().SetLocalPosition(v); break;
      case 3: g->GetNode().SetLocalRotation(glm::quat(v)); break;
      case 4: o->GetNode().SetPosition(v); break;
      default: o->GetNode().SetLocalPosition(v); break;
    }
    // Read now and then, so that several changes meet in one refresh.
    if (pick(random) < 6) {
      ASSERT_TRUE(SameBits(o->GetNode().LocalToWorld(), FullWorld(o->GetNode())));
      ASSERT_TRUE(SameBits(child->GetNode().LocalToWorld(), FullWorld(child->GetNode())));
    }
  }
}

// Bit for bit, except that a NaN may come out with another sign or payload: which of two NaN
// operands an instruction passes on is the compiler's choice.
bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
bool SameFloats(const glm::vec3& a, const glm::vec3& b) {
  return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
}
bool SameFloats(const glm::mat4& a, const glm::mat4& b) {
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (!SameFloat(a[j][i], b[j][i])) return false;
  return true;
}

// Every refresh from scratch, and every point carried into or out of a node, gives glm's own
// products bit for bit, whatever the values: turned, mirrored, flattened, huge, tiny, zeros of
// either sign, infinities and NaN.
TEST_F(Nodes, FullRefreshAndPointsGiveGlmsBits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* Name;
    glm::vec3 Position;
    glm::quat Rotation;
    glm::vec3 Scale;
  };
  const Case cases[] = {
      {"plain", {1, 2, 3}, glm::quat(1, 0, 0, 0), {1, 1, 1}},
      {"turned and scaled", {-4, 0.5f, 9}, glm::quat(glm::vec3(0.3f, -2.0f, 1.1f)), {2, 0.5f, 3}},
      {"yaw ninety", {0, 0, -0.0f}, glm::quat(glm::vec3(0, glm::radians(90.0f), 0)), {1, 1, 1}},
      {"mirrored", {-0.0f, -1, 0}, glm::quat(0, 1, 0, 0), {-1, 1, -2}},
      {"flattened", {3, -3, 3}, glm::quat(glm::vec3(1, 1, 1)), {0, 1, -0.0f}},
      {"huge and tiny", {1e30f, -1e-38f, 7}, glm::quat(glm::vec3(-0.7f, 0.1f, 2.9f)), {1e20f, 1e-20f, 1}},
      {"infinite", {inf, 1, -inf}, glm::quat(glm::vec3(0.5f, 0, 0)), {1, inf, 1}},
      {"not a number", {nan, 1, 2}, glm::quat(1, 0, 0, 0), {1, 1, nan}},
  };
  const glm::vec3 points[] = {{0, 0, 0}, {1, -2, 0.25f}, {-0.0f, 0, -0.0f}, {1e10f, -1e-10f, 3}};
  for (const Case& parentCase : cases)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(parentCase.Name) + " / " + c.Name);
      SceneObject* p = Scene::CreateObject("p");
      p->GetNode().SetLocal(parentCase.Position, parentCase.Rotation, parentCase.Scale);
      SceneObject* o = Scene::CreateObject("o", &p->GetNode());
      o->GetNode().SetLocal(c.Position, c.Rotation, c.Scale);
      const Node& n = o->GetNode();
      ASSERT_TRUE(SameFloats(p->GetNode().LocalToWorld(), FullWorld(p->GetNode())));
      ASSERT_TRUE(SameFloats(n.LocalToWorld(), FullWorld(n)));
      for (const glm::vec3& q : points) {
        const glm::vec3 out = n.TransformPoint(q), in = n.InverseTransformPoint(q);
        const glm::vec3 wantOut(n.LocalToWorld() * glm::vec4(q, 1.0f)), wantIn(n.WorldToLocal() * glm::vec4(q, 1.0f));
        EXPECT_TRUE(SameFloats(out, wantOut));
        EXPECT_TRUE(SameFloats(in, wantIn));
        o->GetNode().SetPosition(q);
        const glm::vec3 local(p->GetNode().WorldToLocal() * glm::vec4(q, 1.0f));
        EXPECT_TRUE(SameFloats(local, n.LocalPosition()));
        ASSERT_TRUE(SameFloats(n.LocalToWorld(), FullWorld(n)));
      }
      Scene::Clear(false);
    }
}

// Marking a node whose children are all marked already skips them: whatever the order of
// moves, reads, new children, moves between parents and watchers added without a notice,
// every watched node whose world placement changed is in the queue when it is taken, and
// every read gives the full product.
TEST_F(Nodes, ChangesReachEveryWatcherAndEveryReadWhateverTheOrder) {
  std::vector<Node*> nodes;
  const auto add = [&](Node* parent) {
    SceneObject* o = Scene::CreateObject("n", parent);
    nodes.push_back(&o->GetNode());
    return &o->GetNode();
  };
  Node* root = add(nullptr);
  Node* a = add(root);
  add(a);
  add(a);
  Node* b = add(root);
  add(add(b));
  add(nullptr);
  std::mt19937 random(23);
  std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
  std::uniform_int_distribution<int> pick(0, 11);
  const auto any = [&] { return nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)]; };
  std::vector<std::pair<Node*, glm::mat4>> seen;  // watched nodes and their placement at the last take
  const auto record = [&](Node* n) {
    for (auto& s : seen)
      if (s.first == n) {
        s.second = n->LocalToWorld();
        return;
      }
    seen.emplace_back(n, n->LocalToWorld());
  };
  for (Node* n : nodes)
    if (pick(random) < 6) {
      n->SetWatched(true);
      record(n);
    }
  Node::TakeMovedQueue();
  int changed = 0;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const glm::vec3 v{spread(random), spread(random), spread(random)};
    Node* n = any();
    switch (pick(random)) {
      case 0: n->SetLocalRotation(glm::quat(v)); break;
      case 1: n->SetLocalScale(v); break;
      case 2: n->SetPosition(v); break;
      case 3: n->SetParent(pick(random) < 3 ? nullptr : any(), pick(random) < 6); break;
      case 4:
        if (nodes.size() < 40) add(n);
        break;
      case 5:
        if (!n->IsWatched()) {
          n->SetWatched(true, false);
          record(n);
        }
        break;
      case 6: ASSERT_TRUE(SameBits(n->LocalToWorld(), FullWorld(*n))); break;
      case 7: {
        const std::vector<Node*> taken = Node::TakeMovedQueue();
        for (auto& [w, before] : seen) {
          const bool queued = std::find(taken.begin(), taken.end(), w) != taken.end();
          if (!SameBits(w->LocalToWorld(), before)) {
            ++changed;
            ASSERT_TRUE(queued);
          }
          before = w->LocalToWorld();
        }
        break;
      }
      default: n->SetLocalPosition(v); break;
    }
  }
  EXPECT_GT(changed, 500);
}

// A parent marked again after its children were marked skips them, so each way a child can
// stop being marked (taken from the queue and not read, as a switched-off collider is; watched
// anew without a notice; added; read) must make the parent's next move reach it again.
TEST_F(Nodes, ParentMovedAgainReachesChildrenNoLongerMarked) {
  struct Case {
    const char* Name;
    // Between the parent's two moves; returns the child expected in the queue after the second.
    Node* (*Between)(Node& parent, Node& child);
  };
  const Case cases[] = {
      {"child taken from the queue, not read",
       [](Node&, Node& c) {
         Node::TakeMovedQueue();
         return &c;
       }},
      {"child taken and read",
       [](Node&, Node& c) {
         Node::TakeMovedQueue();
         c.LocalToWorld();
         return &c;
       }},
      {"sibling watched anew without a notice",
       [](Node& p, Node&) {
         Node* s = p.Child(1);
         s->SetWatched(true, false);
         return s;
       }},
      {"child added",
       [](Node& p, Node&) {
         Node::TakeMovedQueue();
         Node* s = &Scene::CreateObject("s", &p)->GetNode();
         s->SetWatched(true);
         Node::TakeMovedQueue();
         return s;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    SceneObject* p = Scene::CreateObject("p");
    SceneObject* c = Scene::CreateObject("c", &p->GetNode());
    Scene::CreateObject("unwatched", &p->GetNode());
    c->GetNode().SetWatched(true);
    Node::TakeMovedQueue();
    p->GetNode().SetLocalPosition({1, 0, 0});
    p->GetNode().SetLocalPosition({1, 1, 0});  // dirty already: nothing walked
    p->GetNode().LocalToWorld();                // the parent read, its children not
    Node* expected = k.Between(p->GetNode(), c->GetNode());
    p->GetNode().LocalToWorld();
    p->GetNode().SetLocalEulerAngles({0, 30, 0});
    const std::vector<Node*> queue = Node::TakeMovedQueue();
    EXPECT_NE(std::find(queue.begin(), queue.end(), expected), queue.end());
    const glm::vec3 want = glm::vec3(FullWorld(*expected)[3]);
    EXPECT_TRUE(SameFloats(expected->Position(), want));
    Scene::Clear(false);
  }
}

// Turns() stays only while nothing but positions changed: whenever it is the count last read,
// the world rotation and scale are bit for bit the ones read with it. Moving alone keeps it.
TEST_F(Nodes, TurnCountStaysOnlyWhileRotationAndScaleHold) {
  SceneObject* g = Scene::CreateObject("g");
  SceneObject* p = Scene::CreateObject("p", &g->GetNode());
  SceneObject* o = Scene::CreateObject("o", &p->GetNode());
  SceneObject* other = Scene::CreateObject("other");
  o->GetNode().SetLocalPosition({1, 2, 3});
  std::uint32_t turns = o->GetNode().Turns();
  for (int i = 0; i < 3; ++i) {
    o->GetNode().SetLocalPosition({1, 2.5f + static_cast<float>(i), 3});
    EXPECT_EQ(o->GetNode().Turns(), turns);
  }
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  glm::quat rotation = o->GetNode().Rotation();
  glm::vec3 scale = o->GetNode().LossyScale();
  int held = 0;
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    const glm::vec3 v{spread(random), spread(random), spread(random)};
    switch (pick(random)) {
      case 0: o->GetNode().SetLocalRotation(glm::quat(v)); break;
      case 1: o->GetNode().SetLocalScale(v); break;
      case 2: p->GetNode().SetLocalScale(v); break;
      case 3: g->GetNode().SetLocalRotation(glm::quat(v)); break;
      case 4: p->GetNode().SetLocalPosition(v); break;
      case 5: o->GetNode().SetParent(pick(random) < 5 ? &other->GetNode() : &p->GetNode()); break;
      default: o->GetNode().SetLocalPosition(v); break;
    }
    if (pick(random) < 6) {
      const std::uint32_t now = o->GetNode().Turns();
      const glm::quat r = o->GetNode().Rotation();
      const glm::vec3 s = o->GetNode().LossyScale();
      if (now == turns) {
        ++held;
        ASSERT_EQ(std::memcmp(&r, &rotation, sizeof r), 0);
        ASSERT_EQ(std::memcmp(&s, &scale, sizeof s), 0);
      }
      turns = now;
      rotation = r;
      scale = s;
    }
  }
  EXPECT_GT(held, 100);  // the moves alone kept it
}

// Placing a node where it stands, in world or local terms, gives no change notice; any other
// place, however near (a zero of the other sign too), does, and the node then stands exactly
// where placing it anew puts it.
TEST_F(Nodes, PlacingWhereItStandsGivesNoNotice) {
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "local" : "world");
    SceneObject* p = Scene::CreateObject("p");
    p->GetNode().SetLocal({1, 2, 3}, glm::quat(glm::vec3(0.2f, 0.9f, 0.0f)), {100, 100, 100});
    SceneObject* c = Scene::CreateObject("c", &p->GetNode());
    c->GetNode().SetLocalPosition({0.0f, -0.5f, 3.0f});
    c->GetNode().SetWatched(true);
    const auto place = [local](Node& n, const glm::vec3& at) {
      if (local) n.SetLocalPosition(at);
      else n.SetPosition(at);
    };
    const glm::vec3 here = local ? c->GetNode().LocalPosition() : c->GetNode().Position();
    struct Case {
      const char* Name;
      glm::vec3 To;
      bool Notice;
    };
    std::vector<Case> cases = {
        {"where it stands", here, false},
        {"a hair away", {std::nextafter(here.x, 10.0f), here.y, here.z}, true},
        {"elsewhere", here + glm::vec3(0, 1, 0), true},
    };
    if (local) cases.push_back({"zero of the other sign", {-0.0f, here.y, here.z}, true});
    for (const Case& k : cases) {
      SCOPED_TRACE(k.Name);
      place(c->GetNode(), here);
      const glm::vec3 before = c->GetNode().LocalPosition();
      const glm::mat4 world = c->GetNode().LocalToWorld();
      Node::TakeMovedQueue();
      if (local) c->GetNode().SetLocalPositionUnlessSame(k.To);
      else c->GetNode().SetPositionUnlessSame(k.To);
      EXPECT_EQ(Node::TakeMovedQueue().size(), k.Notice ? 1u : 0u);
      if (!k.Notice) {
        EXPECT_EQ(std::memcmp(&before, &c->GetNode().LocalPosition(), sizeof before), 0);
        EXPECT_TRUE(SameBits(world, c->GetNode().LocalToWorld()));
      }
      SceneObject* twin = Scene::CreateObject("twin", &p->GetNode());
      place(twin->GetNode(), k.To);
      EXPECT_TRUE(SameBits(twin->GetNode().LocalToWorld(), c->GetNode().LocalToWorld()));
      Scene::Destroy(twin);
    }
    Scene::Destroy(p);
  }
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

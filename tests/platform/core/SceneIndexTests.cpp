// Whole-scene lookups answered from the index, subtree lookups answered from a cache and
// lookups that pass over components by their class find what a walk asking dynamic_cast of
// every component finds, in the same order, whatever happened to the tree since.
#include "CoreFixture.hpp"

#include <random>

#include "platform/core/SubtreeCache.hpp"

namespace qr::test {
namespace {

class Listed : public Component {
  QR_COMPONENT(Listed)
 public:
  static constexpr bool IndexedInScene = true;
};
class ListedChild : public Listed {
  QR_COMPONENT(ListedChild)
};

// The walk the index and the cache stand in for, asking dynamic_cast of every component.
template <class T> void Collect(const SceneObject& o, bool includeInactive, std::vector<T*>& out) {
  if (!includeInactive && !o.ActiveInHierarchy()) return;
  for (const auto& c : o.Components())
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Node* child : o.GetNode().Children()) Collect<T>(*child->Object(), includeInactive, out);
}
template <class T> std::vector<T*> Walk(bool includeInactive) {
  std::vector<T*> out;
  for (SceneObject* root : Scene::Roots()) Collect<T>(*root, includeInactive, out);
  return out;
}
template <class T> std::vector<T*> Below(const SceneObject& o, bool includeInactive) {
  std::vector<T*> out;
  Collect<T>(o, includeInactive, out);
  return out;
}
template <class T> std::vector<T*> Own(const SceneObject& o) {
  std::vector<T*> own;
  for (const auto& c : o.Components())
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) own.push_back(t);
  return own;
}
template <class T> T* FirstOn(const SceneObject& o) {
  const std::vector<T*> own = Own<T>(o);
  return own.empty() ? nullptr : own.front();
}

class SceneIndexTest : public CoreTest {};

TEST_F(SceneIndexTest, ListsOnlyWhatIsInTheScene) {
  SceneObject* a = Scene::CreateObject("a");
  Listed* first = a->AddComponent<Listed>();
  SceneObject* loose = Scene::CreateDetached("loose");
  Listed* detached = loose->AddComponent<ListedChild>();
  EXPECT_EQ(Scene::FindObjectsOfType<Listed>(), (std::vector<Listed*>{first}));
  // Joining the scene under a, after a's own component.
  Scene::AddToScene(loose, &a->GetNode(), true);
  EXPECT_EQ(Scene::FindObjectsOfType<Listed>(), (std::vector<Listed*>{first, detached}));
  EXPECT_EQ(Scene::FindObjectOfType<ListedChild>(), detached);
  Scene::Destroy(loose);
  EXPECT_EQ(Scene::FindObjectsOfType<Listed>(), (std::vector<Listed*>{first}));
  Frame();  // the destroyed object's memory goes: nothing may point at it
  EXPECT_EQ(Scene::FindObjectsOfType<ListedChild>(), std::vector<ListedChild*>{});
  Scene::Clear(false);
  EXPECT_EQ(Scene::FindObjectOfType<Listed>(true), nullptr);
}

// Random changes of every kind the tree knows; after each, both answers are checked.
TEST_F(SceneIndexTest, AnswersAsAWalkAfterRandomChanges) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<SceneObject*> live;
    SceneObject* field = Scene::CreateObject("field");
    live.push_back(field);
    SubtreeCache<Listed> cache;
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE(step);
      SceneObject* o = live[pick(live.size())];
      switch (rng() % 9) {
        case 0:
        case 1: {
          SceneObject* made = Scene::CreateObject("o", rng() % 4 ? &o->GetNode() : nullptr);
          if (rng() % 2) made->AddComponent<Idle>();
          live.push_back(made);
          break;
        }
        case 2:
          // Up to eight on an object: more than the object keeps the classes of.
          if (o->Components().size() >= 8) break;
          if (rng() % 3 == 0) o->AddComponent<Idle>();
          else if (rng() % 2) o->AddComponent<Listed>();
          else o->AddComponent<ListedChild>();
          break;
        case 3:
          if (!o->Components().empty()) o->RemoveComponent(o->Components()[pick(o->Components().size())].get());
          break;
        case 4:
          o->SetActive(!o->ActiveSelf());
          break;
        case 5: {
          SceneObject* to = live[pick(live.size())];
          o->GetNode().SetParent(rng() % 5 ? &to->GetNode() : nullptr, rng() % 2 == 0);
          break;
        }
        case 6: {
          // A copy of a small live subtree, with the components it holds.
          if (o->GetComponentsInChildren<Component>(true).size() > 6 || o->GetNode().ChildCount() > 3) break;
          SceneObject* copy = Scene::Instantiate(*o, rng() % 2 ? &o->GetNode() : nullptr);
          live.push_back(copy);
          for (Node* child : copy->GetNode().Children()) live.push_back(child->Object());
          break;
        }
        case 7:
          if (o != field && !field->GetNode().IsChildOf(&o->GetNode())) {
            Scene::Destroy(o);
            std::erase_if(live, [](SceneObject* x) { return x->IsDestroyed(); });
          }
          break;
        default:
          Frame();
          break;
      }
      for (bool inactive : {false, true}) {
        ASSERT_EQ(Scene::FindObjectsOfType<Listed>(inactive), Walk<Listed>(inactive)) << inactive;
        ASSERT_EQ(Scene::FindObjectsOfType<ListedChild>(inactive), Walk<ListedChild>(inactive)) << inactive;
        const std::vector<Listed*> all = Walk<Listed>(inactive);
        ASSERT_EQ(Scene::FindObjectOfType<Listed>(inactive), all.empty() ? nullptr : all.front());
        ASSERT_EQ(cache.Get(*field, inactive), Below<Listed>(*field, inactive)) << inactive;
        std::vector<Listed*> visited;
        cache.ForEach(*field, inactive, [&](Listed* l) { visited.push_back(l); });
        ASSERT_EQ(visited, Below<Listed>(*field, inactive)) << inactive;
        ASSERT_EQ(field->GetComponentsInChildren<ListedChild>(inactive), Below<ListedChild>(*field, inactive));
      }
      // Lookups on one object pass over components known to be of other classes.
      for (SceneObject* x : live) {
        ASSERT_EQ(x->GetComponent<Listed>(), FirstOn<Listed>(*x));
        ASSERT_EQ(x->GetComponent<ListedChild>(), FirstOn<ListedChild>(*x));
        ASSERT_EQ(x->GetComponent<Idle>(), FirstOn<Idle>(*x));
        ASSERT_EQ(x->GetComponents<ListedChild>(), Own<ListedChild>(*x));
      }
    }
    Scene::Clear(false);
  }
}

}  // namespace
}  // namespace qr::test

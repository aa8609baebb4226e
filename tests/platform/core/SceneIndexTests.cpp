// Whole-scene lookups answered from the index, and subtree lookups answered from a cache,
// find what a walk of the tree finds, in the same order, whatever happened to the tree since.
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

// The walk the index stands in for.
template <class T> std::vector<T*> Walk(bool includeInactive) {
  std::vector<T*> out;
  for (SceneObject* root : Scene::Roots()) root->CollectComponentsInChildren<T>(out, includeInactive);
  return out;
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
          if (rng() % 2) o->AddComponent<Listed>();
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
        ASSERT_EQ(cache.Get(*field, inactive), field->GetComponentsInChildren<Listed>(inactive)) << inactive;
      }
    }
    Scene::Clear(false);
  }
}

}  // namespace
}  // namespace qr::test

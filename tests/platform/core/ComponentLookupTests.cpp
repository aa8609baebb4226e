// Typed lookups answer as dynamic_cast would, for exact classes, bases and unrelated ones,
// however often and in whatever order the classes are asked about.
#include "CoreFixture.hpp"

#include "platform/core/SceneObject.hpp"

namespace qr::test {
namespace {

class Shape : public Component {
  QR_COMPONENT(Shape)
};
class Round : public Shape {
  QR_COMPONENT(Round)
};
class Ball : public Round {
  QR_COMPONENT(Ball)
};
// Not a component: lookups by an interface still work.
struct Bouncy {
  virtual ~Bouncy() = default;
};
class Rubber : public Round, public Bouncy {
  QR_COMPONENT(Rubber)
};

class ComponentLookups : public CoreTest {};

TEST_F(ComponentLookups, FindTheSameComponentsAsADynamicCast) {
  SceneObject* root = Scene::CreateObject("root");
  Shape* shape = root->AddComponent<Shape>();
  SceneObject* kid = Scene::CreateObject("kid", &root->GetNode());
  Ball* ball = kid->AddComponent<Ball>();
  Rubber* rubber = kid->AddComponent<Rubber>();
  Idle* idle = kid->AddComponent<Idle>();
  // Twice: the second round answers from what the first one learnt.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(root->GetComponent<Shape>(), shape);
    EXPECT_EQ(root->GetComponent<Round>(), nullptr);
    EXPECT_EQ(kid->GetComponent<Shape>(), ball);
    EXPECT_EQ(kid->GetComponent<Round>(), ball);
    EXPECT_EQ(kid->GetComponent<Ball>(), ball);
    EXPECT_EQ(kid->GetComponent<Rubber>(), rubber);
    EXPECT_EQ(kid->GetComponent<Bouncy>(), static_cast<Bouncy*>(rubber));
    EXPECT_EQ(kid->GetComponent<Idle>(), idle);
    EXPECT_EQ(kid->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Round>(), (std::vector<Round*>{ball, rubber}));
    EXPECT_EQ(root->GetComponentsInChildren<Component>().size(), 4u);
    EXPECT_EQ(Scene::FindObjectsOfType<Shape>(), (std::vector<Shape*>{shape, ball, rubber}));
  }
}

// The object's list of its first components' classes answers yes as well as no: a removed
// component the list still names is passed over until the list is compacted, and components
// past the listed ones are still found.
TEST_F(ComponentLookups, SkipRemovedComponentsAndFindThosePastTheListed) {
  SceneObject* o = Scene::CreateObject("o");
  Ball* ball = o->AddComponent<Ball>();
  Rubber* rubber = o->AddComponent<Rubber>();
  for (int i = 0; i < 3; ++i) o->AddComponent<Idle>();
  Shape* fifth = o->AddComponent<Shape>();
  EXPECT_EQ(o->GetComponent<Round>(), ball);
  o->RemoveComponent(ball);
  // Twice: before and after the frame's flush compacts the list.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(o->GetComponent<Ball>(), nullptr);
    EXPECT_EQ(o->GetComponent<Round>(), rubber);
    EXPECT_EQ(o->GetComponent<Shape>(), rubber);
    Scene::FlushDestroyed();
  }
  o->RemoveComponent(rubber);
  EXPECT_EQ(o->GetComponent<Shape>(), fifth);
  Scene::FlushDestroyed();
  EXPECT_EQ(o->GetComponent<Shape>(), fifth);
  EXPECT_EQ(o->GetComponent<Round>(), nullptr);
}

// Tags compare as their names, whichever way they were set or copied: tags that share a start,
// differ only past their seventh byte, only in length or in an inner NUL tell apart.
TEST_F(ComponentLookups, CompareTagsAsTheirNames) {
  struct Case {
    std::string Tag, Asked;
  };
  const std::vector<Case> cases = {
      {"Chunk", "Chunk"},       {"Chunk", "Chunks"},           {"Chunk", "Chun"},
      {"Chunk", "chunk"},       {"Chunk", ""},                 {"", ""},
      {"Tractor", "Tractor"},   {"Tractor", "Tractors"},       {"Untagged", "Untagged"},
      {"Untagged", "Untagge"},  {"ChunksCollector", "ChunksCollector"},
      {"ChunksCollector", "ChunksCollectox"},                  {"ChunksCollector", "ChunksC"},
      {std::string("Ch\0nk", 5), "Ch"},                       {std::string("Ch\0nk", 5), std::string("Ch\0nk", 5)},
      {std::string(300, 'a'), std::string(301, 'a')},          {std::string(300, 'a'), std::string(300, 'a')},
  };
  SceneObject* o = Scene::CreateObject("tagged");
  auto* c = o->AddComponent<Idle>();
  EXPECT_TRUE(o->CompareTag("Untagged"));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Tag + " / " + k.Asked);
    // Both ways of setting a tag keep the key with it.
    o->SetTag(k.Tag);
    EXPECT_EQ(o->CompareTag(k.Asked), k.Tag == k.Asked);
    EXPECT_EQ(c->CompareTag(k.Asked), k.Tag == k.Asked);
    o->SetTag(std::string(k.Asked));
    EXPECT_TRUE(o->CompareTag(k.Asked));
    EXPECT_EQ(o->CompareTag(k.Tag), k.Tag == k.Asked);
    // A copy is tagged as its original.
    o->SetTag(k.Tag);
    SceneObject* copy = Scene::Instantiate(*o, nullptr);
    EXPECT_EQ(copy->CompareTag(k.Asked), k.Tag == k.Asked);
    EXPECT_TRUE(copy->CompareTag(k.Tag));
    Scene::Destroy(copy);
  }
}

// A wide, deep subtree with leaves of every shape (no components, other classes only, the
// asked class first or last) lists in hierarchy order however its children are spread.
TEST_F(ComponentLookups, WalkWideSubtreesInHierarchyOrder) {
  for (const int width : {0, 1, 2, 3, 5, 9, 17, 40}) {
    SCOPED_TRACE(width);
    SceneObject* root = Scene::CreateObject("root");
    std::vector<Ball*> expected;
    for (int g = 0; g < 3; ++g) {
      SceneObject* group = Scene::CreateObject("group", &root->GetNode());
      for (int i = 0; i < width; ++i) {
        SceneObject* leaf = Scene::CreateObject("leaf", &group->GetNode());
        switch (i % 4) {
          case 0: break;
          case 1: leaf->AddComponent<Idle>(); break;
          case 2: expected.push_back(leaf->AddComponent<Ball>()); leaf->AddComponent<Idle>(); break;
          default: leaf->AddComponent<Idle>(); expected.push_back(leaf->AddComponent<Ball>()); break;
        }
      }
    }
    EXPECT_EQ(root->GetComponentsInChildren<Ball>(), expected);
    Scene::Destroy(root);
    Engine::Frame(0.016f);
  }
}

}  // namespace
}  // namespace qr::test

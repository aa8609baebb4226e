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

}  // namespace
}  // namespace qr::test

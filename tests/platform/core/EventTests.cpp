#include "CoreFixture.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;

class Events : public CoreTest {};

TEST_F(Events, HandlersRunInSubscriptionOrderAndUnsubscribe) {
  Event<int> e;
  std::vector<std::string> log;
  EXPECT_FALSE(e.HasSubscribers());
  auto a = e.Subscribe([&](int v) { log.push_back("a" + std::to_string(v)); });
  e.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  EXPECT_TRUE(e.HasSubscribers());
  e.Raise(1);
  e.Unsubscribe(a);
  e.Raise(2);
  EXPECT_THAT(log, ElementsAre("a1", "b1", "b2"));
}

TEST_F(Events, ChangesDuringARaise) {
  Event<> e;
  std::vector<std::string> log;
  SubscriptionId second = 0;
  e.Subscribe([&] {
    log.push_back("first");
    e.Unsubscribe(second);                             // later handler removed: skipped now
    e.Subscribe([&] { log.push_back("added"); });      // added: runs from the next raise
  });
  second = e.Subscribe([&] { log.push_back("second"); });
  e.Subscribe([&] { log.push_back("third"); });
  e.Raise();
  EXPECT_THAT(log, ElementsAre("first", "third"));
  log.clear();
  e.Raise();
  EXPECT_THAT(log, ElementsAre("first", "third", "added"));
}

// What a raise leaves behind: a handler removed during it lets go of what it holds once the
// raise is over, and a handler that makes the list grow under itself still runs to its end.
TEST_F(Events, RaiseLetsGoOfRemovedHandlersAndSurvivesGrowth) {
  Event<> e;
  auto held = std::make_shared<int>(0);
  SubscriptionId removed = 0;
  std::string tail;
  e.Subscribe([&] {
    e.Unsubscribe(removed);
    for (int i = 0; i < 64; ++i) e.Subscribe([] {});
    tail += "ran";  // the list moved in memory meanwhile
  });
  removed = e.Subscribe([held] { ++*held; });
  EXPECT_EQ(held.use_count(), 2);
  e.Raise();
  EXPECT_EQ(*held, 0);
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(tail, "ran");
}

class Listener : public Behaviour {
  QR_COMPONENT(Listener)
 public:
  int Heard = 0;
  void OnHeard() { ++Heard; }
};

TEST_F(Events, HandlerOfDestroyedComponentIsDropped) {
  Event<> e;
  SceneObject* a = Scene::CreateObject("a");
  SceneObject* b = Scene::CreateObject("b");
  auto* la = a->AddComponent<Listener>();
  auto* lb = b->AddComponent<Listener>();
  // The first handler destroys the second listener's object mid-raise.
  e.Subscribe([&] {
    Scene::Destroy(b);
    b = nullptr;
  });
  e.Subscribe(la, &Listener::OnHeard);
  e.Subscribe(lb, &Listener::OnHeard);
  e.Raise();
  EXPECT_EQ(la->Heard, 1);
  EXPECT_EQ(lb->Heard, 0);
  Frame();  // b's memory goes here; the event must not touch it again
  e.Raise();
  EXPECT_EQ(la->Heard, 2);
  e.Unsubscribe(la, &Listener::OnHeard);
  e.Raise();
  EXPECT_EQ(la->Heard, 2);
  EXPECT_TRUE(e.HasSubscribers());  // the plain handler stays
}

}  // namespace
}  // namespace qr::test

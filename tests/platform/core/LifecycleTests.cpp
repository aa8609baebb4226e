#include "CoreFixture.hpp"

#include <functional>

#include "platform/core/SceneManager.hpp"
#include "platform/core/Time.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Lifecycle : public CoreTest {};

struct SelfDestroyer : Behaviour {
  QR_COMPONENT(SelfDestroyer)
  void Update() override {
    Scene::Destroy(Object());
    Calls().push_back(Object()->IsDestroyed() ? "gone" : "still there");
  }
};

struct Staged : Behaviour {
  QR_COMPONENT(Staged)
  std::vector<std::string>* Out = nullptr;
  void Start() override {
    Out->push_back("start");
    StartSequence(Run());
  }
  void Update() override { Out->push_back("update"); }
  Sequence Run() {
    for (;;) {
      co_await WaitFrame();
      Out->push_back("sequence");
      co_await WaitEndOfFrame();
      Out->push_back("end of frame");
    }
  }
};


TEST_F(Lifecycle, AwakeAndEnableAtOnceStartBeforeFirstUpdate) {
  SceneObject* o = Scene::CreateObject("a");
  auto* r = o->AddComponent<Recorder>();
  r->Label = "a";  // set after Awake ran with the default label
  EXPECT_THAT(Take(), ElementsAre("r:Awake", "r:OnEnable"));
  Frame();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("a:Start", "a:Update", "a:Update"));
}

TEST_F(Lifecycle, InactiveObjectWaitsForFirstActivation) {
  SceneObject* o = Scene::CreateObject("a");
  o->SetActive(false);
  o->AddComponent<Recorder>();
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
  o->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("r:Awake", "r:OnEnable"));
  Frame();
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("r:Start", "r:Update", "r:OnDisable", "r:OnEnable"));
}

TEST_F(Lifecycle, ParentSwitchReachesChildrenAndHierarchyFlag) {
  SceneObject* p = Scene::CreateObject("p");
  SceneObject* c = Scene::CreateObject("c", &p->GetNode());
  c->AddComponent<Recorder>();
  Take();
  p->SetActive(false);
  EXPECT_TRUE(c->ActiveSelf());
  EXPECT_FALSE(c->ActiveInHierarchy());
  Frame();
  EXPECT_THAT(Take(), ElementsAre("r:OnDisable"));
  // Re-parenting under an active root switches it back on.
  c->GetNode().SetParent(nullptr);
  EXPECT_TRUE(c->ActiveInHierarchy());
  EXPECT_THAT(Take(), ElementsAre("r:OnEnable"));
}

TEST_F(Lifecycle, DisabledComponentGetsAwakeButNoStartOrUpdate) {
  SceneObject* o = Scene::CreateObject("a");
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>();
  r->SetEnabled(false);
  o->SetActive(true);
  Frame();
  EXPECT_THAT(Take(), ElementsAre("r:Awake"));
  r->SetEnabled(true);
  Frame();
  EXPECT_THAT(Take(), ElementsAre("r:OnEnable", "r:Start", "r:Update"));
}

TEST_F(Lifecycle, DestroyIsImmediateAndSafeFromOwnUpdate) {
  SceneObject* o = Scene::CreateObject("a");
  SceneObject* child = Scene::CreateObject("child", &o->GetNode());
  child->AddComponent<Recorder>();
  o->AddComponent<SelfDestroyer>();
  Take();
  Frame();
  EXPECT_EQ(Scene::Find("a"), nullptr);
  EXPECT_EQ(Scene::Find("child"), nullptr);
  EXPECT_THAT(Take(), ElementsAre("r:Start", "r:Update", "r:OnDisable", "r:OnDestroy", "gone"));
  EXPECT_EQ(Scene::ObjectCount(), 0u);
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

// Updates without a start step of its own.
struct Ticker : Component {
  QR_COMPONENT(Ticker)
  void Update() override { Calls().push_back("tick"); }
};
// Makes an object with a Ticker and an idle component in its first update.
struct Spawner : Behaviour {
  QR_COMPONENT(Spawner)
  void Update() override {
    if (_done) return;
    _done = true;
    SceneObject* o = Scene::CreateObject("made");
    o->AddComponent<Idle>();
    o->AddComponent<Ticker>();
    Calls().push_back("spawned");
  }
  bool _done = false;
};

// Only classes with nothing to start or update skip the start queue: one made during the
// updates still waits for the next frame's start steps before its first update.
TEST_F(Lifecycle, ComponentMadeDuringUpdatesFirstUpdatesNextFrame) {
  Scene::CreateObject("spawner")->AddComponent<Spawner>();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("spawned"));
  SceneObject* made = Scene::Find("made");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->GetComponent<Idle>()->HasStarted());
  EXPECT_FALSE(made->GetComponent<Ticker>()->HasStarted());
  Frame();
  EXPECT_THAT(Take(), ElementsAre("tick"));
  EXPECT_TRUE(made->GetComponent<Ticker>()->HasStarted());
}

// Writes its name each update and runs a hook there; can say it has nothing to do.
struct Napper : Behaviour {
  QR_COMPONENT(Napper)
  std::string Name;
  std::function<void()> Act;
  void Update() override {
    Calls().push_back(Name);
    if (Act) Act();
  }
  void Idle(bool idle) { SetUpdateIdle(idle); }
};

// Components switched off, idle or on an object switched off are passed over, and each comes
// back in its old place among the updates, in the very frame a change before its turn makes.
TEST_F(Lifecycle, UpdatesComeBackInCreationOrderAfterSwitchingOrIdling) {
  struct Case {
    const char* Name;
    void (*Off)(Napper& b);
    void (*On)(Napper& b);
  };
  const Case cases[] = {
      {"component", [](Napper& b) { b.SetEnabled(false); }, [](Napper& b) { b.SetEnabled(true); }},
      {"object", [](Napper& b) { b.Object()->SetActive(false); }, [](Napper& b) { b.Object()->SetActive(true); }},
      {"parent", [](Napper& b) { b.Object()->Parent()->SetActive(false); },
       [](Napper& b) { b.Object()->Parent()->SetActive(true); }},
      {"idle", [](Napper& b) { b.Idle(true); }, [](Napper& b) { b.Idle(false); }},
      {"idle, then switched", [](Napper& b) { b.Idle(true); }, [](Napper& b) {
         b.SetEnabled(false);
         b.SetEnabled(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto make = [](const char* name, Node* parent = nullptr) {
      auto* n = Scene::CreateObject(name, parent)->AddComponent<Napper>();
      n->Name = name;
      return n;
    };
    Napper* a = make("a");
    Napper* b = make("b", &Scene::CreateObject("holder")->GetNode());
    Napper* d = make("d");
    Frame();
    EXPECT_THAT(Take(), ElementsAre("a", "b", "d"));
    c.Off(*b);
    Frame();
    EXPECT_THAT(Take(), ElementsAre("a", "d"));
    // Back on from an update after its turn: next frame; from one before it: this frame.
    d->Act = [&] { c.On(*b); };
    Frame();
    EXPECT_THAT(Take(), ElementsAre("a", "d"));
    d->Act = nullptr;
    Frame();
    EXPECT_THAT(Take(), ElementsAre("a", "b", "d"));
    c.Off(*b);
    Frame();
    Take();
    a->Act = [&] { c.On(*b); };
    Frame();
    EXPECT_THAT(Take(), ElementsAre("a", "b", "d"));
    Engine::Shutdown();
    Calls().clear();
  }
}

// Long runs of idle components (a level's effects) are stepped over in blocks: one woken
// inside such a run still runs in its place, in the frame a wake before its turn makes.
TEST_F(Lifecycle, ComponentWokenAmongManyIdleOnesRunsInItsPlace) {
  std::vector<Napper*> n;
  for (int i = 0; i < 30; ++i) {
    n.push_back(Scene::CreateObject("n")->AddComponent<Napper>());
    n.back()->Name = std::to_string(i);
  }
  Frame();
  Take();
  for (Napper* each : n) each->Idle(true);
  n[0]->Idle(false);
  n[29]->Idle(false);
  Frame();
  EXPECT_THAT(Take(), ElementsAre("0", "29"));
  n[0]->Act = [&] { n[13]->Idle(false); };  // before its turn: this frame
  n[29]->Act = [&] { n[5]->Idle(false); };  // after its turn: the next one
  Frame();
  EXPECT_THAT(Take(), ElementsAre("0", "13", "29"));
  n[0]->Act = n[29]->Act = nullptr;
  Frame();
  EXPECT_THAT(Take(), ElementsAre("0", "5", "13", "29"));
}

// On its way out, takes a component off another object (kept or going too).
struct Remover : Behaviour {
  QR_COMPONENT(Remover)
  Component* Victim = nullptr;
  void OnDestroy() override {
    if (Victim) Victim->Object()->RemoveComponent(Victim);
  }
};

// A scene clear releases whole objects at once; a component that a hook took off a kept object
// must still leave that object's list, and one taken off a going object must go only once.
TEST_F(Lifecycle, ClearReleasesComponentsTheHooksRemoved) {
  SceneObject* kept = Scene::CreateObject("kept");
  Scene::MarkPersistent(kept);
  kept->AddComponent<Recorder>()->Label = "stays";
  auto* lost = kept->AddComponent<Recorder>();
  lost->Label = "lost";
  SceneObject* going = Scene::CreateObject("going");
  going->AddComponent<Remover>()->Victim = lost;
  auto* sibling = going->AddComponent<Recorder>();
  sibling->Label = "sibling";
  going->AddComponent<Remover>()->Victim = sibling;
  Frame();
  Take();
  Scene::Clear(true);
  EXPECT_THAT(Take(), ElementsAre("lost:OnDisable", "lost:OnDestroy", "sibling:OnDisable", "sibling:OnDestroy"));
  EXPECT_EQ(Scene::Find("going"), nullptr);
  ASSERT_EQ(kept->Components().size(), 1u);
  EXPECT_EQ(kept->GetComponent<Recorder>()->Label, "stays");
  EXPECT_EQ(Scene::ObjectCount(), 1u);
  Frame();
  EXPECT_THAT(Take(), ElementsAre("stays:Update"));
}

// Counts the components alive of its class: what a clear leaves undeleted shows.
struct Tally : Component {
  QR_COMPONENT(Tally)
  static inline int Alive = 0;
  Tally() { ++Alive; }
  ~Tally() override { --Alive; }
};

// A level is built detached, put into the scene, then woken; a load later takes it down. The
// walks over it read ahead of where they are (the next children, their components), so the
// shapes cover lists shorter than the look-ahead, objects with no component or more than it
// reads ahead, and a deep chain. Creation steps come parent first, the clear's children first.
TEST_F(Lifecycle, LevelSizedTreesAreWokenAndClearedInTreeOrder) {
  struct Shape {
    const char* Name;
    int Fanout;
    int Depth;
  };
  for (const Shape shape : {Shape{"one child", 1, 1}, Shape{"fewer than the look-ahead", 3, 2},
                            Shape{"wide", 40, 1}, Shape{"wide and two deep", 9, 2}, Shape{"a chain", 1, 30}}) {
    SCOPED_TRACE(shape.Name);
    std::vector<std::string> woken, cleared;
    int made = 0;
    // Object k holds k % 7 components: none, or up to more than the walks read ahead.
    std::function<SceneObject*(int)> make = [&](int depth) {
      const int k = made++;
      SceneObject* o = Scene::CreateDetached("o" + std::to_string(k));
      for (int c = 0; c < k % 7; ++c) {
        auto r = std::make_unique<Recorder>();
        InitComponentHooks<Recorder>(r.get());
        r->Label = "o" + std::to_string(k) + "." + std::to_string(c);
        o->AttachLoaded(std::move(r));
      }
      auto t = std::make_unique<Tally>();
      InitComponentHooks<Tally>(t.get());
      o->AttachLoaded(std::move(t));
      if (depth < shape.Depth)
        for (int i = 0; i < shape.Fanout; ++i) make(depth + 1)->GetNode().SetParent(&o->GetNode(), false);
      return o;
    };
    SceneObject* root = make(0);
    // What the walks must give: parent first for the creation steps, children first for the clear.
    std::function<void(SceneObject*)> before = [&](SceneObject* o) {
      for (const auto& c : o->Components())
        if (auto* r = c->As<Recorder>()) woken.push_back(r->Label + ":Awake");
      for (Node* child : o->GetNode().Children()) before(child->Object());
    };
    std::function<void(SceneObject*)> after = [&](SceneObject* o) {
      for (Node* child : o->GetNode().Children()) after(child->Object());
      for (const auto& c : o->Components())
        if (auto* r = c->As<Recorder>()) cleared.push_back(r->Label + ":OnDestroy");
    };
    before(root);
    after(root);

    ASSERT_EQ(Tally::Alive, made);
    Scene::AddToScene(root, nullptr, false);
    EXPECT_EQ(Scene::ObjectCount(), static_cast<std::size_t>(made));
    Scene::Activate(root);
    std::vector<std::string> awakes;
    for (const std::string& call : Take())
      if (call.ends_with(":Awake")) awakes.push_back(call);
    EXPECT_EQ(awakes, woken);

    Scene::Clear(false);
    std::vector<std::string> destroys;
    for (const std::string& call : Take())
      if (call.ends_with(":OnDestroy")) destroys.push_back(call);
    EXPECT_EQ(destroys, cleared);
    EXPECT_EQ(Scene::ObjectCount(), 0u);
    EXPECT_TRUE(Scene::Roots().empty());
    EXPECT_EQ(Tally::Alive, 0) << "components the clear never deleted";
  }
}

// Each hook is overridden by one class of a chain only; the ones below it must still get it.
struct AwakeBase : Component {
  QR_COMPONENT(AwakeBase)
  void Awake() override { Calls().push_back("Awake"); }
};
struct EnableBase : AwakeBase {
  QR_COMPONENT(EnableBase)
  void OnEnable() override { Calls().push_back("OnEnable"); }
};
struct DisableBase : EnableBase {
  QR_COMPONENT(DisableBase)
  void OnDisable() override { Calls().push_back("OnDisable"); }
};
struct DestroyBase : DisableBase {
  QR_COMPONENT(DestroyBase)
  void OnDestroy() override { Calls().push_back("OnDestroy"); }
};
struct Leaf : DestroyBase {
  QR_COMPONENT(Leaf)
};

TEST_F(Lifecycle, HooksOverriddenFurtherUpTheClassChainStillRun) {
  SceneObject* o = Scene::CreateObject("a");
  o->AddComponent<Leaf>();
  // Made without the registry, so nothing is known of its class: every hook is called.
  auto unknown = std::make_unique<DestroyBase>();
  o->AttachLoaded(std::move(unknown));
  Scene::Activate(o);
  EXPECT_THAT(Take(), ElementsAre("Awake", "OnEnable", "Awake", "OnEnable"));
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("OnDisable", "OnDisable", "OnEnable", "OnEnable"));
  Scene::Clear(false);
  EXPECT_THAT(Take(), ElementsAre("OnDisable", "OnDestroy", "OnDisable", "OnDestroy"));
}

TEST_F(Lifecycle, FindsObjectsAndComponents) {
  SceneObject* a = Scene::CreateObject("a");
  SceneObject* b = Scene::CreateObject("b", &a->GetNode());
  auto* rb = b->AddComponent<Recorder>();
  SceneObject* c = Scene::CreateObject("c");
  auto* rc = c->AddComponent<Recorder>();
  c->AddComponent<Idle>();
  EXPECT_EQ(Scene::Find("b"), b);
  EXPECT_EQ(Scene::FindObjectOfType<Recorder>(), rb);
  EXPECT_EQ(Scene::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{rb, rc}));
  EXPECT_EQ(rb->GetComponentInParent<Recorder>(), rb);
  EXPECT_EQ(a->GetComponentInChildren<Recorder>(), rb);
  EXPECT_EQ(rc->GetComponent<Idle>(), c->GetComponent<Idle>());
  a->SetActive(false);
  EXPECT_EQ(Scene::Find("b"), nullptr);
  EXPECT_EQ(Scene::FindObjectOfType<Recorder>(), rc);
  EXPECT_EQ(Scene::FindObjectsOfType<Recorder>(true).size(), 2u);
}

TEST_F(Lifecycle, FrameRunsStagesInOrder) {
  std::vector<std::string> order;
  Engine::AddHook(FrameStage::Input, [&] { order.push_back("input"); });
  Engine::AddHook(FrameStage::FixedStep, [&] { order.push_back("fixed"); });
  Engine::AddHook(FrameStage::Draw, [&] { order.push_back("draw"); });
  SceneObject* o = Scene::CreateObject("a");
  o->AddComponent<Staged>()->Out = &order;
  Frame(0.02f);  // exactly one fixed step
  Frame(0.02f);
  Engine::ClearHooks();
  EXPECT_THAT(order, ElementsAre("input", "fixed", "start", "update", "draw", "input", "fixed", "update",
                                 "sequence", "draw", "end of frame"));
}

TEST_F(Lifecycle, FixedStepAccumulatesFrameTime) {
  int steps = 0;
  Engine::AddHook(FrameStage::FixedStep, [&] {
    ++steps;
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.02f);
  });
  Engine::RunFrames(60, 1.0f / 60.0f);  // one second
  EXPECT_EQ(steps, 50);
  Engine::RunFrames(1, 0.005f);
  Engine::ClearHooks();
  EXPECT_EQ(steps, 50);
  EXPECT_EQ(Time::FrameCount(), 61);
}

}  // namespace
}  // namespace qr::test

/*
 * Checks how a statue turns its count into a visible pose, which materials it gets and how its
 * completion ends the level. Init draws one pose and switches the others off; the drawn
 * StatueModel shows an outline and loose pieces until the count is full, then the finished model.
 * MakeModel builds a single pose, and MakeStatue puts several on a full collector with materials
 * for four types. Tests read Model after Init, since each Init can draw a different pose.
 */
#include "collectors/CollectorFixture.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueModel.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "progression/LevelMaster.hpp"

namespace qr::test {
namespace {

// Statues with their poses: each pose a finished model, loose pieces stacked one a unit above
// the other but listed out of order, and an outline; materials per type on the handled
// renderers, and an outline renderer.
class StatueTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    for (int t = 0; t < 4; ++t)
      AssetStore<Material>::Add("StatueType" + std::to_string(t),
                                std::make_unique<Material>("StatueType" + std::to_string(t), TypeColours[t]));
    // Renderers start with this one, whose colour matches no type, so a changed slot can be
    // recognised.
    AssetStore<Material>::Add("Plain", std::make_unique<Material>("Plain", glm::vec4(0.5f)));
  }
  void TearDown() override {
    // The store is static and outlives the test, so what SetUp added has to be removed here.
    AssetStore<Material>::Clear();
    CollectorTest::TearDown();
  }

  static StatueModel* MakeModel(Node* parent, int pieces, const std::string& name = "Pose") {
    SceneObject* o = Scene::CreateObject(name, parent);
    SceneObject* whole = Scene::CreateObject("Whole", &o->GetNode());
    SceneObject* destroyed = Scene::CreateObject("Pieces", &o->GetNode());
    SceneObject* hologram = Scene::CreateObject("Outline", &o->GetNode());
    // With 7 pieces the first four get heights 0, 2, 4 and 6 and the last three 1, 3 and 5, so a
    // model that kept the child order would fill with gaps.
    for (int i = 0; i < pieces; ++i) {
      // Heights 0, 2, 4, ... then 1, 3, 5, ...: child order is not height order.
      const int height = i < (pieces + 1) / 2 ? 2 * i : 2 * (i - (pieces + 1) / 2) + 1;
      SceneObject* piece = Scene::CreateObject("Piece" + std::to_string(height), &destroyed->GetNode());
      piece->GetNode().SetLocalPosition({0.0f, static_cast<float>(height), 0.0f});
    }
    auto* model = o->AddComponent<StatueModel>();
    model->SetModels(whole, destroyed, hologram);
    return model;
  }

  Statue* MakeStatue(int poses = 3, int pieces = 10) {
    // With 100 required, a load is also the percentage it adds.
    Statue* s = MakeCollectorOf<Statue>(100, {0.0f, 0.0f, 80.0f}, "Statue");
    for (int t = 0; t < 4; ++t) s->Materials().push_back(MaterialRef("StatueType" + std::to_string(t)));
    RendererHandler handler;
    for (int p = 0; p < poses; ++p) {
      StatueModel* model = MakeModel(&s->GetNode(), pieces, "Pose" + std::to_string(p));
      s->SmartModels().push_back(model);
      auto* r = model->WholeModel()->AddComponent<MeshRenderer>();
      // Two slots with the same material let a test see that the slot chosen by TargetMatIndex
      // changes and the other does not.
      r->SetMaterials({Material::Find("Plain"), Material::Find("Plain")});
      handler.Rends.push_back(r);
    }
    // Set before push_back, which stores a copy of the handler.
    handler.TargetMatIndex = 1;
    s->RendererHandlers().push_back(handler);
    auto* outline = Scene::CreateObject("Outline Renderer", &s->GetNode())->AddComponent<MeshRenderer>();
    outline->SetMaterials({Material::Find("Plain")});
    s->HologramRenderers().push_back(outline);
    s->SetFinishCamPivot(&Scene::CreateObject("Camera Pivot", &s->GetNode())->GetNode());
    return s;
  }

  static int PiecesShown(const StatueModel* m) {
    int n = 0;
    // ActiveSelf is the piece's own flag, so pieces still count while their parent is off, as it
    // is on a finished pose.
    for (const SceneObject* p : m->Chunks()) n += p->ActiveSelf() ? 1 : 0;
    return n;
  }
  static bool ShowsFinished(const StatueModel* m) {
    return m->WholeModel()->ActiveSelf() && !m->DestroyedModel()->ActiveSelf() && !m->Hologram()->ActiveSelf();
  }
  static bool ShowsUnfinished(const StatueModel* m) {
    return !m->WholeModel()->ActiveSelf() && m->DestroyedModel()->ActiveSelf() && m->Hologram()->ActiveSelf();
  }
  static bool AllOff(const StatueModel* m) {
    return !m->WholeModel()->ActiveSelf() && !m->DestroyedModel()->ActiveSelf() && !m->Hologram()->ActiveSelf();
  }
};

TEST_F(StatueTest, APoseInUseListsItsPiecesLowestFirstAndStartsEmpty) {
  StatueModel* m = MakeModel(nullptr, 7);
  // Switched on first, so the check below shows that Init turns it off and did not just find it
  // off.
  m->WholeModel()->SetActive(true);
  m->Init(true);
  ASSERT_EQ(m->Chunks().size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(m->Chunks()[i]->Name(), "Piece" + std::to_string(i));
  EXPECT_EQ(PiecesShown(m), 0);
  EXPECT_TRUE(ShowsUnfinished(m));

  m->Init(false);
  EXPECT_TRUE(AllOff(m));
}

TEST_F(StatueTest, FullnessShowsTheLowestPiecesAndOnlyAFullStatueShowsFinished) {
  struct Case {
    float Part;
    int Shown;
    bool Finished;
  } cases[] = {{0.0f, 0, false},  {0.01f, 0, false},  {0.02f, 1, false},
               {0.5f, 25, false}, {0.99f, 49, false}, {1.0f, 50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Part);
    StatueModel* m = MakeModel(nullptr, 50);
    m->Init(true);
    m->SetFullness(c.Part);
    EXPECT_EQ(PiecesShown(m), c.Shown);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(m->Chunks()[static_cast<std::size_t>(i)]->ActiveSelf(), i < c.Shown);
    EXPECT_EQ(ShowsFinished(m), c.Finished);
    EXPECT_EQ(ShowsUnfinished(m), !c.Finished);
    Scene::Destroy(m->Object());
  }
}

TEST_F(StatueTest, EveryInitDrawsAPoseShowsItEmptyAndSwitchesTheOthersOff) {
  Statue* s = MakeStatue(3, 10);
  std::vector<int> drawn(3, 0);
  for (int k = 0; k < 60; ++k) {
    s->Init(k % 4);
    ASSERT_GE(s->PoseVariant(), 0);
    ASSERT_LT(s->PoseVariant(), 3);
    ++drawn[static_cast<std::size_t>(s->PoseVariant())];
    for (int p = 0; p < 3; ++p) {
      const StatueModel* m = s->SmartModels()[static_cast<std::size_t>(p)];
      if (p == s->PoseVariant())
        EXPECT_TRUE(ShowsUnfinished(m) && PiecesShown(m) == 0);
      else
        EXPECT_TRUE(AllOff(m));
    }
  }
  // 60 draws over three poses average 20 each, so the bound is loose but still fails if a pose is
  // never drawn.
  for (int p = 0; p < 3; ++p) EXPECT_GT(drawn[static_cast<std::size_t>(p)], 5) << p;

  // With one pose the draw has a single valid result, index 0.
  Statue* single = MakeStatue(1, 10);
  for (int k = 0; k < 10; ++k) {
    single->Init(1);
    EXPECT_EQ(single->PoseVariant(), 0);
  }
}

TEST_F(StatueTest, DeliveriesRebuildThePoseInUseAndCompletionShowsItFinished) {
  Statue* s = MakeStatue(2, 10);
  s->Init(1);
  Frame();
  StatueModel* m = s->Model();
  // 37 of 100 over 10 pieces is 3.7, so 3 are shown.
  s->ChunkCollected(37);
  EXPECT_EQ(PiecesShown(m), 3);
  EXPECT_TRUE(ShowsUnfinished(m));
  // 63 chunks were missing, so this load completes the statue. The pieces are switched on to the
  // last one even though the finished model now stands in their place.
  s->ChunkCollected(500);
  EXPECT_EQ(PiecesShown(m), 10);
  EXPECT_TRUE(ShowsFinished(m));
}

TEST_F(StatueTest, InPlayTheTypesMaterialGoesToTheHandledSlotAndItsColourToTheOutline) {
  Statue* s = MakeStatue(2, 4);
  s->Init(2);
  for (const RendererHandler& h : s->RendererHandlers())
    for (Renderer* r : h.Rends) {
      EXPECT_EQ(r->GetMaterial(0), Material::Find("Plain"));
      EXPECT_EQ(r->GetMaterial(1), Material::Find("StatueType2"));
    }
  // The outline takes the type's colour but its own alpha, so it needs a material of its own.
  // Writing the colour into Plain would also change slot 0 of the models, which shares it.
  const Renderer* outline = s->HologramRenderers()[0];
  EXPECT_EQ(outline->GetMaterial(0)->Colour, glm::vec4(0.0f, 0.0f, 1.0f, Statue::HologramAlpha));
  EXPECT_EQ(Material::Find("Plain")->Colour, glm::vec4(0.5f)) << "the shared material is left alone";
}

TEST_F(StatueTest, WhileALevelIsEditedTypingChangesNeitherMaterialsNorOutline) {
  // Set before the statue is built, so neither building nor typing it happens in play.
  Application::SetPlaying(false);
  Statue* s = MakeStatue(2, 4);
  s->Init(3);
  EXPECT_EQ(s->Type(), 3);
  for (Renderer* r : s->RendererHandlers()[0].Rends) EXPECT_EQ(r->GetMaterial(1), Material::Find("Plain"));
  EXPECT_EQ(s->HologramRenderers()[0]->GetMaterial(0), Material::Find("Plain"));
  // The pose is still drawn and shown empty, so a stored level shows the outline.
  EXPECT_TRUE(ShowsUnfinished(s->Model()));
}

// Type 0 is the player's, so its completion wins the level, and types 1 and 3 stand for rivals
// whose completion loses it.
TEST_F(StatueTest, TheFirstStatueCompletedFinishesTheLevelWonOnlyByThePlayersOne) {
  for (int type : {0, 1, 3}) {
    SCOPED_TRACE(type);
    auto* master = Scene::CreateObject("Level Master")->AddComponent<LevelMaster>();
    Statue* s = MakeStatue(1, 8);
    s->Init(type);
    Frame();
    std::vector<std::string> order;
    // The level's handlers run when the statue is already complete and shown finished, so they can
    // rely on both.
    master->LevelCompleted.Subscribe([&](bool win) {
      order.push_back(win ? "won" : "lost");
      EXPECT_TRUE(s->Completed());
      EXPECT_TRUE(ShowsFinished(s->Model()));
    });
    s->CollectorCompleted.Subscribe([&] { order.push_back("completed"); });
    s->ChunkCollected(100);
    // The level ends from within the statue's completion, before the statue's own subscribers are
    // told.
    EXPECT_EQ(order, (std::vector<std::string>{type == 0 ? "won" : "lost", "completed"}));
    EXPECT_TRUE(master->Completed());
    // The next type needs a fresh level, as the first completion decides this one. The scene is
    // also gone before order goes out of scope, which the subscribed handlers refer to.
    Engine::Shutdown();
  }
}

TEST_F(StatueTest, ACopyOfAStatueWorksOnItsOwnPoses) {
  Statue* original = MakeStatue(2, 6);
  original->Init(0);
  auto* copy = Scene::Instantiate(*original->Object())->GetComponent<Statue>();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->SmartModels().size(), 2u);
  // Poses and camera pivot must be the copy's own children; with shared poses, completing the copy
  // would show the original finished too.
  EXPECT_EQ(copy->SmartModels()[0]->Object()->Parent(), copy->Object());
  EXPECT_EQ(copy->FinishCamPivot()->Object()->Parent(), copy->Object());
  copy->Init(1);
  Frame();
  copy->Complete();
  EXPECT_TRUE(ShowsFinished(copy->Model()));
  EXPECT_TRUE(ShowsUnfinished(original->Model()));
}

}  // namespace
}  // namespace qr::test

/*
 * Checks single chunks and their groups: the hidden, shown, taken and regrown states, materials by
 * type, the search for a field, copying from the template, and colliders switched by distance.
 * Most tests build a small field while editing, call Play to run the start steps, then drive a
 * chunk through Show, Destr and Respawn. A chunk's Activated state and its collider are checked
 * separately because a group can switch the collider by itself. Taken chunks are queued in their
 * generator's DeletedChunks.
 */
#include "platform/core/JsonArchive.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/Renderer.hpp"
#include "stone/StoneFixture.hpp"

namespace qr::test {
namespace {

class ChunkTest : public StoneTest {
 protected:
  // The chunk's object must have a Collider, as the result of GetComponent is used without a null
  // check.
  static bool Collides(Chunk* c) { return c->GetComponent<Collider>()->Enabled(); }
};

// A course of platform objects for chunks that have lost their field.
class FakeCourse : public PlatformCourse {
 public:
  // Platforms and Fields run in parallel: FieldOf finds a platform's index and uses it in Fields,
  // so add to both together. A platform not in the list gives null.
  std::vector<SceneObject*> Platforms;
  std::vector<StoneGenerator*> Fields;
  const std::vector<SceneObject*>& CoursePlatforms() const override { return Platforms; }
  StoneGenerator* FieldOf(const SceneObject* platform) const override {
    for (std::size_t i = 0; i < Platforms.size(); ++i)
      if (Platforms[i] == platform) return Fields[i];
    return nullptr;
  }
};

TEST_F(ChunkTest, StartsHiddenWithoutCollisionAndWalksThroughItsStates) {
  StoneGenerator* g = MakeField({0, 0, 0}, {1.0f, 3.0f, 1.0f}, 1.0f, 1);
  // The wave must be set before Play, since the chunk takes its StartPosition from where it then
  // stands. With no amplitude the height is the base less half the field's height: 1.0 - 1.5 =
  // -0.5.
  g->RefreshWave({0, 0}, 0.0f, 1.0f);
  Chunk* c = g->AllChunks()[0];
  const glm::vec3 stored = c->GetNode().Position();
  Play();
  EXPECT_FALSE(c->Activated());
  EXPECT_FALSE(Collides(c));
  EXPECT_EQ(c->StartPosition(), stored);

  // Moved off its place so that Show has to bring it back.
  c->GetNode().SetPosition(stored + glm::vec3(0, 3, 0));
  c->Show();
  EXPECT_TRUE(c->Activated());
  EXPECT_TRUE(Collides(c));
  EXPECT_EQ(c->GetNode().Position(), stored);

  c->Destr();
  EXPECT_FALSE(c->Activated());
  EXPECT_FALSE(Collides(c));
  ASSERT_EQ(g->DeletedChunks().size(), 1u);
  EXPECT_EQ(g->DeletedChunks()[0], c);

  c->Respawn();
  EXPECT_TRUE(c->Activated());
  EXPECT_TRUE(Collides(c));
  // No frame has run since Respawn, so the chunk is still at the bottom of its growth; only y
  // differs from the stored place.
  EXPECT_FLOAT_EQ(c->GetNode().Position().y, Chunk::RespawnHeight);
  EXPECT_FLOAT_EQ(c->GetNode().Position().x, stored.x);
  EXPECT_FLOAT_EQ(c->GetNode().Position().z, stored.z);
}

TEST_F(ChunkTest, GrowsBackOverTheDrawnFrameCountAndEndsExactlyAtItsStoredPlace) {
  StoneGenerator* g = MakeField({0, 0, 0}, {1.0f, 3.0f, 1.0f}, 1.0f, 1);
  g->RefreshWave({0, 0}, 0.0f, 1.3f);
  Chunk* c = g->AllChunks()[0];
  // A straight line replaces the template's curve so that the height at each step can be worked
  // out below.
  c->GrowingCurve() = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  Play();
  const glm::vec3 stored = c->StartPosition();

  // The frame count is the next draw of the shared generator.
  const Random::State before = Random::GetState();
  const int frames = Random::Range(Chunk::MinGrowFrames, Chunk::MaxGrowFrames);
  // Putting the state back makes Respawn draw the same number. This holds only while nothing
  // between here and Respawn draws from Random, which is why Play comes earlier.
  Random::SetState(before);

  c->Destr();
  c->Respawn();
  std::vector<float> heights{c->GetNode().Position().y};
  // heights[i] is the height after i frames. The 60 frames must cover the longest growth, or the
  // checks on the settled height would have nothing to look at.
  for (int i = 0; i < 60; ++i) {
    Frame();
    heights.push_back(c->GetNode().Position().y);
  }
  // Step 0 (t = 0) runs at once, so the first frame already shows step 1.
  const float y0 = Chunk::RespawnHeight;
  // With 20 frames, for example, heights[5] would be a quarter of the way from y0 to stored.y.
  for (int i = 0; i < frames; ++i)
    EXPECT_NEAR(heights[static_cast<std::size_t>(i)], y0 + (stored.y - y0) * (static_cast<float>(i) / frames), 1e-5f)
        << "step " << i;
  EXPECT_LT(heights[static_cast<std::size_t>(frames - 1)], stored.y);
  // Compared exactly, not within a tolerance: the end of the growth must leave no rounding error
  // in the height.
  for (std::size_t i = static_cast<std::size_t>(frames); i < heights.size(); ++i) EXPECT_EQ(heights[i], stored.y);
  EXPECT_EQ(c->GetNode().Position(), stored);
}

TEST_F(ChunkTest, TypeChoosesMaterialsClampedToTheFourTypes) {
  StoneGenerator* g = MakeField({0, 0, 0}, {1.0f, 3.0f, 1.0f}, 1.0f, 1);
  Chunk* c = g->AllChunks()[0];
  // Only the material lookup is clamped to 0..3; Type keeps the number it was given. Type 7 uses
  // the materials of 3 but still reads back as 7.
  struct Case {
    int Type, MaterialsOf;
  } cases[] = {{0, 0}, {2, 2}, {3, 3}, {7, 3}, {-1, 0}};
  for (const Case& k : cases) {
    c->SetType(k.Type);
    EXPECT_EQ(c->Type(), k.Type);
    Renderer* r = c->GetComponent<Renderer>();
    ASSERT_EQ(r->MaterialCount(), 2u);
    EXPECT_EQ(r->GetMaterial(0), Master->GetStoneSideMaterial(k.MaterialsOf)) << "type " << k.Type;
    EXPECT_EQ(r->GetMaterial(1), Master->GetStoneMaterial(k.MaterialsOf)) << "type " << k.Type;
  }
  EXPECT_EQ(Master->GetStoneMaterial(2)->Name, "Stone2");
}

// Destr does not check whether the chunk is already taken, so code that reads DeletedChunks must
// cope with the same chunk appearing more than once.
TEST_F(ChunkTest, TakenTwiceIsQueuedTwice) {
  StoneGenerator* g = MakeField({0, 0, 0}, {1.0f, 3.0f, 1.0f}, 1.0f, 1);
  Play();
  Chunk* c = g->AllChunks()[0];
  c->Show();
  c->Destr();
  c->Destr();
  EXPECT_EQ(g->DeletedChunks().size(), 2u);
}

TEST_F(ChunkTest, FindsTheFieldOfTheLastPlatformBeforeIt) {
  FakeCourse course;
  for (float z : {0.0f, 29.5f, 59.0f}) {
    SceneObject* p = Scene::CreateObject("Platform");
    p->GetNode().SetPosition({0, 0, z});
    course.Platforms.push_back(p);
    course.Fields.push_back(MakeField({0, 0, z + 8.5f}, {1.0f, 3.0f, 1.0f}, 1.0f, 1));
  }
  PlatformCourse::SetCurrent(&course);
  // A platform counts only when its z is strictly less than the chunk's: at 29.5 the chunk still
  // belongs to field 0, at 30 to field 1. Nothing bounds the last platform, so 80 gives field 2.
  struct Case {
    float Z;
    int Expected;  // -1: none
  } cases[] = {{-2.0f, -1}, {0.0f, -1}, {0.5f, 0}, {29.5f, 0}, {30.0f, 1}, {80.0f, 2}};
  for (const Case& k : cases) {
    SceneObject* o = Scene::Instantiate(*Templates::Get("Chunk"));
    o->GetNode().SetPosition({1.0f, -1.0f, k.Z});
    Chunk* c = o->GetComponent<Chunk>();
    c->FindGenerator();
    EXPECT_EQ(c->Generator, k.Expected < 0 ? nullptr : course.Fields[static_cast<std::size_t>(k.Expected)])
        << "z " << k.Z;
  }
}

// A chunk's three components are copied whole from a made one (a level copies tens of
// thousands): each copy has the template's stored fields and switches, and lists of its own.
TEST_F(ChunkTest, CopiesOfTheChunkTemplateAreItsOwnAndAsStored) {
  SceneObject* tmpl = Templates::Get("Chunk");
  // Writes a component's stored fields as JSON text, so two components can be compared without
  // naming their fields; a field added to Fields is covered too.
  auto stored = [](Component* c) {
    nlohmann::json j = nlohmann::json::object();
    JsonWriter w(j, nullptr);
    c->Fields(w);
    return j.dump();
  };
  SceneObject* a = Scene::Instantiate(*tmpl);
  SceneObject* b = Scene::Instantiate(*tmpl);
  for (SceneObject* copy : {a, b}) {
    ASSERT_EQ(copy->Components().size(), tmpl->Components().size());
    for (std::size_t i = 0; i < tmpl->Components().size(); ++i) {
      Component* mine = copy->Components()[i].get();
      Component* theirs = tmpl->Components()[i].get();
      EXPECT_STREQ(mine->TypeName(), theirs->TypeName());
      EXPECT_EQ(mine->Enabled(), theirs->Enabled());
      EXPECT_EQ(mine->Object(), copy);
      EXPECT_EQ(stored(mine), stored(theirs));
    }
  }
  auto* ra = a->GetComponent<MeshRenderer>();
  auto* rb = b->GetComponent<MeshRenderer>();
  ASSERT_EQ(ra->MaterialCount(), 2u);
  // Mesh and materials are shared between copies until one of them asks for its own instance.
  EXPECT_EQ(ra->GetMesh(), rb->GetMesh());
  EXPECT_EQ(ra->GetMaterial(1), rb->GetMaterial(1));
  // Changes to one copy stay in it.
  a->GetComponent<Chunk>()->SetType(3);
  a->GetComponent<Chunk>()->GrowingCurve().AddKey(2.0f, 5.0f);
  // MaterialInstance gives this renderer a material of its own; colouring the shared one would
  // change b as well.
  ra->MaterialInstance(0).Colour = {1, 0, 0, 1};
  a->GetComponent<BoxCollider>()->SetSize({1, 2, 3});
  EXPECT_EQ(b->GetComponent<Chunk>()->Type(), 0);
  EXPECT_EQ(b->GetComponent<Chunk>()->GrowingCurve(), tmpl->GetComponent<Chunk>()->GrowingCurve());
  // Shows that the added key really reached a's curve, without which the check on b's curve would
  // prove little.
  EXPECT_NE(a->GetComponent<Chunk>()->GrowingCurve(), tmpl->GetComponent<Chunk>()->GrowingCurve());
  EXPECT_NE(rb->GetMaterial(0)->Colour, ra->GetMaterial(0)->Colour);
  EXPECT_EQ(stored(rb), stored(tmpl->GetComponent<MeshRenderer>()));
  EXPECT_EQ(stored(b->GetComponent<BoxCollider>()), stored(tmpl->GetComponent<BoxCollider>()));
}

TEST_F(ChunkTest, AChunkWithoutAFieldCanStillBeTaken) {
  SceneObject* o = Scene::Instantiate(*Templates::Get("Chunk"));
  Chunk* c = o->GetComponent<Chunk>();
  Play();  // no course: the chunk finds no field
  // Stops here if a field was found, because the point is that Destr works with no queue to join.
  ASSERT_EQ(c->Generator, nullptr);
  c->Show();
  c->Destr();
  EXPECT_FALSE(c->Activated());
}

TEST_F(ChunkTest, GroupActivityIsStrictAtTheMarginAndIgnoresHeight) {
  SceneObject* tractor = Scene::CreateObject("Tractor");
  // One group covers the whole field, and at the origin its centre has x and z of 0, so adding
  // reach to it brings no rounding into the strict border cases.
  StoneGenerator* g = MakeField({0, 0, 0}, {2.0f, 3.0f, 2.0f}, 1.0f, 1, tractor);
  ChunkGroup* group = g->RealtimeGroups()[0];
  const float reach = ChunkGroup::NearMargin + 1.0f;  // half of the group's 2-unit footprint
  // Both x and z must be strictly within reach. The last case is inside on x but exactly at the
  // limit on z, so it is far; 50 units of height make no difference.
  struct Case {
    glm::vec3 Offset;
    bool Near;
  } cases[] = {
      {{0, 0, 0}, true},
      {{reach, 0, 0}, false},
      {{reach - 0.001f, 0, 0}, true},
      {{0, 0, -reach}, false},
      {{0, 0, -(reach - 0.001f)}, true},
      {{0, 50, 0}, true},
      {{reach - 0.001f, 0, reach}, false},
  };
  const glm::vec3 centre = group->GetNode().Position();
  for (const Case& k : cases) {
    tractor->GetNode().SetPosition(centre + k.Offset);
    group->CheckActivity();
    EXPECT_EQ(group->IsActivated(), k.Near) << k.Offset.x << ", " << k.Offset.y << ", " << k.Offset.z;
    for (Collider* c : group->Colliders()) ASSERT_EQ(c->Enabled(), k.Near);
  }
}

TEST_F(ChunkTest, ANearGroupGivesATakenChunkItsColliderBackWhileItStaysHidden) {
  SceneObject* tractor = Scene::CreateObject("Tractor");
  StoneGenerator* g = MakeField({0, 0, 0}, {1.0f, 3.0f, 1.0f}, 1.0f, 1, tractor);
  Play();
  Chunk* c = g->AllChunks()[0];
  c->Show();
  c->Destr();
  tractor->GetNode().SetPosition(g->RealtimeGroups()[0]->GetNode().Position());
  // Becoming near enables every collider in the group without asking whether its chunk is shown,
  // so an enabled collider does not mean a visible chunk.
  g->RealtimeGroups()[0]->CheckActivity();
  EXPECT_TRUE(Collides(c));
  EXPECT_FALSE(c->Activated());
}

TEST_F(ChunkTest, AGroupWithoutATrackedObjectIsFar) {
  StoneGenerator* g = MakeField({0, 0, 0}, {1.0f, 3.0f, 1.0f}, 1.0f, 1, nullptr);
  ChunkGroup* group = g->RealtimeGroups()[0];
  // Switched on first, so that ending up inactive must come from CheckActivity and not from the
  // initial state.
  group->SetActivity(true);
  group->CheckActivity();
  EXPECT_FALSE(group->IsActivated());
}

}  // namespace
}  // namespace qr::test

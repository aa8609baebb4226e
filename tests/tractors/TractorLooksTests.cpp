/*
 * Checks the two parts that set tractors apart by sight: the paint on their models, and the name
 * label with its cloud. Tractors are put together in code from plain scene objects, and Init(type)
 * picks the look. No frame is run, so the label tests call CustomUpdate themselves after moving
 * the camera or the tractor. Names come from the shared random generator, and several tests reseed
 * it to replay the same draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/epsilon.hpp>
#include <memory>
#include <string>

#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "tractors/TractorMaterialist.hpp"
#include "tractors/TractorNickname.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr::test {
namespace {

class TractorLooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) Paint[i] = AddMaterial("Paint" + std::to_string(i));
    Side = AddMaterial("Side");
    Top = AddMaterial("Top");
  }
  void TearDown() override {
    // The renderers hold plain pointers to materials owned by the store, so the scene has to go
    // before the store is emptied.
    Engine::Shutdown();
    AssetStore<Material>::Clear();
  }
  static Material* AddMaterial(const std::string& name) {
    AssetStore<Material>::Add(name, std::make_unique<Material>(name, glm::vec4(1.0f), true));
    // The store keeps ownership, and the pointer is good until TearDown clears it.
    return Material::Find(name);
  }
  MeshRenderer* Part(const char* name, Node* parent, std::vector<Material*> mats) {
    auto* r = Scene::CreateObject(name, parent)->AddComponent<MeshRenderer>();
    r->SetMesh("Box");
    r->SetMaterials(mats);
    return r;
  }
  Material* Paint[4] = {};
  Material* Side = nullptr;
  Material* Top = nullptr;
};

TEST_F(TractorLooksTest, EachTypePaintsOnlyTheNamedSlotOfEachPartOfThatTractor) {
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    SceneObject* tractor = Scene::CreateObject("Tractor");
    MeshRenderer* body = Part("Body", &tractor->GetNode(), {Side, Top});
    MeshRenderer* wheel = Part("Wheel", &tractor->GetNode(), {Side});
    // A second tractor of the same model keeps its own colours.
    MeshRenderer* other = Part("Other", nullptr, {Side, Top});
    auto* m = tractor->AddComponent<TractorMaterialist>();
    // The order of the list matters: the entry at index `type` is the one Init applies.
    for (Material* p : Paint) m->Materials().emplace_back(p->Name);
    // Pairs a renderer with the slot to paint. The body takes it in slot 1 and the wheel in slot
    // 0, so a slot number fixed for all parts would fail.
    m->RenderingObjects() = {{body, 1}, {wheel, 0}};
    m->Init(type);
    EXPECT_EQ(body->GetMaterial(0), Side);
    EXPECT_EQ(body->GetMaterial(1), Paint[type]);
    EXPECT_EQ(wheel->GetMaterial(0), Paint[type]);
    EXPECT_EQ(other->GetMaterial(1), Top);
    // Clears the tractors between types. The materials belong to the store and stay, so the next
    // round can use the same pointers.
    Engine::Shutdown();
  }
}

TEST_F(TractorLooksTest, TypeWithoutAPaintLeavesTheTractorAsItIs) {
  SceneObject* tractor = Scene::CreateObject("Tractor");
  MeshRenderer* body = Part("Body", &tractor->GetNode(), {Side, Top});
  auto* m = tractor->AddComponent<TractorMaterialist>();
  m->Materials().emplace_back(Paint[0]->Name);
  m->RenderingObjects() = {{body, 1}};
  // Only index 0 has a paint, so type 3 lies past the end of the list and the slot must keep its
  // material.
  m->Init(3);
  EXPECT_EQ(body->GetMaterial(1), Top);
}

class NicknameTest : public TractorLooksTest {
 protected:
  TractorNickname* MakeLabel(std::vector<std::string> names) {
    SceneObject* tractor = Scene::CreateObject("Tractor");
    SceneObject* label = Scene::CreateObject("Label", &tractor->GetNode());
    label->GetNode().SetLocalPosition({0, 2, 0});
    SceneObject* cloud = Scene::CreateObject("Cloud", &label->GetNode());
    SceneObject* text = Scene::CreateObject("Name", &label->GetNode());
    auto* nick = tractor->AddComponent<TractorNickname>();
    // The vector {0, 0, -1} is the side of the label that has to face the camera. The four colours
    // are picked by type.
    nick->SetUp(text->AddComponent<Text>(), cloud->AddComponent<Image>(), &label->GetNode(), {0, 0, -1},
                {{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}}, std::move(names));
    return nick;
  }
};

TEST_F(NicknameTest, PlayerReadsYouAndComputerTractorsDrawFromTheList) {
  Random::InitState(7);
  const std::vector<std::string> names = {"Rocky", "Dusty", "Gravel", "Boulder"};
  std::vector<std::string> drawn;
  for (int type = 0; type < 4; ++type) {
    TractorNickname* n = MakeLabel(names);
    n->Init(type);
    auto* text = n->Object()->GetComponentInChildren<Text>();
    auto* cloud = n->Object()->GetComponentInChildren<Image>();
    EXPECT_EQ(text->GetText(), n->Nick());
    EXPECT_EQ(cloud->Colour(), (std::vector<glm::vec4>{{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}})[type]);
    if (type == 0) {
      EXPECT_EQ(n->Nick(), "You");
    } else {
      EXPECT_NE(std::find(names.begin(), names.end(), n->Nick()), names.end()) << n->Nick();
      drawn.push_back(n->Nick());
    }
  }
  // The draws come from the shared generator: the same seed names the same tractors again
  // in a new level.
  Engine::Shutdown();
  Random::InitState(7);
  std::vector<std::string> again;
  // Starts at type 1, leaving the player out. The names can match the first round only if the
  // player's label took no draw from the generator.
  for (int type = 1; type < 4; ++type) {
    TractorNickname* n = MakeLabel(names);
    n->Init(type);
    again.push_back(n->Nick());
  }
  EXPECT_EQ(again, drawn);
  Engine::Shutdown();
  Random::InitState(3);
  for (int type = 1; type < 4; ++type) {
    // Three rivals share a list of one name, so once the names run out they are used again and no
    // label is left without one.
    TractorNickname* n = MakeLabel({"Only"});
    n->Init(type);
    EXPECT_EQ(n->Nick(), "Only");
  }
}

TEST_F(NicknameTest, RivalsOfOneLevelNeverShareANameWhileTheListHasEnough) {
  const std::vector<std::string> names = {"Rocky", "Dusty", "Gravel"};
  for (int seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Removes the rivals of the round before, whose names would otherwise still be taken.
    Engine::Shutdown();
    Random::InitState(seed);
    std::vector<std::string> seen;
    for (int type = 1; type < 4; ++type) {
      TractorNickname* n = MakeLabel(names);
      n->Init(type);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), n->Nick()), 0) << n->Nick();
      seen.push_back(n->Nick());
    }
    // One draw per rival as before: what the generator gives next is unchanged.
    Random::InitState(seed);
    // Plays the expected draws by hand: three rivals, each drawing from a list of three. The value
    // after them is what the real labels must leave next.
    for (int i = 0; i < 3; ++i) Random::Range(0, 3);
    const int expectedNext = Random::Range(0, 1000);
    Engine::Shutdown();
    // The same seed again, this time with real labels. Drawing anew on a clash would use up extra
    // values and change the number that follows.
    Random::InitState(seed);
    for (int type = 1; type < 4; ++type) MakeLabel(names)->Init(type);
    EXPECT_EQ(Random::Range(0, 1000), expectedNext);
  }
}

TEST_F(NicknameTest, ALabelByTheScreensEdgeSlidesInsideAndBackOverItsTractorLater) {
  Screen::SetSize(540, 960);
  SceneObject* camObject = Scene::CreateObject("Camera");
  camObject->AddComponent<Camera>();
  camObject->GetNode().SetPosition({0, 2, -10});  // looking along +z at the tractors
  TractorNickname* n = MakeLabel({"Rocky"});
  auto* cloud = n->Object()->GetComponentInChildren<Image>();
  // At the scale of 0.01 set below, 240 by 80 becomes 2.4 by 0.8 world units, so a label centred
  // at x 3 reaches to about 4.2.
  cloud->Rect().Size = {240, 80};
  Node& label = cloud->Object()->Parent()->GetNode();
  label.SetLocalScale(glm::vec3(0.01f));
  label.Object()->AddComponent<Canvas>()->WorldSpace = true;
  n->Init(1);
  Camera* cam = Camera::Main();
  for (float x : {-3.0f, 3.0f}) {
    SCOPED_TRACE(x);
    n->GetNode().SetPosition({x, 0, 0});  // the tractor by the side, its label partly off it
    n->CustomUpdate();
    glm::vec2 lo, hi;
    ASSERT_TRUE(cloud->Rect().DrawnScreenRect(*cam, lo, hi));
    // Half a pixel is allowed for rounding on either side of the 540 pixel width.
    EXPECT_GE(lo.x, -0.5f);
    EXPECT_LE(hi.x, 540.5f);
    // 54 and 486 lie a tenth of the width in from each side. A label that jumped to the middle of
    // the screen would pass the two checks above but not this one.
    EXPECT_TRUE(lo.x < 54.0f || hi.x > 486.0f) << "still by the edge: " << lo.x << " .. " << hi.x;
  }
  n->GetNode().SetPosition({0, 0, 0});
  n->CustomUpdate();
  // An exact match with the position given in MakeLabel: the slide starts from the label's resting
  // place each time and does not add up over updates.
  EXPECT_EQ(label.LocalPosition(), glm::vec3(0, 2, 0));
  // A tractor out of view keeps its label over it.
  n->GetNode().SetPosition({-8, 0, 0});
  n->CustomUpdate();
  EXPECT_EQ(label.LocalPosition(), glm::vec3(0, 2, 0));
}

TEST_F(NicknameTest, LabelFacesTheCameraFromEverySideInTheSameFrame) {
  SceneObject* camObject = Scene::CreateObject("Camera");
  camObject->AddComponent<Camera>();
  TractorNickname* n = MakeLabel({"Rocky"});
  n->Init(1);
  Node& label = n->Object()->GetComponentInChildren<Text>()->Object()->Parent()->GetNode();
  // Two cameras stand straight above and straight below the label. There the view direction is
  // parallel to the up axis, and a rotation built from the two needs another axis to be defined.
  const glm::vec3 sides[] = {{0, 8, -6}, {5, 2, 0}, {-5, 2, 0}, {0, 2, 7}, {0, 30, 0}, {0, -10, 0}, {3, 1, -3}};
  for (const glm::vec3& at : sides) {
    camObject->GetNode().SetPosition(at);
    n->CustomUpdate();
    // The label's front is its local -z, as handed to SetUp.
    const glm::vec3 face = label.Rotation() * glm::vec3(0, 0, -1);
    // Measured from the label and not from the tractor: with the label at height 2, a camera at
    // (0, 8, -6) lies along (0, 6, -6), which is 45 degrees upwards.
    const glm::vec3 toCamera = glm::normalize(at - label.Position());
    EXPECT_TRUE(glm::all(glm::epsilonEqual(face, toCamera, 1e-4f)))
        << "camera at " << at.x << "," << at.y << "," << at.z << ": face " << face.x << "," << face.y << "," << face.z;
  }
}

}  // namespace
}  // namespace qr::test

/*
 * Checks how named materials are read from files and how mesh renderers hold them. The first
 * fixture points the content folder at test data and captures the log, then asks Material::Find
 * and Material::LoadFile for good and bad input. The second puts materials straight into the store
 * and follows them through a renderer's slots. Comparing addresses tells the two kinds of slot
 * apart: the store's own pointer means shared, another pointer means a copy.
 */
#include "platform/core/Application.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/Log.hpp"
#include "RenderFixture.hpp"

namespace qr::test {
namespace {

class MaterialTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    _dir = Application::ContentDir();
    Application::SetContentDir(std::string(QR_TEST_FIXTURES) + "/content");
    Log::Capture(&_log);
  }
  void TearDown() override {
    // Log::Capture was given the address of _log, which dies with the fixture, so the capture has
    // to end here.
    Log::Capture(nullptr);
    Application::SetContentDir(_dir);
    RenderTest::TearDown();
  }
  std::string _dir;
  std::vector<std::string> _log;
};

TEST_F(MaterialTest, NamedMaterialLoadsOnceFromTheContentFolder) {
  Material* m = Material::Find("Stone0");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Colour, glm::vec4(0.5f, 0.4f, 0.3f, 1.0f));
  EXPECT_TRUE(m->Lit);
  EXPECT_FALSE(m->Transparent);
  EXPECT_TRUE(m->IsShared());
  EXPECT_EQ(Material::Find("Stone0"), m);
  Material* g = Material::Find("Glass");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Colour.a, 1.0f) << "three numbers leave alpha at 1";
  EXPECT_TRUE(g->Transparent);
  EXPECT_FALSE(g->Lit);
}

TEST_F(MaterialTest, BadOrMissingMaterialsAreNullWithAWarning) {
  // The name with "../" leads back to the folder that holds Stone0, so it must be refused as a
  // name although such a path could be opened.
  for (const char* name : {"BadColour", "NotAnObject", "Missing", "../materials/Stone0", ""}) {
    // Emptied per name, or the warning for an earlier name would satisfy the check for this one.
    _log.clear();
    EXPECT_EQ(Material::Find(name), nullptr) << name;
    EXPECT_FALSE(_log.empty()) << name;
  }
}

TEST_F(MaterialTest, LoadFileNamesTheFileAndThePlace) {
  try {
    Material::LoadFile(std::string(QR_TEST_FIXTURES) + "/content/materials/BadColour.json", "BadColour");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("BadColour.json"), std::string::npos);
    EXPECT_EQ(e.Place, "colour");
  }
}

class RendererMaterialTest : public RenderTest {};

TEST_F(RendererMaterialTest, SharedMaterialStaysSharedAndOtherMaterialsAreCopied) {
  Material* shared = AddMaterial("Red", {1, 0, 0, 1});
  MeshRenderer* r = MakeBox("Box", {}, shared);
  EXPECT_EQ(r->GetMaterial(0), shared);
  // A nameless material on the stack, outside the store: the renderer has to copy it, and turning
  // it blue afterwards must leave slot 1 green.
  Material loose("", {0, 1, 0, 1});
  r->SetMaterial(1, &loose);
  loose.Colour = {0, 0, 1, 1};
  ASSERT_NE(r->GetMaterial(1), &loose);
  EXPECT_EQ(r->GetMaterial(1)->Colour, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(r->MaterialCount(), 2u);
}

TEST_F(RendererMaterialTest, EditingTheListChangesOnlyThatSlotOfThatRenderer) {
  Material* side = AddMaterial("Side", {1, 0, 0, 1});
  Material* top = AddMaterial("Top", {0, 1, 0, 1});
  Material* paint = AddMaterial("Paint", {0, 0, 1, 1});
  MeshRenderer* a = MakeBox("A", {}, side);
  a->SetMaterial(1, top);
  MeshRenderer* b = MakeBox("B", {}, side);
  b->SetMaterial(1, top);
  // This list is a separate vector, so the edit to list[1] reaches the renderer through
  // SetMaterials.
  std::vector<Material*> list = a->Materials();
  list[1] = paint;
  a->SetMaterials(list);
  EXPECT_EQ(a->GetMaterial(0), side);
  EXPECT_EQ(a->GetMaterial(1), paint);
  EXPECT_EQ(b->GetMaterial(1), top);
}

TEST_F(RendererMaterialTest, OwnCopyChangesColourWithoutTouchingTheSharedMaterial) {
  Material* shared = AddMaterial("Hologram", {1, 1, 1, 1});
  MeshRenderer* a = MakeBox("A", {}, shared);
  MeshRenderer* b = MakeBox("B", {}, shared);
  a->MaterialInstance(0).Colour = {0.2f, 0.4f, 0.6f, 0.3f};
  EXPECT_EQ(a->GetMaterial(0)->Colour, glm::vec4(0.2f, 0.4f, 0.6f, 0.3f));
  EXPECT_EQ(b->GetMaterial(0), shared);
  EXPECT_EQ(shared->Colour, glm::vec4(1.0f));
  // Putting a shared material back drops the copy.
  a->SetMaterial(0, shared);
  EXPECT_EQ(a->GetMaterial(0), shared);
}

TEST_F(RendererMaterialTest, CopiedObjectKeepsItsMaterialNames) {
  Material* side = AddMaterial("Side", {1, 0, 0, 1});
  MeshRenderer* a = MakeBox("A", {}, side);
  // A mesh other than the one MakeBox sets, so the copy must have taken it from its source.
  a->SetMesh("SplitBox");
  SceneObject* copy = Scene::Instantiate(*a->Object());
  auto* r = copy->GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetMaterial(0), side);
  EXPECT_EQ(r->GetMesh(), Mesh::Find("SplitBox"));
}

}  // namespace
}  // namespace qr::test

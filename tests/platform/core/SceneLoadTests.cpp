// Scene loads by file: what a broken file leaves behind, the order of clearing and building,
// and the parse kept for the next load of the same file.
#include <unistd.h>

#include <filesystem>

#include "CoreFixture.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/SceneDocuments.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Templates.hpp"

namespace qr::test {
namespace {

using ::testing::HasSubstr;

// Counts the scene's objects when it is made, that is while its file is being built.
class Witness : public Component {
  QR_COMPONENT(Witness)
 public:
  Witness() { SeenObjects = Scene::ObjectCount(); }
  static inline std::size_t SeenObjects = 0;
};

class SceneLoads : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ComponentRegistry::Register<Witness>();
    SceneDocuments::Clear();
    _dir = std::filesystem::temp_directory_path() / ("qr-scene-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(_dir);
  }
  void TearDown() override {
    CoreTest::TearDown();
    SceneDocuments::Clear();
    SceneManager::ExpectedNext = nullptr;
    std::filesystem::remove_all(_dir);
  }
  // The load must fail with a message naming the file and the fault.
  static void ExpectRefused(const std::string& path, const char* message) {
    try {
      SceneManager::LoadSceneFileNow(path, 2);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path));
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
  std::string File(const std::string& name, const std::string& text) {
    std::string path = (_dir / name).string();
    EXPECT_TRUE(FileSystem::WriteTextAtomic(path, text));
    return path;
  }
  // The current scene: three objects.
  void LoadOldScene() {
    SceneManager::LoadSceneFileNow(
        File("old.json", R"({"objects":[{"id":1,"name":"old","children":[{"id":2},{"id":3}]}]})"), 1);
    ASSERT_EQ(Scene::ObjectCount(), 3u);
  }
  std::filesystem::path _dir;
};

TEST_F(SceneLoads, FileBrokenBeforeAnythingIsMadeKeepsTheCurrentScene) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"not JSON", R"({"objects":[{"id":1,)", "not valid JSON"},
      {"no object list", R"({"things":[]})", "/objects"},
      {"unknown class deep down",
       R"({"objects":[{"id":1,"children":[{"id":2,"components":[{"id":3,"type":"Nope"}]}]}]})",
       "/objects/0/children/0/components/0/type: unknown component class \"Nope\""},
      {"missing template", R"({"objects":[{"id":1,"template":"NoSuchThing"}]})", "/objects/0/template"},
      {"missing batch template", R"({"objects":[{"batch":"NoSuchThing","count":2}]})", "/objects/0/batch"},
      // The first fault in the file's order is the one named, whatever its kind.
      {"missing template before a fault of shape", R"({"objects":[{"id":1,"template":"NoSuchThing"},{"id":2,"components":7}]})",
       "/objects/0/template: template \"NoSuchThing\" cannot be used"},
      {"fault of shape before a missing template", R"({"objects":[{"id":1,"components":7},{"id":2,"template":"NoSuchThing"}]})",
       "/objects/0/components: expected a list"},
      {"unknown class before a missing template",
       R"({"objects":[{"id":1,"components":[{"id":2,"type":"Nope"}]},{"id":3,"template":"NoSuchThing"}]})",
       "/objects/0/components/0/type: unknown component class \"Nope\""},
      {"missing template before an unknown class",
       R"({"objects":[{"id":1,"children":[{"id":2,"template":"NoSuchThing"}]},{"id":3,"components":[{"id":4,"type":"Nope"}]}]})",
       "/objects/0/children/0/template"},
      {"an object's classes before its children's templates",
       R"({"objects":[{"id":1,"children":[{"id":2,"template":"NoSuchThing"}],"components":[{"id":3,"type":"Nope"}]}]})",
       "/objects/0/components/0/type: unknown component class \"Nope\""},
      {"a class known, then unknown further on",
       R"({"objects":[{"id":1,"components":[{"id":2,"type":"Witness"}]},{"id":3,"components":[{"id":4,"type":"Witness"},{"id":5,"type":"Nope"}]}]})",
       "/objects/1/components/1/type: unknown component class \"Nope\""},
      {"a template name that is no text", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Nope"}]},{"id":3,"batch":4}]})",
       "/objects/0/components/0/type: unknown component class \"Nope\""},
      // Found by the build plan: an entry's own values.
      {"a property of the wrong kind", R"({"objects":[{"id":1,"name":"new"},{"id":2,"pos":[0,"up",0]}]})",
       "/objects/1/pos: expected a list of 3 numbers"},
      {"switched on by a number", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Witness","enabled":1}]}]})",
       "/objects/0/components/0/enabled: expected true or false"},
      {"a broken batch count", R"({"objects":[{"id":1,"name":"new","children":[{"batch":"Lone","count":"many"}]}]})",
       "/objects/0/children/0/count: expected the number of copies"},
      // Found while building, ahead of what the plan found.
      {"an id used twice before a property of the wrong kind", R"({"objects":[{"id":1},{"id":1,"name":5}]})",
       "/objects/1: id 1 is used twice"},
  };
  // Read at the load, or read ahead (where the worker walks the file and the load looks up the
  // names it found): the same message.
  for (const bool ahead : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (ahead ? ", read ahead" : ""));
      LoadOldScene();
      Templates::Add("Lone", Scene::CreateDetached("Lone"));
      const std::string path = File("new.json", c.text);
      if (ahead) {
        SceneDocuments::ReadAhead(path);
        SceneDocuments::FinishReadAhead();
      }
      ExpectRefused(path, c.message);
      EXPECT_NE(Scene::Find("old"), nullptr);
      EXPECT_EQ(Scene::ObjectCount(), 3u);
      EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
      Engine::Shutdown();
      SceneDocuments::Clear();
    }
  }
}

TEST_F(SceneLoads, OldSceneIsGoneBeforeTheNewOneIsBuilt) {
  LoadOldScene();
  Witness::SeenObjects = 99;
  SceneManager::LoadSceneFileNow(
      File("new.json", R"({"objects":[{"id":1,"name":"new","components":[{"id":2,"type":"Witness"}]}]})"), 2);
  EXPECT_EQ(Witness::SeenObjects, 0u);
  EXPECT_EQ(Scene::Find("old"), nullptr);
  EXPECT_NE(Scene::Find("new"), nullptr);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 2);
}

// Found only while building, after the old scene went: nothing of either scene is left.
TEST_F(SceneLoads, FileBrokenWhileBuildingLeavesAnEmptyScene) {
  LoadOldScene();
  const std::string path = File(
      "new.json",
      R"({"objects":[{"id":1,"name":"new"},{"id":2,"components":[{"id":3,"type":"Recorder","fields":{"Friend":9}}]}]})");
  EXPECT_THROW(SceneManager::LoadSceneFileNow(path, 2), FileError);
  EXPECT_EQ(Scene::ObjectCount(), 0u);
  EXPECT_EQ(Scene::Find("new"), nullptr);
}

TEST_F(SceneLoads, SameFileLoadedAgainReusesItsParseUntilItsTextChanges) {
  const std::string path = File("level.json", R"({"objects":[{"id":1,"name":"first"}]})");
  SceneManager::LoadSceneFileNow(path, 1);
  std::shared_ptr<const CompactJson> parsed = SceneDocuments::Get(path);
  SceneManager::LoadSceneFileNow(path, 1);
  EXPECT_EQ(SceneDocuments::Get(path), parsed);
  EXPECT_NE(Scene::Find("first"), nullptr);
  EXPECT_EQ(Scene::ObjectCount(), 1u);

  File("level.json", R"({"objects":[{"id":1,"name":"second"}]})");
  SceneManager::LoadSceneFileNow(path, 1);
  EXPECT_EQ(Scene::Find("first"), nullptr);
  EXPECT_NE(Scene::Find("second"), nullptr);
  // Gone bad since: refused, not answered from the earlier parse.
  File("level.json", "{");
  EXPECT_THROW(SceneManager::LoadSceneFileNow(path, 1), FileError);
  EXPECT_NE(Scene::Find("second"), nullptr);
}

// Only the last file loaded is kept: a level file takes megabytes once parsed.
TEST_F(SceneLoads, OnlyTheLastFileLoadedKeepsItsParse) {
  std::vector<std::string> paths;
  std::vector<std::shared_ptr<const CompactJson>> parsed;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(File("level" + std::to_string(i) + ".json", R"({"objects":[{"id":1}]})"));
    SceneManager::LoadSceneFileNow(paths.back(), i + 1);
    parsed.push_back(SceneDocuments::Get(paths.back()));
  }
  EXPECT_EQ(SceneDocuments::Count(), 1u);
  EXPECT_EQ(SceneDocuments::Get(paths[3]), parsed[3]);
  EXPECT_NE(SceneDocuments::Get(paths[2]), parsed[2]) << "the one before was let go";
  EXPECT_EQ(SceneDocuments::Count(), 1u);
}

// A level with what ids and order show: children, components, references both ways.
constexpr const char* RichLevel = R"({"objects":[
  {"id":1,"name":"a","components":[{"id":2,"type":"Recorder","fields":{"Label":"ra","Friend":5,"Target":4}}],
   "children":[{"id":3,"name":"a1"},{"id":4,"name":"a2"}]},
  {"id":6,"name":"b","components":[{"id":5,"type":"Recorder","fields":{"Label":"rb","Friend":2,"Others":[2,5]}},
                                   {"id":7,"type":"Idle","fields":{"Value":3,"Offset":[1,2,3]}}]}]})";

// Each scene's objects as a file would hold them: names, order, ids and references.
std::string Written() { return SceneFile::ToJson(Scene::Roots()).dump(); }

// A block of a field as levels hold them by the thousand: copied whole, with a list of its own
// and a reference its batch's columns give.
class Block : public Component {
  QR_COMPONENT(Block)
 public:
  static constexpr bool CopiedWhole = true;
  int Type = 0;
  Recorder* Field = nullptr;
  std::vector<int> Sizes;
  void Fields(FieldVisitor& v) override {
    v.Field("Type", Type);
    v.Field("Field", Field);
    v.Field("Sizes", Sizes);
  }
};

// Batches of copies of a few kinds: the same level each time it is loaded, whatever play did to
// the copies of the load before; a bad value after kinds were seen is still met where it is.
TEST_F(SceneLoads, ALevelOfBatchCopiesBuildsTheSameEachTime) {
  ComponentRegistry::Register<Block>();
  SceneObject* tmpl = Scene::CreateDetached("B");
  static_cast<Block*>(tmpl->AttachLoaded(ComponentRegistry::Make("Block")))->Sizes = {1, 2};
  SceneObject* half = Scene::CreateDetached("half");
  half->GetNode().SetParent(&tmpl->GetNode(), false);
  half->AttachLoaded(ComponentRegistry::Make("Recorder"));
  Templates::Add("B", tmpl);
  auto level = [](const char* types) {
    return std::string(R"({"objects":[{"id":1,"name":"f","components":[{"id":2,"type":"Recorder","fields":{"Label":"field"}}]},
      {"id":3,"name":"group","children":[{"id":4,"batch":"B","count":8,"set":{"1":{"Type":)") + types +
           R"(,"Field":{"all":2}}}},{"id":40,"batch":"B","count":3,"set":{"1":{"Type":[3,0,3],"Field":{"all":2}}}}]}]})";
  };
  const std::string path = File("blocks.json", level("[0,3,0,3,3,0,0,3]"));
  SceneManager::LoadSceneFileNow(path, 1);
  const std::string first = Written();
  Recorder* field = Scene::Find("f")->GetComponent<Recorder>();
  std::vector<Block*> blocks = Scene::Find("group")->GetComponentsInChildren<Block>();
  ASSERT_EQ(blocks.size(), 11u);
  const int types[] = {0, 3, 0, 3, 3, 0, 0, 3, 3, 0, 3};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i]->Type, types[i]) << i;
    EXPECT_EQ(blocks[i]->Field, field) << i;
    EXPECT_EQ(blocks[i]->Sizes, (std::vector<int>{1, 2})) << i;
  }
  // Play changes the copies; the next load of the level does not see it.
  for (Block* b : blocks) {
    b->Sizes.push_back(9);
    b->Type = 1;
  }
  SceneManager::LoadSceneFileNow(path, 1);
  EXPECT_EQ(Written(), first);
  EXPECT_EQ(static_cast<Block*>(tmpl->Components()[0].get())->Sizes, (std::vector<int>{1, 2}));

  ExpectRefused(File("bad.json", level(R"([0,3,0,3,3,0,"x",3])")), "/objects/1/children/0/set/1/Type: expected a whole number");
  EXPECT_EQ(Scene::ObjectCount(), 0u);
}

TEST_F(SceneLoads, TheNextLevelIsReadAheadAndBuildsAsIfReadAtItsLoad) {
  const std::string first = File("first.json", R"({"objects":[{"id":1,"name":"first"}]})");
  const std::string next = File("next.json", RichLevel);
  SceneManager::SetBuildList({first, first, next});
  SceneManager::LoadSceneFileNow(next, -1);
  const std::string direct = Written();
  SceneDocuments::Clear();

  SceneManager::LoadSceneNow(1);
  EXPECT_EQ(SceneDocuments::ReadingAhead(), next);
  SceneManager::LoadSceneNow(1);  // played again: the next level stays read ahead
  EXPECT_EQ(SceneDocuments::ReadingAhead(), next);
  SceneManager::LoadSceneNow(2);
  EXPECT_EQ(SceneDocuments::ReadingAhead(), "") << "the last level has none after it";
  EXPECT_EQ(Written(), direct);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 2);
}

// Where the game plays levels out of build order it says which comes next; a scene played
// again is kept and needs no read ahead.
TEST_F(SceneLoads, TheSceneTheGameExpectsNextIsReadAhead) {
  const std::string a = File("a.json", R"({"objects":[{"id":1,"name":"a"}]})");
  const std::string b = File("b.json", R"({"objects":[{"id":1,"name":"b"}]})");
  const std::string c = File("c.json", R"({"objects":[{"id":1,"name":"c"}]})");
  SceneManager::SetBuildList({a, b, c});
  int expected = 0;
  SceneManager::ExpectedNext = [&](int) { return expected; };
  struct Case {
    int load, expected;
    std::string ahead;
  };
  for (const Case& k : {Case{2, 1, b}, Case{1, 0, a}, Case{0, 0, ""}, Case{1, -1, ""}, Case{1, 3, ""}}) {
    SceneDocuments::Clear();
    expected = k.expected;
    SceneManager::LoadSceneNow(k.load);
    EXPECT_EQ(SceneDocuments::ReadingAhead(), k.ahead) << "scene " << k.load << ", expected next " << k.expected;
  }
}

// A read ahead counts only for the text its load finds, and its errors are the load's.
TEST_F(SceneLoads, WhatAFileReadAheadTurnsOutToBeIsDecidedAtItsLoad) {
  struct Case {
    const char* what;
    const char* ahead;  // text when read ahead
    const char* atLoad;   // text when loaded (nullptr: the same)
    const char* message;  // nullptr: loads, named "new"
  };
  const Case cases[] = {
      {"unchanged", R"({"objects":[{"id":1,"name":"new"}]})", nullptr, nullptr},
      {"changed since", R"({"objects":[{"id":1,"name":"stale"}]})", R"({"objects":[{"id":1,"name":"new"}]})", nullptr},
      {"broken when read ahead, mended since", "{", R"({"objects":[{"id":1,"name":"new"}]})", nullptr},
      {"broken", R"({"objects":[{"id":1,)", nullptr, "not valid JSON"},
      {"broken since", R"({"objects":[{"id":1,"name":"new"}]})", "{", "not valid JSON"},
      {"unknown class", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Nope"}]}]})", nullptr,
       "/objects/0/components/0/type: unknown component class \"Nope\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadOldScene();
    const std::string path = File("new.json", c.ahead);
    SceneDocuments::ReadAhead(path);
    SceneDocuments::FinishReadAhead();
    if (c.atLoad) File("new.json", c.atLoad);
    if (c.message) {
      ExpectRefused(path, c.message);
      EXPECT_NE(Scene::Find("old"), nullptr);
      EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
    } else {
      SceneManager::LoadSceneFileNow(path, 2);
      EXPECT_NE(Scene::Find("new"), nullptr);
      EXPECT_EQ(Scene::ObjectCount(), 1u);
    }
    Engine::Shutdown();
    SceneDocuments::Clear();
  }
}

}  // namespace
}  // namespace qr::test

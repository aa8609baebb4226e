#include "ProgressionFixture.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

class SaveMasterTest : public ProgressionTest {
 protected:
  void TearDown() override {
    SaveMaster::GameBeginToLoad.Clear();
    SaveMaster::GameLoaded.Clear();
    SaveMaster::GameBeginToSave.Clear();
    SaveMaster::GameSaved.Clear();
    ProgressionTest::TearDown();
  }
  void RecordEvents() {
    std::vector<std::string>* calls = &_calls;
    SaveMaster::GameBeginToLoad.Subscribe([calls] { calls->push_back("BeginToLoad"); });
    SaveMaster::GameLoaded.Subscribe([calls] { calls->push_back("Loaded:" + std::to_string(SaveMaster::SaveFile().CurrentLevel)); });
    SaveMaster::GameBeginToSave.Subscribe([calls] { calls->push_back("BeginToSave"); });
    SaveMaster::GameSaved.Subscribe([calls] { calls->push_back("Saved"); });
  }
  std::vector<std::string> _calls;
};

TEST_F(SaveMasterTest, WritesTheCompactRecordByteForByteAndReadsItBack) {
  RecordEvents();
  SaveMaster::SaveFile().CurrentLevel = 3;
  SaveMaster::SaveData();
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":3}"));
  EXPECT_EQ(SaveMaster::Path(), SavePath());

  SaveMaster::SaveFile().CurrentLevel = 0;
  SaveMaster::LoadData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 3);
  EXPECT_THAT(_calls, ElementsAre("BeginToSave", "Saved", "BeginToLoad", "Loaded:3"));
}

TEST_F(SaveMasterTest, PathIsComputedAfterTheBeginEvents) {
  // A module acting around saving may move the data folder; the file follows it.
  const std::string other = (_dir / "moved").string();
  SaveMaster::GameBeginToSave.Subscribe([other] { FileSystem::SetPersistentDataPath(other); });
  SaveMaster::SaveFile().CurrentLevel = 2;
  SaveMaster::SaveData();
  EXPECT_EQ(FileSystem::ReadText(other + "/Save.json"), std::optional<std::string>("{\"CurrentLevel\":2}"));
  EXPECT_FALSE(ReadSave());
}

TEST_F(SaveMasterTest, NoFileGivesANewRecordAndWritesNothing) {
  SaveMaster::SaveFile().CurrentLevel = 9;  // left from an earlier load
  SaveMaster::LoadData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 0);
  EXPECT_FALSE(FileSystem::Exists(SavePath()));
}

TEST_F(SaveMasterTest, UsableFilesLoadWithoutWarning) {
  struct Case {
    const char* text;
    int level;
  };
  const Case cases[] = {
      {"{\"CurrentLevel\":7}", 7},
      {"{}", 0},  // no member: the new record's 0
      {"{ \"CurrentLevel\" : 12 ,\n \"Other\": true }\n", 12},
      {"\xEF\xBB\xBF{\"CurrentLevel\":4}", 4},  // a byte-order mark written by an editor
  };
  for (const Case& c : cases) {
    WriteSave(c.text);
    SaveMaster::LoadData();
    EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, c.level) << c.text;
    EXPECT_EQ(ReadSave(), std::optional<std::string>(c.text));
  }
  EXPECT_THAT(TakeWarnings(), SizeIs(0));
}

TEST_F(SaveMasterTest, BrokenFileIsKeptAsideWithAWarningAndPlayGoesOnFromANewRecord) {
  const char* broken[] = {
      "",                             // empty
      "{\"CurrentLevel\":",           // cut short
      "garbage",                      // not JSON
      "[1]",                          // not an object
      "{\"CurrentLevel\":\"3\"}",     // not a number
      "{\"CurrentLevel\":2.5}",       // not whole
      "{\"CurrentLevel\":-1}",        // negative
      "{\"CurrentLevel\":99999999999}",  // out of range
  };
  for (const char* text : broken) {
    std::filesystem::remove(SavePath() + ".broken");
    WriteSave(text);
    SaveMaster::SaveFile().CurrentLevel = 5;
    SaveMaster::LoadData();
    EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 0) << text;
    EXPECT_FALSE(FileSystem::Exists(SavePath())) << text;
    EXPECT_EQ(FileSystem::ReadText(SavePath() + ".broken"), std::optional<std::string>(text));
    auto warnings = TakeWarnings();
    ASSERT_THAT(warnings, SizeIs(1)) << text;
    EXPECT_THAT(warnings[0], HasSubstr(SavePath()));
    EXPECT_THAT(warnings[0], HasSubstr(SavePath() + ".broken"));
  }
}

TEST_F(SaveMasterTest, LaterBrokenFilesDoNotOverwriteEarlierCopies) {
  for (const char* text : {"first", "second", "third"}) {
    WriteSave(text);
    SaveMaster::LoadData();
  }
  EXPECT_EQ(FileSystem::ReadText(SavePath() + ".broken"), std::optional<std::string>("first"));
  EXPECT_EQ(FileSystem::ReadText(SavePath() + ".broken.2"), std::optional<std::string>("second"));
  EXPECT_EQ(FileSystem::ReadText(SavePath() + ".broken.3"), std::optional<std::string>("third"));
}

TEST_F(SaveMasterTest, CrashBeforeTheRenameLeavesTheOldFile) {
  RecordEvents();
  WriteSave("{\"CurrentLevel\":2}");
  SaveMaster::SaveFile().CurrentLevel = 5;
  FileSystem::SimulateCrashBeforeRename = true;
  SaveMaster::SaveData();
  FileSystem::SimulateCrashBeforeRename = false;

  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":2}"));
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
  // The next launch reads the old progress, despite the temporary file left beside it.
  SaveMaster::LoadData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 2);
  SaveMaster::SaveFile().CurrentLevel = 5;
  SaveMaster::SaveData();
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":5}"));
  // A failed write is not announced as saved.
  EXPECT_THAT(_calls, ElementsAre("BeginToSave", "BeginToLoad", "Loaded:2", "BeginToSave", "Saved"));
}

TEST_F(SaveMasterTest, UnwritableFolderWarnsAndKeepsTheRecord) {
  const std::string blocker = (_dir / "blocker").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(blocker, "a file where the folder should be"));
  FileSystem::SetPersistentDataPath(blocker + "/data");
  RecordEvents();
  SaveMaster::SaveFile().CurrentLevel = 4;
  SaveMaster::SaveData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 4);
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
  EXPECT_THAT(_calls, ElementsAre("BeginToSave"));
}

}  // namespace
}  // namespace qr::test

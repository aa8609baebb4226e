/*
 * Exercises loading and saving of the progress record with real files in a per-test folder: good,
 * damaged, missing, unwritable and half-written ones. SaveMaster holds the record and its four
 * events statically, so several tests first set the record to a value that differs from the file,
 * which proves that a load replaced it. A load ends with a usable record: the file's, a capped
 * one, or a new one with 0 when the file is missing or broken. Warnings are read from the captured
 * log.
 */
#include "ProgressionFixture.hpp"
#include "progression/HostileSaves.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

class SaveMasterTest : public ProgressionTest {
 protected:
  void TearDown() override {
    // The read-only flag and the subscriptions are static and would carry over into the next test;
    // the recording handlers also point into this fixture.
    FileSystem::SetDataFolderReadOnly(false);
    SaveMaster::GameBeginToLoad.Clear();
    SaveMaster::GameLoaded.Clear();
    SaveMaster::GameBeginToSave.Clear();
    SaveMaster::GameSaved.Clear();
    ProgressionTest::TearDown();
  }
  void RecordEvents() {
    std::vector<std::string>* calls = &_calls;
    SaveMaster::GameBeginToLoad.Subscribe([calls] { calls->push_back("BeginToLoad"); });
    // Takes the level at the moment of the event, which shows that the record is filled before
    // GameLoaded fires.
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

  // Overwritten so that the 3 below has to come from the file.
  SaveMaster::SaveFile().CurrentLevel = 0;
  SaveMaster::LoadData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 3);
  EXPECT_THAT(_calls, ElementsAre("BeginToSave", "Saved", "BeginToLoad", "Loaded:3"));
}

TEST_F(SaveMasterTest, PathIsComputedAfterTheBeginEvents) {
  // A module acting around saving may move the data folder; the file follows it.
  const std::string other = (_dir / "moved").string();
  // The new folder does not exist yet, so the save also has to create it.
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
      {"{\"CurrentLevel\":3.0}", 3},                 // a tool that writes every number with a fraction
      {"{\"CurrentLevel\":3e1}", 30},
  };
  for (const Case& c : cases) {
    WriteSave(c.text);
    SaveMaster::LoadData();
    EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, c.level) << c.text;
    // A load leaves the file as it was, even where its form differs from the compact record a save
    // would write.
    EXPECT_EQ(ReadSave(), std::optional<std::string>(c.text));
  }
  EXPECT_THAT(TakeWarnings(), SizeIs(0));
}

TEST_F(SaveMasterTest, HostileFilesAreKeptAsideWithOurOwnMessageAndPlayGoesOnFromANewRecord) {
  const std::vector<HostileSave> cases = HostileSaves(std::string(QR_TEST_FIXTURES) + "/saves");
  // A missing table reads as empty, and the loop would then pass without checking a single file.
  ASSERT_GE(cases.size(), 10u);
  for (const HostileSave& c : cases) {
    const std::string text = FileSystem::ReadText(c.File).value();
    // Without this the copy would get a numbered name, as an earlier .broken is not overwritten.
    std::filesystem::remove(SavePath() + ".broken");
    WriteSave(text);
    // A value that the failed load has to replace with the new record's 0.
    SaveMaster::SaveFile().CurrentLevel = 5;
    SaveMaster::LoadData();
    EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 0) << c.File;
    EXPECT_FALSE(FileSystem::Exists(SavePath())) << c.File;
    EXPECT_EQ(FileSystem::ReadText(SavePath() + ".broken"), std::optional<std::string>(text)) << c.File;
    auto warnings = TakeWarnings();
    ASSERT_THAT(warnings, SizeIs(1)) << c.File;
    EXPECT_THAT(warnings[0], HasSubstr(c.Warning(SavePath()))) << c.File;
    EXPECT_THAT(warnings[0], HasSubstr("kept as " + SavePath() + ".broken")) << c.File;
    // The JSON library's own exception text must not show through in the warning.
    EXPECT_THAT(warnings[0], Not(HasSubstr("json.exception"))) << c.File;
  }
}

TEST_F(SaveMasterTest, NestingTooDeepForAnyRecordIsKeptAside) {
  // 100000 nested arrays could exhaust the stack of a parser that recurses once per level; the
  // load has to return and treat the file as broken.
  WriteSave(std::string(100000, '[') + std::string(100000, ']'));
  SaveMaster::LoadData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 0);
  EXPECT_TRUE(FileSystem::Exists(SavePath() + ".broken"));
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
}

TEST_F(SaveMasterTest, CountsWhoseNextLevelCannotBeNumberedAreCapped) {
  struct Case {
    const char* text;
    int level;
    bool warned;
  };
  const Case cases[] = {
      {"{\"CurrentLevel\":2147483646}", 2147483646, false},  // its next level is the last
      {"{\"CurrentLevel\":2147483647}", 2147483646, true},   // winning the last level wrote this
      {"{\"CurrentLevel\":2147483647.0}", 2147483646, true},
  };
  // The cap is the largest int less one, so that the count plus one still fits: 2147483647 loads
  // as 2147483646 with a warning.
  for (const Case& c : cases) {
    WriteSave(c.text);
    SaveMaster::LoadData();
    EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, c.level) << c.text;
    EXPECT_EQ(ReadSave(), std::optional<std::string>(c.text)) << c.text;  // capped in memory only
    EXPECT_THAT(TakeWarnings(), SizeIs(c.warned ? 1 : 0)) << c.text;
  }
}

TEST_F(SaveMasterTest, ASecondInstanceReadsButWritesNothing) {
  RecordEvents();
  WriteSave("{\"CurrentLevel\":6}");
  const std::string stale = SavePath() + ".tmp.1.1";
  // The name is that of a temporary file from another writer. A load removes such leftovers, but
  // not while the folder is read-only.
  ASSERT_TRUE(FileSystem::WriteTextAtomic(stale, "another writer's"));
  FileSystem::SetDataFolderReadOnly(true);
  SaveMaster::LoadData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 6);
  SaveMaster::SaveFile().CurrentLevel = 2;
  // A skipped save still fires GameBeginToSave, but not GameSaved, and gives no warning: the one
  // counted below comes from the garbage file.
  SaveMaster::SaveData();
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":6}"));
  EXPECT_TRUE(FileSystem::Exists(stale));  // may be the owner's write in progress
  // Even a broken file stays where the owner will find it.
  WriteSave("garbage");
  SaveMaster::LoadData();
  FileSystem::SetDataFolderReadOnly(false);
  EXPECT_EQ(ReadSave(), std::optional<std::string>("garbage"));
  EXPECT_FALSE(FileSystem::Exists(SavePath() + ".broken"));
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
  EXPECT_THAT(_calls, ElementsAre("BeginToLoad", "Loaded:6", "BeginToSave", "BeginToLoad", "Loaded:0"));
  // The owner clears what killed writers left.
  SaveMaster::LoadData();
  EXPECT_FALSE(FileSystem::Exists(stale));
}

TEST_F(SaveMasterTest, LaterBrokenFilesDoNotOverwriteEarlierCopies) {
  // Copies go to .broken, then .broken.2 and .broken.3, so the oldest one keeps its name and
  // content.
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
  // Stops the write after the temporary file is made and before it replaces the save, so the old
  // content stays whole.
  FileSystem::SimulateCrashBeforeRename = true;
  SaveMaster::SaveData();
  FileSystem::SimulateCrashBeforeRename = false;

  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":2}"));
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
  // The next launch reads the old progress, despite the temporary file left beside it.
  SaveMaster::LoadData();
  // The record held 5 until this load brought back the 2 on disk.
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
  // A path below a plain file cannot become a folder whatever the user's rights, so the write
  // fails even for root.
  FileSystem::SetPersistentDataPath(blocker + "/data");
  RecordEvents();
  SaveMaster::SaveFile().CurrentLevel = 4;
  SaveMaster::SaveData();
  EXPECT_EQ(SaveMaster::SaveFile().CurrentLevel, 4);
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
  // GameSaved stays silent after the failure, and the record keeps its 4, so a later save can
  // still write it.
  EXPECT_THAT(_calls, ElementsAre("BeginToSave"));
}

}  // namespace
}  // namespace qr::test

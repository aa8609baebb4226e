/*
 * Checks how SettingsMaster keeps player settings in memory and in Settings.json. The tests put
 * text in the file or call Set, reload with LoadData, then compare Current, the file text and the
 * warnings raised. SettingsMaster, its Changed event and the FileSystem switches are static and
 * outlive a test, so whatever a test alters there has to be undone before the next one. Many tests
 * first set values unlike the defaults, so that a reload which did nothing would show.
 */
#include "ProgressionFixture.hpp"
#include "progression/SettingsMaster.hpp"

namespace qr::test {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

class SettingsMasterTest : public ProgressionTest {
 protected:
  void TearDown() override {
    // LoadData can raise Changed, and a subscriber may hold references to locals of the finished
    // test body, so subscribers go first.
    SettingsMaster::Changed.Clear();
    SettingsMaster::LoadData();  // back to the defaults: the folder is empty again
    ProgressionTest::TearDown();
  }
  std::string SettingsPath() const { return (_dir / "Settings.json").string(); }
  // A failed ASSERT_TRUE returns from this helper only; the calling test carries on, already
  // marked as failed.
  void WriteSettings(const std::string& text) const { ASSERT_TRUE(FileSystem::WriteTextAtomic(SettingsPath(), text)); }
};

TEST_F(SettingsMasterTest, EachSettingRoundTripsThroughItsOwnFileAndTheSaveFileIsLeftAlone) {
  WriteSave("{\"CurrentLevel\":3}");
  std::vector<GameSettings> heard;
  SettingsMaster::Changed.Subscribe([&](const GameSettings& s) { heard.push_back(s); });
  const GameSettings cases[] = {
      {false, true, GameSettings::HighQuality},
      {true, false, GameSettings::HighQuality},
      {true, true, GameSettings::LowQuality},
      {false, false, GameSettings::LowQuality},
  };
  for (const GameSettings& c : cases) {
    SettingsMaster::Set(c);
    const std::string written = *FileSystem::ReadText(SettingsPath());
    // Set overwrites the file as well as memory, which is why the text was read beforehand and is
    // put back next.
    SettingsMaster::Set(GameSettings{});  // other settings in memory, the written file put back
    WriteSettings(written);
    SettingsMaster::LoadData();
    EXPECT_EQ(SettingsMaster::Current(), c) << written;
  }
  EXPECT_EQ(FileSystem::ReadText(SettingsPath()),
            std::optional<std::string>("{\"Quality\":\"low\",\"Sound\":false,\"Vibration\":false}"));
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":3}"));
  // The last Set in the loop passed the defaults, so hearing cases[3] last shows that LoadData
  // notifies subscribers too.
  EXPECT_EQ(heard.back(), cases[3]);
  EXPECT_THAT(TakeWarnings(), SizeIs(0));
}

TEST_F(SettingsMasterTest, NoFileGivesTheDefaultsAndWritesNothing) {
  SettingsMaster::Set({false, false, GameSettings::LowQuality});
  FileSystem::Remove(SettingsPath());
  SettingsMaster::LoadData();
  EXPECT_EQ(SettingsMaster::Current(), GameSettings{});
  EXPECT_TRUE(SettingsMaster::Current().Sound);
  EXPECT_FALSE(SettingsMaster::Current().IsHighQuality());
  EXPECT_FALSE(FileSystem::Exists(SettingsPath()));
}

TEST_F(SettingsMasterTest, AFileMissingSomeSettingsKeepsTheDefaultsForThem) {
  // Vibration and Quality are absent and stay at true and low; the unknown key Later is ignored
  // without a warning.
  WriteSettings("{\"Sound\":false,\"Later\":1}");
  SettingsMaster::LoadData();
  EXPECT_EQ(SettingsMaster::Current(), (GameSettings{false, true, GameSettings::LowQuality}));
  EXPECT_THAT(TakeWarnings(), SizeIs(0));
}

TEST_F(SettingsMasterTest, BrokenFileIsKeptAsideWithAWarningAndTheDefaultsAreUsed) {
  // One unusable value rejects the whole file, just as malformed text or a root that is not an
  // object does.
  const char* broken[] = {"", "{\"Sound\":", "not json", "[true]", "{\"Sound\":\"yes\"}",
                          "{\"Quality\":\"ultra\"}", "{\"Vibration\":1}"};
  int n = 0;
  for (const char* text : broken) {
    SettingsMaster::Set({false, false, GameSettings::LowQuality});
    WriteSettings(text);
    SettingsMaster::LoadData();
    EXPECT_EQ(SettingsMaster::Current(), GameSettings{}) << text;
    // The first kept file has no number and the count then starts at 2: n = 0 gives ".broken", n =
    // 1 gives ".broken.2", n = 6 gives ".broken.7".
    const std::string kept = SettingsPath() + (n == 0 ? ".broken" : ".broken." + std::to_string(n + 1));
    EXPECT_EQ(FileSystem::ReadText(kept), std::optional<std::string>(text)) << kept;
    EXPECT_FALSE(FileSystem::Exists(SettingsPath())) << text;
    auto warnings = TakeWarnings();
    ASSERT_THAT(warnings, SizeIs(1)) << text;
    EXPECT_THAT(warnings[0], HasSubstr("settings file"));
    EXPECT_THAT(warnings[0], HasSubstr(kept));
    ++n;
  }
}

TEST_F(SettingsMasterTest, AnInstanceThatDoesNotOwnTheFolderNeitherMovesNorWritesTheFile) {
  WriteSettings("{\"Sound\":");
  FileSystem::SetDataFolderReadOnly(true);
  SettingsMaster::LoadData();
  EXPECT_EQ(SettingsMaster::Current(), GameSettings{});
  EXPECT_EQ(FileSystem::ReadText(SettingsPath()), std::optional<std::string>("{\"Sound\":")) << "left in place";
  EXPECT_FALSE(FileSystem::Exists(SettingsPath() + ".broken"));
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
  SettingsMaster::Set({false, true, GameSettings::HighQuality});
  EXPECT_FALSE(SettingsMaster::Current().Sound) << "kept for this run";
  EXPECT_EQ(FileSystem::ReadText(SettingsPath()), std::optional<std::string>("{\"Sound\":"));
  // The switch is static, so it must be reset here. The checks above are EXPECTs, which let the
  // test reach this line even when one fails.
  FileSystem::SetDataFolderReadOnly(false);
}

TEST_F(SettingsMasterTest, AFailedWriteKeepsTheOldFileAndTheNewSettingsForThisRun) {
  SettingsMaster::Set({true, true, GameSettings::LowQuality});
  // The second write stops before its rename, so the text from the first Set remains in
  // Settings.json.
  FileSystem::SimulateCrashBeforeRename = true;
  SettingsMaster::Set({false, true, GameSettings::LowQuality});
  FileSystem::SimulateCrashBeforeRename = false;
  EXPECT_FALSE(SettingsMaster::Current().Sound);
  EXPECT_EQ(FileSystem::ReadText(SettingsPath()),
            std::optional<std::string>("{\"Quality\":\"low\",\"Sound\":true,\"Vibration\":true}"));
  EXPECT_THAT(TakeWarnings(), SizeIs(1));
}

}  // namespace
}  // namespace qr::test

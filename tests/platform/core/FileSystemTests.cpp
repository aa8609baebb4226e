#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Base64.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Gizmos.hpp"
#include "platform/core/Log.hpp"

namespace qr::test {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qr-fs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
  }
  void TearDown() override {
    FileSystem::SimulateCrashBeforeRename = false;
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(Files, AtomicWriteMakesFoldersAndReplacesWholeFile) {
  std::string path = (dir / "a" / "b" / "Save.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "first, and longer"));
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "second"));
  EXPECT_EQ(FileSystem::ReadText(path), "second");
  EXPECT_FALSE(FileSystem::Exists(path + ".tmp"));
}

TEST_F(Files, CrashBeforeRenameLeavesTheOldFile) {
  std::string path = (dir / "Save.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "old"));
  FileSystem::SimulateCrashBeforeRename = true;
  std::string error;
  EXPECT_FALSE(FileSystem::WriteTextAtomic(path, "new", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(FileSystem::ReadText(path), "old");
  // The next good write replaces the left-over temporary file as well.
  FileSystem::SimulateCrashBeforeRename = false;
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "new"));
  EXPECT_EQ(FileSystem::ReadText(path), "new");
}

TEST_F(Files, UnreadableAndUnwritablePathsReportFailure) {
  EXPECT_FALSE(FileSystem::ReadText((dir / "missing").string()).has_value());
  fs::create_directories(dir / "taken");
  EXPECT_FALSE(FileSystem::WriteTextAtomic((dir / "taken").string(), "x"));  // a folder is in the way
}

TEST_F(Files, DataFolderFollowsOverrideThenEnvironment) {
  FileSystem::SetPersistentDataPath("");
  ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(FileSystem::PersistentDataPath(), "/tmp/xdg/quarry-rally");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/p", 1);
  EXPECT_EQ(FileSystem::PersistentDataPath(), "/home/p/.local/share/quarry-rally");
  FileSystem::SetPersistentDataPath("/data");
  EXPECT_EQ(FileSystem::PersistentDataPath(), "/data");
  FileSystem::SetPersistentDataPath("");
}

TEST(Gizmos, CollectedOnlyWhenSwitchedOn) {
  Gizmos::Clear();
  Gizmos::DrawWireCube({0, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(Gizmos::Items().empty());
  Gizmos::SetEnabled(true);
  Gizmos::SetColour({1, 0, 0, 1});
  Gizmos::DrawCube({1, 2, 3}, {2, 2, 2});
  Gizmos::SetEnabled(false);
  ASSERT_EQ(Gizmos::Items().size(), 1u);
  EXPECT_EQ(Gizmos::Items()[0].Type, GizmoItem::Kind::Box);
  EXPECT_EQ(Gizmos::Items()[0].Colour, glm::vec4(1, 0, 0, 1));
  Gizmos::Clear();
}

}  // namespace
}  // namespace qr::test

namespace qr::test {
namespace {

TEST(Base64, RoundTripsEveryLengthAndRejectsBrokenText) {
  for (std::size_t n = 0; n < 8; ++n) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(250 - 37 * i));
    auto back = Base64::Decode(Base64::Encode(bytes));
    ASSERT_TRUE(back.has_value()) << n;
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(Base64::Encode({'M', 'a', 'n'}), "TWFu");
  EXPECT_EQ(Base64::Encode({'M'}), "TQ==");
  for (const char* bad : {"TWF", "TW=u", "T*Fu", "=AAA"}) EXPECT_FALSE(Base64::Decode(bad).has_value()) << bad;
}

TEST(Base64, FloatsAreLittleEndianAndExact) {
  std::vector<float> values = {0.0f, -0.0f, 0.1f, -2.5e-8f, 3.4e38f, 1.0f};
  EXPECT_EQ(Base64::EncodeFloats({1.0f}), "AACAPw==");  // 0x3F800000, low byte first
  auto back = Base64::DecodeFloats(Base64::EncodeFloats(values));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, values);
  EXPECT_FALSE(Base64::DecodeFloats("AAA=").has_value());  // two bytes are no float
}

}  // namespace
}  // namespace qr::test

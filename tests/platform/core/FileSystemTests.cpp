#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "platform/core/Base64.hpp"
#include "platform/core/DataFolderLock.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Gizmos.hpp"
#include "platform/core/HostileDisk.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/PageBlock.hpp"

namespace qr::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qr-fs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
  }
  void TearDown() override {
    FileSystem::SimulateCrashBeforeRename = false;
    if (fs::exists(dir)) fs::permissions(dir, fs::perms(0755));
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(Files, AtomicWriteMakesFoldersAndReplacesWholeFile) {
  std::string path = (dir / "a" / "b" / "Save.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "first, and longer"));
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "second"));
  EXPECT_EQ(FileSystem::ReadText(path), "second");
  EXPECT_EQ(Names(dir / "a" / "b"), std::set<std::string>{"Save.json"});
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

TEST_F(Files, EveryWriterHasATemporaryFileOfItsOwn) {
  // Two writers sharing one temporary name could rename the other's half-written file.
  std::string path = (dir / "Save.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "old"));
  FileSystem::SimulateCrashBeforeRename = true;
  EXPECT_FALSE(FileSystem::WriteTextAtomic(path, "first"));
  EXPECT_FALSE(FileSystem::WriteTextAtomic(path, "second"));
  FileSystem::SimulateCrashBeforeRename = false;
  std::set<std::string> left = Names(dir);
  left.erase("Save.json");
  ASSERT_EQ(left.size(), 2u);
  std::set<std::string> texts;
  for (const std::string& n : left) texts.insert(FileSystem::ReadText((dir / n).string()).value_or("?"));
  EXPECT_EQ(texts, (std::set<std::string>{"first", "second"}));
  EXPECT_EQ(FileSystem::ReadText(path), "old");
}

TEST_F(Files, StaleTemporariesGoButOtherFilesStay) {
  std::string path = (dir / "Save.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "kept"));
  for (const char* name : {"Save.json.tmp", "Save.json.tmp.123.4", "Save.json.tmp.9.1"})
    ASSERT_TRUE(FileSystem::WriteTextAtomic((dir / name).string(), "left by a killed writer"));
  for (const char* name : {"Save.json.broken", "Settings.json.tmp.123.4", "Save.json.tmpfile"})
    ASSERT_TRUE(FileSystem::WriteTextAtomic((dir / name).string(), "not ours"));
  FileSystem::RemoveStaleTemporaries(path);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"Save.json", "Save.json.broken", "Save.json.tmpfile",
                                               "Settings.json.tmp.123.4"}));
  FileSystem::RemoveStaleTemporaries((dir / "missing" / "Save.json").string());  // no folder: nothing to do

  // The whole folder: every file's, but only names a writer made.
  for (const char* name : {"Save.json.tmp.1.1", "Settings.json.tmp.77.3"})
    ASSERT_TRUE(FileSystem::WriteTextAtomic((dir / name).string(), "left by a killed writer"));
  for (const char* name : {"notes.tmp.x.1", "notes.tmp.1.", "notes.tmp..1", ".tmp.1.1", "tmp.1.1", "notes.tmp"})
    ASSERT_TRUE(FileSystem::WriteTextAtomic((dir / name).string(), "not ours"));
  FileSystem::RemoveStaleTemporariesIn(dir.string());
  EXPECT_EQ(Names(dir), (std::set<std::string>{"Save.json", "Save.json.broken", "Save.json.tmpfile", "notes.tmp.x.1",
                                               "notes.tmp.1.", "notes.tmp..1", ".tmp.1.1", "tmp.1.1",
                                               "notes.tmp"}));
}

TEST_F(Files, FullDiskFailsWithTheSystemsReasonAndLeavesTheOldFile) {
  std::string path = (dir / "Save.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "old"));
  std::string error;
  {
    FileSizeLimit full(4);  // the new text does not fit
    EXPECT_FALSE(FileSystem::WriteTextAtomic(path, "much longer new text", &error));
  }
  EXPECT_THAT(error, HasSubstr("cannot write"));
  EXPECT_THAT(error, HasSubstr(std::strerror(EFBIG)));
  EXPECT_EQ(FileSystem::ReadText(path), "old");
  EXPECT_EQ(Names(dir), std::set<std::string>{"Save.json"});
}

TEST_F(Files, FolderWithoutRoomForANewFileIsWrittenInPlace) {
  // The player may write the file but not the folder it sits in.
  fs::create_directories(dir);
  std::string path = (dir / "Save.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "an older and longer text"));
  EXPECT_TRUE(InReadOnlyFolder(dir, [&] { return FileSystem::WriteTextAtomic(path, "new"); }));
  EXPECT_EQ(FileSystem::ReadText(path), "new");
  EXPECT_EQ(Names(dir), std::set<std::string>{"Save.json"});
  // With no file to write in place, the failure names the temporary file and the reason.
  std::string other = (dir / "Other.json").string();
  EXPECT_TRUE(InReadOnlyFolder(dir, [&] {
    std::string error;
    return !FileSystem::WriteTextAtomic(other, "x", &error) && error.find(std::strerror(EACCES)) != std::string::npos;
  }));
  EXPECT_FALSE(FileSystem::Exists(other));
}

// Read into pages of their own: the same bytes as the text, whatever the size.
TEST_F(Files, PagesHoldTheSameBytesAsTheText) {
  for (std::size_t size : {std::size_t{0}, std::size_t{5}, PageBlock::MappedFrom - 1, PageBlock::MappedFrom,
                           3 * PageBlock::MappedFrom + 7}) {
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    const std::string path = (dir / "f.json").string();
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, text));
    std::optional<PageBlock> read = FileSystem::ReadPages(path);
    ASSERT_TRUE(read.has_value()) << size;
    EXPECT_EQ(std::string_view(static_cast<const char*>(read->Data()), read->Size()), text) << size;
  }
  EXPECT_FALSE(FileSystem::ReadPages((dir / "missing").string()).has_value());
}

// Growing and shrinking across the size where blocks become mapped pages keeps what they hold,
// whether freed blocks go back to the system or are kept and handed out again (a grown block
// may then be a kept one its bytes were copied into).
TEST(PageBlocks, KeepTheirBytesAcrossEveryResize) {
  const std::size_t m = PageBlock::MappedFrom;
  for (std::size_t keep : {std::size_t{0}, 64 * m}) {
    PageBlock::KeepFreed(keep);
    // Kept blocks of several sizes for the resizes to land in.
    for (std::size_t size : {m, 2 * m, 5 * m}) PageBlock::Free(PageBlock::Take(size), size);
    PageBlock block;
    std::size_t filled = 0;
    for (std::size_t size : {std::size_t{100}, m + 1, 4 * m, 2 * m, m - 1, std::size_t{50}, std::size_t{0}, 3 * m,
                             9 * m, m}) {
      block.Resize(size);
      ASSERT_EQ(block.Size(), size);
      auto* bytes = static_cast<unsigned char*>(block.Data());
      const std::size_t kept = std::min(filled, size);
      for (std::size_t i = 0; i < kept; ++i)
        ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 31)) << keep << ": " << size << " at " << i;
      for (std::size_t i = kept; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31);
      filled = size;
    }
    PageBlock moved = std::move(block);
    EXPECT_EQ(block.Size(), 0u);
    EXPECT_EQ(static_cast<unsigned char*>(moved.Data())[m - 1], static_cast<unsigned char>((m - 1) * 31));
  }
  PageBlock::KeepFreed(0);
  EXPECT_EQ(PageBlock::KeptBytes(), 0u);
}

// Kept blocks come back for the next block of their size, up to the limit; past it, and once
// keeping stops, they go back to the system.
TEST(PageBlocks, FreedBlocksAreKeptForTheNextOfTheirSizeUpToTheLimit) {
  const std::size_t m = PageBlock::MappedFrom;
  PageBlock::KeepFreed(4 * m);
  void* a = PageBlock::Take(m + 10);
  static_cast<char*>(a)[0] = 'a';
  PageBlock::Free(a, m + 10);
  EXPECT_EQ(PageBlock::KeptBytes(), 2 * m);  // mapped in powers of two
  EXPECT_EQ(PageBlock::Take(m + 20), a);     // the same pages again
  void* b = PageBlock::Take(2 * m);
  void* c = PageBlock::Take(2 * m);
  void* d = PageBlock::Take(2 * m);
  PageBlock::Free(a, m + 20);
  PageBlock::Free(b, 2 * m);
  PageBlock::Free(c, 2 * m);  // over the limit: unmapped
  EXPECT_EQ(PageBlock::KeptBytes(), 4 * m);
  // A block that sizes itself takes the smallest kept block with room.
  PageBlock block(m);
  EXPECT_TRUE(block.Data() == a || block.Data() == b);
  EXPECT_EQ(PageBlock::KeptBytes(), 2 * m);
  PageBlock::Free(d, 2 * m);
  EXPECT_EQ(PageBlock::KeptBytes(), 4 * m);
  PageBlock::KeepFreed(0);
  EXPECT_EQ(PageBlock::KeptBytes(), 0u);
  block = PageBlock();
  EXPECT_EQ(PageBlock::KeptBytes(), 0u);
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

TEST_F(Files, OneProgramAtATimeOwnsADataFolder) {
  using State = DataFolderLock::State;
  const std::string folder = (dir / "data").string();
  DataFolderLock first, second;
  EXPECT_EQ(first.Acquire(folder), State::Owned);  // made when missing
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(second.Acquire(folder), State::HeldElsewhere);
  EXPECT_EQ(Names(folder), std::set<std::string>{});  // the lock leaves nothing behind
  first.Release();
  EXPECT_EQ(second.Acquire(folder), State::Owned);
  second.Release();

  // A program killed while it owns the folder frees it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    DataFolderLock held;
    const char c = held.Acquire(folder) == State::Owned ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(first.Acquire(folder), State::HeldElsewhere);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(first.Acquire(folder), State::Owned);
  ::close(ready[0]);
  ::close(ready[1]);

  // A file where the folder should be: nobody can own it, and the reason is given.
  ASSERT_TRUE(FileSystem::WriteTextAtomic((dir / "file").string(), "x"));
  std::string error;
  EXPECT_EQ(second.Acquire((dir / "file").string(), &error), State::Unavailable);
  EXPECT_THAT(error, HasSubstr(std::strerror(ENOTDIR)));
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
  for (const char* bad : {"TWF", "TW=u", "T*Fu", "=AAA", "TQ=A", "T===", "====", "TQ==TWFu", "TWFu\x80" "AAA"})
    EXPECT_FALSE(Base64::Decode(bad).has_value()) << bad;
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

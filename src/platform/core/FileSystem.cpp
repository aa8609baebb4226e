#include "platform/core/FileSystem.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
// The page's storage glue (web/page-library.js).
extern "C" void qr_page_persist(void);
#endif

namespace qr {

namespace fs = std::filesystem;

void FileSystem::Persist() {
#ifdef __EMSCRIPTEN__
  qr_page_persist();
#endif
}

std::optional<std::string> FileSystem::ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Straight into the string, sized once where the file tells its size: a level is megabytes.
  std::string text;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size < (std::uintmax_t{1} << 32)) text.reserve(static_cast<std::size_t>(size));
  char buffer[64 * 1024];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<PageBlock> FileSystem::ReadPages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  PageBlock block(!ec && size < (std::uintmax_t{1} << 32) ? static_cast<std::size_t>(size) + 1 : 64 * 1024);
  std::size_t used = 0;
  for (;;) {
    if (used == block.Size()) block.Resize(block.Size() * 2);
    in.read(static_cast<char*>(block.Data()) + used, static_cast<std::streamsize>(block.Size() - used));
    used += static_cast<std::size_t>(in.gcount());
    if (!in) break;
  }
  if (in.bad()) return std::nullopt;
  block.Resize(used);
  return block;
}

namespace {

std::string SystemError(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

// Writes all of text at the descriptor's offset; false with errno set on failure.
bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string TemporaryPrefix(const std::string& path) { return path + ".tmp."; }

// Ours alone: the process id, and a count for the writes of this process.
std::string TemporaryName(const std::string& path) {
  static unsigned long long written = 0;
  return TemporaryPrefix(path) + std::to_string(::getpid()) + "." + std::to_string(++written);
}

std::string FolderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

// The rename is only durable once the folder's entry is on disk too. File systems that cannot
// sync a folder say so with EINVAL; that is no failure of the write.
bool SyncFolder(const std::string& folder, std::string* why) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *why = SystemError("cannot open the folder", folder, errno);
    return false;
  }
  bool ok = true;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    *why = SystemError("cannot sync the folder", folder, errno);
    ok = false;
  }
  ::close(fd);
  return ok;
}

// For a folder where no new file can be made: rewrites path itself. Not crash-safe (a crash
// in the middle can leave a mix), which is why it is only the fallback.
bool WriteInPlace(const std::string& path, const std::string& text, std::string* why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = SystemError("cannot open", path, errno);
    return false;
  }
  // Overwrite, then cut: the old text is never truncated away before the new one is there.
  if (!WriteAll(fd, text) || ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) {
    *why = SystemError("cannot write", path, errno);
    ::close(fd);
    return false;
  }
  if (::fsync(fd) != 0) {
    *why = SystemError("cannot sync", path, errno);
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    *why = SystemError("cannot close", path, errno);
    return false;
  }
  return true;
}

}  // namespace

bool FileSystem::WriteTextAtomic(const std::string& path, const std::string& text, std::string* error) {
  std::string why;
  auto fail = [&](std::string what) {
    if (error) *error = std::move(what);
    return false;
  };
  const fs::path target(path);
  const std::string folder = FolderOf(target);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  const std::string tmp = TemporaryName(path);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int err = errno;
    if ((err == EACCES || err == EPERM || err == EROFS) && ::access(path.c_str(), W_OK) == 0 &&
        fs::is_regular_file(target, ec)) {
      if (WriteInPlace(path, text, &why)) {
        Persist();
        return true;
      }
      return fail(SystemError("cannot create a temporary file", tmp, err) + "; writing in place: " + why);
    }
    return fail(SystemError("cannot create", tmp, err));
  }
  auto abandon = [&](const std::string& what) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(SystemError(what, tmp, err));
  };
  if (!WriteAll(fd, text)) return abandon("cannot write");
  // The data must be on disk before the rename makes it the file.
  if (::fsync(fd) != 0) return abandon("cannot sync");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return fail(SystemError("cannot close", tmp, err));
  }
  if (SimulateCrashBeforeRename) return fail("simulated crash before rename");
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return fail(SystemError("cannot replace " + path + " with", tmp, err));
  }
  if (!SyncFolder(folder, &why)) return fail(path + " was replaced, but " + why);
  Persist();
  return true;
}

namespace {

// The file a temporary file was for, from its name "<file>.tmp.<process>.<n>" as TemporaryName
// makes them; empty when the name is no such thing.
std::string TemporaryOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return "";
  const std::size_t pidDot = name.rfind('.', dot - 1);
  if (pidDot == std::string::npos || pidDot + 1 == dot || pidDot < 4) return "";
  auto digits = [&](std::size_t from, std::size_t to) {
    return name.find_first_not_of("0123456789", from) >= to;
  };
  if (!digits(dot + 1, name.size()) || !digits(pidDot + 1, dot)) return "";
  if (name.compare(pidDot - 4, 4, ".tmp") != 0) return "";
  return name.substr(0, pidDot - 4);
}

void RemoveTemporaries(const std::string& folder, const std::string* of) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::path> stale;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    const std::string file = TemporaryOf(name);
    // Also the one shared name older builds wrote.
    if ((!file.empty() && (!of || file == *of)) || (of && name == *of + ".tmp")) stale.push_back(e.path());
  }
  for (const fs::path& p : stale) fs::remove(p, ec);
}

}  // namespace

void FileSystem::RemoveStaleTemporaries(const std::string& path) {
  const fs::path target(path);
  const std::string name = target.filename().string();
  RemoveTemporaries(FolderOf(target), &name);
}

void FileSystem::RemoveStaleTemporariesIn(const std::string& folder) { RemoveTemporaries(folder, nullptr); }

bool FileSystem::Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool FileSystem::Rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

bool FileSystem::Remove(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

bool FileSystem::CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return !ec && fs::is_directory(path, ec);
}

std::string FileSystem::Combine(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  return (fs::path(a) / fs::path(b)).string();
}

std::string FileSystem::PersistentDataPath() {
  if (!_dataPath.empty()) return _dataPath;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return Combine(xdg, "quarry-rally");
  if (const char* home = std::getenv("HOME"); home && *home) return Combine(Combine(home, ".local/share"), "quarry-rally");
  return "quarry-rally-data";
}

}  // namespace qr

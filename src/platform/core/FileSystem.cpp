#include "platform/core/FileSystem.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

bool FileSystem::WriteTextAtomic(const std::string& path, const std::string& text, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return fail("cannot create " + tmp);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail("cannot write " + tmp);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename makes it the file.
  ::fsync(fd);
  ::close(fd);
  if (SimulateCrashBeforeRename) return fail("simulated crash before rename");
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot replace " + path);
  }
  Persist();
  return true;
}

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

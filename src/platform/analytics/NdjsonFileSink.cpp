#include "platform/analytics/NdjsonFileSink.hpp"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileSystem.hpp"

namespace qr {

namespace {

// Length of the file up to and including its last line break: what a crash mid-line left
// whole. -1 when it cannot be read.
off_t WholeLinesLength(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  char buf[4096];
  for (off_t end = st.st_size; end > 0;) {
    const off_t start = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
    const ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(end - start), start);
    if (n != end - start) return -1;
    for (ssize_t i = n - 1; i >= 0; --i)
      if (buf[i] == '\n') return start + i + 1;
    end = start;
  }
  return 0;
}

}  // namespace

NdjsonFileSink::NdjsonFileSink(std::string path) : _path(std::move(path)) {}

NdjsonFileSink::~NdjsonFileSink() { Close(); }

void NdjsonFileSink::Close() {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

bool NdjsonFileSink::IsReady() {
  if (_fd >= 0) return true;
  const std::filesystem::path parent = std::filesystem::path(_path).parent_path();
  if (!parent.empty()) FileSystem::CreateDirectories(parent.string());
  _fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (_fd < 0) return false;
  struct stat st {};
  const off_t whole = WholeLinesLength(_fd);
  if (whole < 0 || ::fstat(_fd, &st) != 0 || (whole < st.st_size && ::ftruncate(_fd, whole) != 0)) {
    Close();
    return false;
  }
  return true;
}

bool NdjsonFileSink::Send(const nlohmann::json& record) {
  if (!IsReady()) return false;
  const std::string line = record.dump() + "\n";
  struct stat st {};
  if (::fstat(_fd, &st) != 0) return false;
  const off_t before = st.st_size;
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(_fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Take back what part of the line went out; if even that fails, the next open does it.
      if (done > 0 && ::ftruncate(_fd, before) != 0) Close();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  FileSystem::Persist();
  return true;
}

}  // namespace qr

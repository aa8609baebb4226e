#pragma once
// Disks and folders that refuse writes, for tests of the code that writes files.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

namespace qr::test {

// While alive, no file of this process may grow past `bytes`: writes beyond fail with EFBIG,
// and one that crosses the limit is cut short, as on a disk that fills up mid-write.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    _oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &_old);
    rlimit limit = _old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_old);
    std::signal(SIGXFSZ, _oldSignal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit _old{};
  void (*_oldSignal)(int) = SIG_DFL;
};

// Runs fn in a child process that may not make files in folder but may write the files
// already there: as root (which ignores permissions) the child becomes nobody and the files
// are opened to everyone; otherwise the folder loses its write permission. True when fn did.
inline bool InReadOnlyFolder(const std::filesystem::path& folder, const std::function<bool()>& fn) {
  namespace fs = std::filesystem;
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const auto& e : fs::directory_iterator(folder)) fs::permissions(e.path(), fs::perms(0666));
    fs::permissions(folder, fs::perms(0755));
  } else {
    fs::permissions(folder, fs::perms(0555));
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::permissions(folder, fs::perms(0755));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qr::test

/*
 * Claims a data folder by holding an exclusive flock on the open directory, and records the
 * outcome as the current state. The descriptor is kept only when the lock is won.
 */
#include "platform/core/DataFolderLock.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/FileSystem.hpp"

namespace qr {

DataFolderLock::State DataFolderLock::Acquire(const std::string& folder, std::string* error) {
  // An earlier descriptor of our own would conflict with the new one and look like another owner.
  Release();
  FileSystem::CreateDirectories(folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + folder + ": " + std::strerror(errno);
    return _state = State::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno.
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) return _state = State::HeldElsewhere;
    if (error) *error = "cannot lock " + folder + ": " + std::strerror(why);
    return _state = State::Unavailable;
  }
  _handle = fd;
  return _state = State::Owned;
}

void DataFolderLock::Release() {
  if (_handle >= 0) ::close(_handle);  // closing the last descriptor drops the lock
  _handle = -1;
  _state = State::None;
}

}  // namespace qr

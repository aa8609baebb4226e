#pragma once
#include <string>

namespace qr {

// One program at a time owns a data folder: the owner writes there, any other reads only,
// so two runs never write over each other's progress. The lock goes with the process, also
// when it is killed.
//
// Natively an advisory lock (flock) on the folder itself, so it needs no file of its own and
// works in a folder that cannot be written. The browser build has no folders to lock: its
// DataFolderLockWeb.cpp takes the same decision once per tab, through the Web Locks API.
class DataFolderLock {
 public:
  enum class State {
    // Not tried yet, or released.
    None,
    // This program owns the folder.
    Owned,
    // Another program owns it: read, never write.
    HeldElsewhere,
    // The folder could not be opened or locked (missing and not creatable, no locks on its
    // file system): nobody can hold it, so writes are tried as usual and fail on their own.
    Unavailable,
  };

  DataFolderLock() = default;
  ~DataFolderLock() { Release(); }
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Tries once, without waiting, creating the folder when missing. On Unavailable, error
  // (when given) says why, in the system's words.
  State Acquire(const std::string& folder, std::string* error = nullptr);
  void Release();
  State Current() const { return _state; }

 private:
  State _state = State::None;
  int _handle = -1;
};

}  // namespace qr

#include "platform/core/DataFolderLock.hpp"

namespace qr {

// The browser keeps the data folder in IndexedDB, shared by every tab of the site. The tab
// that owns it is decided here: a Web Locks API request (navigator.locks, ifAvailable) on a
// lock named after the folder, held for the life of the tab. Until that is wired in, every tab
// owns it.
DataFolderLock::State DataFolderLock::Acquire(const std::string& folder, std::string* error) {
  (void)folder;
  (void)error;
  Release();
  return _state = State::Owned;
}

void DataFolderLock::Release() { _state = State::None; }

}  // namespace qr

#include "platform/core/DataFolderLock.hpp"

// The page took the decision before the game started (web/page-pre.js): a Web Locks API
// request (navigator.locks, ifAvailable) held for the life of the tab.
extern "C" int qr_page_read_only(void);

namespace qr {

// The browser keeps the data folder in IndexedDB, shared by every tab of the site; the tab
// that holds the page's lock owns it, any other reads only.
DataFolderLock::State DataFolderLock::Acquire(const std::string& folder, std::string* error) {
  (void)folder;
  (void)error;
  Release();
  return _state = qr_page_read_only() ? State::HeldElsewhere : State::Owned;
}

void DataFolderLock::Release() { _state = State::None; }

}  // namespace qr

// Build lists: read as if they sat in the content folder (so the shipped list names real
// files), then checked as the game does at start.
#include "FuzzSupport.hpp"
#include "app/BuildListCheck.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/SceneManager.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = QR_CONTENT_DIR "/build.json";
  try {
    qr::BuildListCheck::Run(path, qr::SceneManager::BuildListFromText(qr::fuzz::Text(data, size), path));
  } catch (const qr::FileError&) {
  }
  return 0;
}

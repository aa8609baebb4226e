// The save file, through the game's own load: a usable file gives a count of 0 or more, an
// unusable one is set aside and play starts from a new record; nothing is ever thrown.
#include <vector>

#include "FuzzSupport.hpp"
#include "platform/core/Log.hpp"
#include "progression/SaveMaster.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qr::fuzz::UseScratchAsDataFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> warnings;
  qr::Log::Capture(&warnings);
  const auto file = qr::fuzz::WriteDataFile(qr::SaveMaster::FileName, data, size);
  qr::SaveMaster::LoadData();
  if (qr::SaveMaster::SaveFile().CurrentLevel < 0) qr::fuzz::Broken("a negative count was taken");
  const bool setAside = !std::filesystem::exists(file);
  if (setAside && qr::SaveMaster::SaveFile().CurrentLevel != 0) qr::fuzz::Broken("a set-aside file left its count");
  if (setAside && warnings.empty()) qr::fuzz::Broken("a file set aside without a warning");
  qr::Log::Capture(nullptr);
  qr::fuzz::EmptyScratch();
  return 0;
}

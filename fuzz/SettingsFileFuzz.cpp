// The settings file, through the game's own load: a usable file gives one of the drawing
// qualities, an unusable one is set aside with a warning and the defaults are used.
#include <vector>

#include "FuzzSupport.hpp"
#include "platform/core/Log.hpp"
#include "progression/SettingsMaster.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qr::fuzz::UseScratchAsDataFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> warnings;
  qr::Log::Capture(&warnings);
  const auto file = qr::fuzz::WriteDataFile(qr::SettingsMaster::FileName, data, size);
  qr::SettingsMaster::LoadData();
  const qr::GameSettings& s = qr::SettingsMaster::Current();
  if (s.Quality != qr::GameSettings::HighQuality && s.Quality != qr::GameSettings::LowQuality)
    qr::fuzz::Broken("a drawing quality that does not exist was taken");
  const bool setAside = !std::filesystem::exists(file);
  if (setAside && !(s == qr::GameSettings{})) qr::fuzz::Broken("a set-aside file left its settings");
  if (setAside && warnings.empty()) qr::fuzz::Broken("a file set aside without a warning");
  qr::Log::Capture(nullptr);
  qr::fuzz::EmptyScratch();
  return 0;
}

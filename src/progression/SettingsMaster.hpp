#pragma once
#include <string>

#include "platform/core/Event.hpp"
#include "progression/GameSettings.hpp"

namespace qr {

// Reads and writes the player's settings as "Settings.json" beside the save file.
class SettingsMaster {
 public:
  SettingsMaster() = delete;

  static constexpr const char* FileName = "Settings.json";

  // Reads the file into the settings in use, or takes the defaults when there is none. A
  // file that cannot be used is moved aside as a broken save file is, with a warning, and the
  // defaults are used. Raises Changed.
  static void LoadData();
  // Replaces the settings in use, writes them (temporary file, then rename) and raises
  // Changed. A failed write keeps the new settings for this run and warns.
  static void Set(const GameSettings& settings);
  static const GameSettings& Current() { return _settings; }
  // Full path of the file as last computed.
  static const std::string& Path() { return _path; }

  // Raised with the settings in use after every load and change.
  static inline Event<const GameSettings&> Changed;

 private:
  static void ComputePath();

  static inline GameSettings _settings;
  static inline std::string _path;
};

}  // namespace qr

/*
 * Keeps one set of game settings in memory and mirrors it to a JSON file in the persistent data
 * folder. Loading and setting both end by raising the change event, so subscribers hear the
 * settings in use whether or not the file could be read or written. While another instance owns
 * the data folder, nothing is written or renamed here.
 */
#include "progression/SettingsMaster.hpp"

#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/Log.hpp"
#include "progression/SaveMaster.hpp"

namespace qr {

namespace {
void Announce(const GameSettings& s) {
  if (SettingsMaster::Changed.HasSubscribers()) SettingsMaster::Changed.Raise(s);
}

void KeepBrokenFile(const std::string& path, const std::string& why) {
  if (FileSystem::DataFolderReadOnly()) {
    Log::Warning("the settings file " + path + " cannot be used (" + why +
                 "); another instance owns the data folder, so it stays in place and the default settings are used");
    return;
  }
  const std::string copy = SaveMaster::BrokenCopyPath(path);
  if (FileSystem::Rename(path, copy))
    Log::Warning("the settings file " + path + " cannot be used (" + why + "); it was kept as " + copy +
                 " and the default settings are used");
  else
    Log::Warning("the settings file " + path + " cannot be used (" + why +
                 ") and could not be moved aside; the default settings are used");
}
}  // namespace

void SettingsMaster::ComputePath() { _path = FileSystem::Combine(FileSystem::PersistentDataPath(), FileName); }

void SettingsMaster::LoadData() {
  ComputePath();
  // Parsed into a local object, so the settings in use stay untouched until the outcome is known;
  // without a file, its defaults are published.
  GameSettings loaded;
  if (FileSystem::Exists(_path)) {
    std::optional<std::string> text = FileSystem::ReadText(_path);
    if (!text) {
      KeepBrokenFile(_path, "it cannot be read");
    } else {
      try {
        JsonRecords::FromText(*text, loaded, _path);
        // A file can parse and still hold an unknown quality; throwing here sends it down the same
        // path as a parse error.
        if (loaded.Quality != GameSettings::HighQuality && loaded.Quality != GameSettings::LowQuality)
          throw FileError(_path, "/Quality", "expected \"high\" or \"low\"");
      } catch (const FileError& e) {
        // Parsing may have filled some fields before the throw, so everything is reset rather than
        // mixing file values with defaults.
        loaded = GameSettings{};
        KeepBrokenFile(_path, e.what());
      }
    }
  }
  _settings = loaded;
  Announce(_settings);
}

void SettingsMaster::Set(const GameSettings& settings) {
  _settings = settings;
  // Computed here too, because Set may run before LoadData has filled the path.
  ComputePath();
  if (FileSystem::DataFolderReadOnly()) {
    Log::Debug("settings not saved: another instance owns " + FileSystem::PersistentDataPath());
    Announce(_settings);
    return;
  }
  std::string error;
  if (!FileSystem::WriteTextAtomic(_path, JsonRecords::ToText(_settings), &error))
    Log::Warning("the settings could not be saved to " + _path + ": " + error);
  Announce(_settings);
}

}  // namespace qr

/*
 * Keeps the shared progress record in step with its JSON file. A load fills and checks a separate
 * record and replaces the shared one only at the end, so unsaved changes are lost with each load.
 * An unusable file leads to a default record, and a folder owned by another instance is left
 * untouched.
 */
#include "progression/SaveMaster.hpp"

#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/Log.hpp"

namespace qr {

namespace {
void RaiseIfHeard(Event<>& e) {
  if (e.HasSubscribers()) e.Raise();
}
}  // namespace

void SaveMaster::ComputePath() { _path = FileSystem::Combine(FileSystem::PersistentDataPath(), FileName); }

std::string SaveMaster::BrokenCopyPath(const std::string& path) {
  std::string candidate = path + ".broken";
  // Earlier copies are never overwritten: with ".broken" and ".broken.2" present, the loop stops
  // at ".broken.3".
  for (int n = 2; FileSystem::Exists(candidate); ++n) candidate = path + ".broken." + std::to_string(n);
  return candidate;
}

void SaveMaster::KeepBrokenFile(const std::string& why) {
  if (FileSystem::DataFolderReadOnly()) {
    Log::Warning("the save file " + _path + " cannot be used (" + why + "); another instance owns the data folder, "
                 "so it stays in place and this one plays from level 1");
    return;
  }
  // Moved aside rather than overwritten later, so the player's progress can still be mended by hand.
  const std::string copy = BrokenCopyPath(_path);
  if (FileSystem::Rename(_path, copy))
    Log::Warning("the save file " + _path + " cannot be used (" + why + "); it was kept as " + copy +
                 " and progress starts anew");
  else
    Log::Warning("the save file " + _path + " cannot be used (" + why + ") and could not be moved aside; "
                 "progress starts anew");
}

void SaveMaster::LoadData() {
  RaiseIfHeard(GameBeginToLoad);
  ComputePath();
  // Left by a writer killed mid-save; only the folder's owner writes, so none is in progress.
  if (!FileSystem::DataFolderReadOnly()) FileSystem::RemoveStaleTemporaries(_path);
  Save loaded;
  if (FileSystem::Exists(_path)) {
    std::optional<std::string> text = FileSystem::ReadText(_path);
    if (!text) {
      KeepBrokenFile("it cannot be read");
    } else {
      try {
        JsonRecords::FromText(*text, loaded, _path);
        // Thrown inside the try so that a negative count is handled like a malformed file.
        if (loaded.CurrentLevel < 0) throw FileError(_path, "/CurrentLevel", "a negative count of levels");
      } catch (const FileError& e) {
        // The rejected data may already sit in loaded, such as a count of -3, so it is reset to
        // the defaults.
        loaded = Save{};
        KeepBrokenFile(e.what());
      } catch (const nlohmann::json::exception&) {
        loaded = Save{};
        KeepBrokenFile("not a record of progress");
      }
    }
  }
  if (loaded.CurrentLevel > Save::MaxCurrentLevel) {
    // The last level can be numbered but not the one after it: play it again.
    Log::Warning("the save file " + _path + " counts " + std::to_string(loaded.CurrentLevel) +
                 " levels; play goes on at the last level, " + std::to_string(Save::MaxCurrentLevel + 1));
    // Keeps CurrentLevel + 1 within int: with a 32-bit int, 2147483647 is lowered to 2147483646,
    // and the level played is 2147483647.
    loaded.CurrentLevel = Save::MaxCurrentLevel;
  }
  _save = loaded;
  RaiseIfHeard(GameLoaded);
}

void SaveMaster::SaveData() {
  RaiseIfHeard(GameBeginToSave);
  ComputePath();
  if (FileSystem::DataFolderReadOnly()) {
    Log::Debug("progress not saved: another instance owns " + FileSystem::PersistentDataPath());
    return;
  }
  std::string error;
  if (!FileSystem::WriteTextAtomic(_path, JsonRecords::ToText(_save), &error)) {
    Log::Warning("progress could not be saved: " + error);
    return;
  }
  RaiseIfHeard(GameSaved);
}

}  // namespace qr

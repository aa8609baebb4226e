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
  for (int n = 2; FileSystem::Exists(candidate); ++n) candidate = path + ".broken." + std::to_string(n);
  return candidate;
}

void SaveMaster::KeepBrokenFile(const std::string& why) {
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
  Save loaded;
  if (FileSystem::Exists(_path)) {
    std::optional<std::string> text = FileSystem::ReadText(_path);
    if (!text) {
      KeepBrokenFile("it cannot be read");
    } else {
      try {
        JsonRecords::FromText(*text, loaded, _path);
        if (loaded.CurrentLevel < 0) throw FileError(_path, "/CurrentLevel", "a negative count of levels");
      } catch (const FileError& e) {
        loaded = Save{};
        KeepBrokenFile(e.what());
      }
    }
  }
  _save = loaded;
  RaiseIfHeard(GameLoaded);
}

void SaveMaster::SaveData() {
  RaiseIfHeard(GameBeginToSave);
  ComputePath();
  std::string error;
  if (!FileSystem::WriteTextAtomic(_path, JsonRecords::ToText(_save), &error)) {
    Log::Warning("progress could not be saved to " + _path + ": " + error);
    return;
  }
  RaiseIfHeard(GameSaved);
}

}  // namespace qr

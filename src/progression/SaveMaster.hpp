#pragma once
#include <string>

#include "platform/core/Event.hpp"
#include "progression/Save.hpp"

namespace qr {

// Reads and writes the progress record as "Save.json" in the persistent data folder.
// One record for the whole run, shared by every reader and replaced by every load.
class SaveMaster {
 public:
  SaveMaster() = delete;

  static constexpr const char* FileName = "Save.json";

  // Reads the file into the record, or starts a new record when there is none. A file that
  // cannot be used is moved aside (see BrokenCopyPath) with a warning and a new record used;
  // a count past Save::MaxCurrentLevel is taken as that. Where this program does not own the
  // data folder nothing is moved or removed.
  static void LoadData();
  // Writes the record over the file (temporary file, then rename). A failed write leaves the
  // old file, logs a warning and does not raise GameSaved. Where another program owns the
  // data folder nothing is written (a debug line says so) and GameSaved is not raised.
  static void SaveData();
  // The record in use.
  static Save& SaveFile() { return _save; }
  // Full path of the file as last computed.
  static const std::string& Path() { return _path; }

  // Raised when a load begins, before the path is computed.
  static inline Event<> GameBeginToLoad;
  // Raised when the loaded (or new) record is in place.
  static inline Event<> GameLoaded;
  // Raised when a save begins, before the path is computed.
  static inline Event<> GameBeginToSave;
  // Raised after the file has been written.
  static inline Event<> GameSaved;

  // Free name beside the file for a copy of a broken one: "Save.json.broken", then
  // "Save.json.broken.2", "Save.json.broken.3", ...
  static std::string BrokenCopyPath(const std::string& path);

 private:
  static void ComputePath();
  static void KeepBrokenFile(const std::string& why);

  static inline Save _save;
  static inline std::string _path;
};

}  // namespace qr

#pragma once
#include <optional>
#include <string>

#include "platform/core/PageBlock.hpp"

namespace qr {

// File access for the whole program goes through here, so other platforms can swap storage.
class FileSystem {
 public:
  // Whole text of a file, or nothing when it cannot be read.
  static std::optional<std::string> ReadText(const std::string& path);
  // The same into a block of its own pages (see PageBlock), for a large read on a worker thread.
  static std::optional<PageBlock> ReadPages(const std::string& path);
  // Writes to a temporary file of this call's own beside path, then renames it over path, so
  // a crash leaves the old or the new file, never half of one, and two writers never share a
  // temporary file. Every step is checked (write, fsync, close, rename, and an fsync of the
  // folder so the new name survives a power cut). Where no file can be made in the folder
  // but path itself is writable (a folder the player may not write to), path is written in
  // place instead. Creates missing folders. On failure error says which step failed and why,
  // in the system's words, and the old file is left as it was.
  static bool WriteTextAtomic(const std::string& path, const std::string& text, std::string* error = nullptr);
  // Hands what was written to lasting storage: the browser's IndexedDB in the web build (in the
  // background; a page lost before it ends keeps the last complete copy); nothing natively.
  static void Persist();
  // Removes the temporary files of path that writers killed mid-write left behind. Only the
  // owner of the folder may call it: another writer's file would go too.
  static void RemoveStaleTemporaries(const std::string& path);
  // The same for every file of a folder (the data folder when a program comes to own it).
  static void RemoveStaleTemporariesIn(const std::string& folder);
  static bool Exists(const std::string& path);
  static bool Rename(const std::string& from, const std::string& to);
  static bool Remove(const std::string& path);
  static bool CreateDirectories(const std::string& path);
  // Joins two path pieces with the platform separator.
  static std::string Combine(const std::string& a, const std::string& b);

  // The persistent data folder: set by --data-dir, else $XDG_DATA_HOME/quarry-rally, else
  // ~/.local/share/quarry-rally.
  static std::string PersistentDataPath();
  static void SetPersistentDataPath(std::string path) { _dataPath = std::move(path); }
  // True while another program owns the data folder (see DataFolderLock): this one reads it
  // and writes nothing there.
  static bool DataFolderReadOnly() { return _dataReadOnly; }
  static void SetDataFolderReadOnly(bool readOnly) { _dataReadOnly = readOnly; }

  // Test hook: when set, WriteTextAtomic stops after writing the temporary file, as a crash
  // before the rename would, and reports failure.
  static inline bool SimulateCrashBeforeRename = false;

 private:
  static inline std::string _dataPath;
  static inline bool _dataReadOnly = false;
};

}  // namespace qr

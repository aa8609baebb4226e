#pragma once
// Shared by the fuzz targets: the input as text, a scratch folder of the run's own, and the
// content folder the seeds come from.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/FileSystem.hpp"

namespace qr::fuzz {

inline std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder for files the target must write, removed at exit.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qr-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    std::atexit([] { std::filesystem::remove_all(Scratch()); });
    return d;
  }();
  return dir;
}

// For the targets that load a file of the data folder: the scratch folder stands in for it.
inline void UseScratchAsDataFolder() { ::qr::FileSystem::SetPersistentDataPath(Scratch().string()); }

// Writes the input as the data folder's file of that name and returns its path.
inline std::filesystem::path WriteDataFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = Scratch() / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << Text(data, size);
  return file;
}

// Empties the scratch folder, so that no input sees what an earlier one left.
inline void EmptyScratch() {
  for (const auto& e : std::filesystem::directory_iterator(Scratch())) std::filesystem::remove_all(e.path());
}

// An input broke a promise of the loader: libFuzzer keeps it as a finding.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace qr::fuzz

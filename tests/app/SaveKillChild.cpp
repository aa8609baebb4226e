// The child of the kill test: owns the data folder as the game does, reads the progress and
// saves it again and again, one level more each time, until it is killed.
#include <cstdio>

#include "platform/core/DataFolderLock.hpp"
#include "platform/core/FileSystem.hpp"
#include "progression/SaveMaster.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: save_kill_child DATA-DIR\n");
    return 2;
  }
  qr::FileSystem::SetPersistentDataPath(argv[1]);
  qr::DataFolderLock lock;
  // The killed child before it must have let go of the folder.
  if (lock.Acquire(argv[1]) != qr::DataFolderLock::State::Owned) return 3;
  qr::SaveMaster::LoadData();
  // Ready: the kill test's random wait starts now, whatever the start-up cost (sanitizers).
  std::fputc('r', stdout);
  std::fflush(stdout);
  for (;;) {
    ++qr::SaveMaster::SaveFile().CurrentLevel;
    qr::SaveMaster::SaveData();
  }
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Heap.hpp"

namespace qr::test {
namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A cleared scene leaves its memory free inside the heap, below objects that stay (nothing at
// the heap's top to cut off): the pages must still go back.
TEST(Heap, FreedMemoryBelowLiveObjectsLeavesTheProcess) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the C library keeps no pages a call can hand back";
#else
  if (ResidentKb() < 0) GTEST_SKIP() << "no /proc/self/status";
  constexpr std::size_t Blocks = 64 * 1024, Size = 1000;  // about 64 MB, each far below mmap's size
  std::vector<char*> scene(Blocks);
  for (char*& b : scene) {
    b = static_cast<char*>(std::malloc(Size));
    for (std::size_t i = 0; i < Size; i += 64) b[i] = 1;
  }
  char* stays = static_cast<char*>(std::malloc(Size));  // above the scene: no trim at the top
  stays[0] = 1;
  for (char* b : scene) std::free(b);
  const long before = ResidentKb();
  Heap::ReturnFreePages();
  const long after = ResidentKb();
  std::free(stays);
  EXPECT_LT(after, before - 32 * 1024) << before << " KB resident before, " << after << " KB after";
#endif
}

}  // namespace
}  // namespace qr::test

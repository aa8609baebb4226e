#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/HeapTrim.hpp"

namespace qr::test {
namespace {

// Resident kilobytes of this process, or -1 where /proc is not there.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Small blocks freed under one still held cannot go back by shrinking the heap's top: only
// the trim returns their pages.
TEST(HeapTrim, FreedBlocksBelowALiveOneGoBackToTheSystem) {
  if (!HeapTrim::Supported()) GTEST_SKIP() << "the allocator cannot give pages back";
  if (ResidentKb() < 0) GTEST_SKIP() << "no /proc/self/status";
  constexpr std::size_t kBlock = 16 * 1024, kCount = 4096;  // 64 MB
  std::vector<char*> blocks;
  for (std::size_t i = 0; i < kCount; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    std::memset(blocks.back(), 1, kBlock);
  }
  char* pin = static_cast<char*>(std::malloc(kBlock));
  std::memset(pin, 1, kBlock);
  for (char* b : blocks) std::free(b);
  const long before = ResidentKb();
  EXPECT_TRUE(HeapTrim::Run());
  const long after = ResidentKb();
  std::free(pin);
  EXPECT_LT(after, before - 32 * 1024) << before << " KB resident before, " << after << " KB after";
}

}  // namespace
}  // namespace qr::test

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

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

// Minor page faults of this process so far.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Seen by the compiler as read elsewhere, so that a block written and freed is really made.
char* volatile g_block = nullptr;

// Kept, a block freed and asked for again comes back with its pages; given back to the
// system, each of its 512 pages would be faulted in afresh. (Runs last: the setting stays.)
TEST(HeapTrim, KeptMemoryComesBackWithoutFreshPages) {
  if (!HeapTrim::Supported()) GTEST_SKIP() << "the allocator cannot keep pages";
  HeapTrim::KeepFreed(std::size_t{64} << 20, std::size_t{4} << 20);
  constexpr std::size_t kBlock = std::size_t{2} << 20;
  g_block = static_cast<char*>(std::malloc(kBlock));
  std::memset(g_block, 1, kBlock);
  std::free(g_block);
  const long before = MinorFaults();
  g_block = static_cast<char*>(std::malloc(kBlock));
  std::memset(g_block, 2, kBlock);
  const long faults = MinorFaults() - before;
  std::free(g_block);
  EXPECT_LT(faults, 64) << "pages faulted in for a block of 512";
}

}  // namespace
}  // namespace qr::test

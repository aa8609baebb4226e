#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/ObjectPool.hpp"

namespace qr::test {
namespace {

struct Block {
  void* At;
  std::size_t Size;
  unsigned char Fill;
};

// Blocks of every size a pool class can hold, and some it cannot, filled and checked after the
// others were written: overlapping blocks or a short block would spoil a neighbour's bytes.
TEST(ObjectPool, BlocksOfEverySizeAreAlignedAndKeepTheirBytes) {
  std::vector<Block> blocks;
  for (std::size_t size : {1u, 15u, 16u, 17u, 48u, 300u, 1000u, 1024u, 1025u, 5000u})
    for (int copy = 0; copy < 40; ++copy) {
      void* p = ObjectPool::Allocate(size);
      const auto fill = static_cast<unsigned char>(blocks.size() * 7 + 1);
      std::memset(p, fill, size);
      blocks.push_back({p, size, fill});
    }
  for (const Block& b : blocks) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.At) % ObjectPool::Alignment, 0u) << b.Size;
    const auto* bytes = static_cast<const unsigned char*>(b.At);
    for (std::size_t i = 0; i < b.Size; ++i) ASSERT_EQ(bytes[i], b.Fill) << "size " << b.Size << " byte " << i;
  }
  for (const Block& b : blocks) ObjectPool::Release(b.At, b.Size);
}

// What one level frees, the next level's objects take again: the slabs do not grow.
TEST(ObjectPool, FreedBlocksServeTheNextRoundWithoutNewSlabs) {
  auto round = [] {
    std::vector<void*> made;
    for (int i = 0; i < 5000; ++i) made.push_back(ObjectPool::Allocate(200 + (i % 3) * 50));
    for (int i = 0; i < 5000; ++i) ObjectPool::Release(made[static_cast<std::size_t>(i)], 200 + (i % 3) * 50);
  };
  round();
  const std::size_t after = ObjectPool::SlabBytes();
  round();
  round();
  EXPECT_EQ(ObjectPool::SlabBytes(), after);
}

}  // namespace
}  // namespace qr::test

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

// A scene clear gives back every block of its slabs in the order of the tree, not of their
// addresses; the next level's objects must still be laid out in the order they are made.
TEST(ObjectPool, EmptiedSlabsHandOutTheirBlocksInAddressOrderAgain) {
  constexpr std::size_t size = 336;
  std::vector<void*> made;
  for (int i = 0; i < 2000; ++i) made.push_back(ObjectPool::Allocate(size));
  if (ObjectPool::SlabBytes() == 0) {
    for (void* p : made) ObjectPool::Release(p, size);
    GTEST_SKIP() << "blocks come from the general heap in this build (AddressSanitizer)";
  }
  // Back in a scrambled order, one kept, as a scene with a persistent object would.
  std::vector<void*> kept;
  for (std::size_t step : {7u, 3u, 1u})
    for (std::size_t i = 0; i < made.size(); i += step)
      if (made[i]) {
        if (i == 500) kept.push_back(made[i]);
        else ObjectPool::Release(made[i], size);
        made[i] = nullptr;
      }
  std::vector<char*> again;
  for (int i = 0; i < 1999; ++i) again.push_back(static_cast<char*>(ObjectPool::Allocate(size)));
  // Blocks that follow each other in memory follow each other here, apart from the slab of the
  // kept block (about a tenth of them) and the jumps from one slab to the next.
  std::size_t inOrder = 0;
  for (std::size_t i = 1; i < again.size(); ++i)
    if (again[i] == again[i - 1] + size + (16 - size % 16) % 16) ++inOrder;
  EXPECT_GT(inOrder, again.size() * 8 / 10);
  for (char* p : again) ObjectPool::Release(p, size);
  for (void* p : kept) ObjectPool::Release(p, size);
}

}  // namespace
}  // namespace qr::test

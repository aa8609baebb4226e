/*
 * Checks the chunk-to-stone conversion by table: a quarter, cut toward zero, but 1 to 3 chunks
 * give one stone.
 */
#include <gtest/gtest.h>

#include "progression/Pifagor.hpp"

namespace qr::test {
namespace {

TEST(Pifagor, VisualStoneCountShowsFourChunksAsOneAndAnyPositiveCountAsAtLeastOne) {
  struct Case {
    int chunks;
    int stones;
  };
  // The last row expects 536870912, where integer division by 4 would give 536870911.
  const Case cases[] = {{0, 0},  {1, 1},  {3, 1},   {4, 1},   {7, 1},      {8, 2},        {11, 2},
                        {12, 3}, {-3, 0}, {-4, -1}, {-7, -1}, {-8, -2},   {5000, 1250},  {2147483647, 536870912}};
  for (const Case& c : cases) EXPECT_EQ(Pifagor::GetVisualStoneCount(c.chunks), c.stones) << c.chunks << " chunks";
}

}  // namespace
}  // namespace qr::test

#include "progression/Pifagor.hpp"

namespace qr {

int Pifagor::GetVisualStoneCount(int inputStone) {
  // Single precision on purpose: past 2^24 chunks the shown count follows the float product.
  const int stones = static_cast<int>(static_cast<float>(inputStone) * 0.25f);
  if (inputStone >= 1 && stones == 0) return 1;
  return stones;
}

}  // namespace qr

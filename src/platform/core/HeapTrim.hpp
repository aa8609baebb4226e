#pragma once
#include <cstddef>

namespace qr {

// Hands the allocator's free pages back to the system. Blocks that come and go every frame
// (the software GL's binned triangles, re-uploaded buffers) leave freed pages resident in
// the heap, so the process's peak grows past what it holds; doing this now and then keeps
// the resident size near what is in use. Costs about a millisecond on a 100 MB heap.
class HeapTrim {
 public:
  // False where the allocator cannot do it (anything but glibc): Run then does nothing.
  static bool Supported();
  // Returns the free pages now; true when any went back.
  static bool Run();
  // The other way round, for a run that loads level after level with nothing drawn: up to
  // bytes of free memory stay at the heap's top instead of going back, and blocks up to
  // largest come from the heap instead of pages mapped for each, so that what one level lets
  // go of serves the next without being faulted in afresh. Nothing where unsupported.
  static void KeepFreed(std::size_t bytes, std::size_t largest);
};

}  // namespace qr

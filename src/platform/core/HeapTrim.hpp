#pragma once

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
};

}  // namespace qr

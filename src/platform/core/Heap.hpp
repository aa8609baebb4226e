#pragma once

namespace qr {

// The process's heap as the C library keeps it.
class Heap {
 public:
  // Hands the pages of freed heap memory back to the system. Freed memory stays resident
  // otherwise, so a scene cleared before the next is built would still count toward the
  // process's peak while the next one takes fresh pages. Does nothing where the C library
  // has no such call.
  static void ReturnFreePages();
};

}  // namespace qr

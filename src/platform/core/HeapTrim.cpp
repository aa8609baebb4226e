#include "platform/core/HeapTrim.hpp"

#include <cstdlib>  // defines __GLIBC__ where it applies

// The address sanitizer brings its own allocator, which keeps its pages.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QR_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QR_OWN_ALLOCATOR 1
#endif
#if defined(__GLIBC__) && !defined(QR_OWN_ALLOCATOR)
#define QR_HEAP_TRIM 1
#include <malloc.h>
#endif

namespace qr {

bool HeapTrim::Supported() {
#if defined(QR_HEAP_TRIM)
  return true;
#else
  return false;
#endif
}

void HeapTrim::KeepFreed(std::size_t bytes, std::size_t largest) {
#if defined(QR_HEAP_TRIM)
  // Either setting stops the allocator from moving its own limits, so both are given.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes));
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(largest));
#else
  (void)bytes;
  (void)largest;
#endif
}

bool HeapTrim::Run() {
#if defined(QR_HEAP_TRIM)
  return malloc_trim(0) != 0;
#else
  return false;
#endif
}

}  // namespace qr

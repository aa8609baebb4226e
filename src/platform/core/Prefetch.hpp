#pragma once

namespace qr {

// Asks for the cache line at p ahead of reading it. GCC 12 throws __builtin_prefetch away
// once the call that makes it is inlined into a loop (dead-code elimination takes it for
// a load nobody reads), so on x86 it is an instruction the compiler keeps.
inline void Prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

}  // namespace qr

#pragma once
#include <cstddef>
#include <new>

namespace qr {

// Memory for scene objects and components. A level makes and frees tens of thousands of them
// at once; the general heap serves that slowly and spends a scene clear merging what it
// frees. Blocks come in steps of 16 bytes from slabs of one block size and go back to their
// slab, so the next level reuses them; a slab whose blocks have all come back hands them out
// again from its start, so that a new level's objects lie in memory in the order they are
// made. Slabs stay with the program. Not for use from more than one thread (the game has
// one). Under AddressSanitizer every block comes from the general heap, so misuse is still
// caught.
class ObjectPool {
 public:
  static constexpr std::size_t Alignment = 16;
  // Largest block the pool serves; larger ones come from the general heap.
  static constexpr std::size_t MaxBlock = 1024;

  // A block of at least size bytes, aligned to Alignment. Throws std::bad_alloc.
  static void* Allocate(std::size_t size);
  // Gives back a block that Allocate returned for the same size.
  static void Release(void* block, std::size_t size) noexcept;
  // Bytes of slabs the pool holds (used or free), for memory figures.
  static std::size_t SlabBytes();
};

// A standard allocator on the pool, for the small lists every scene object holds.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > ObjectPool::MaxBlock / sizeof(T)) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(ObjectPool::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n > ObjectPool::MaxBlock / sizeof(T)) ::operator delete(p);
    else ObjectPool::Release(p, n * sizeof(T));
  }
  template <class U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

// Class-level operators that put a class and every class derived from it in the pool. The
// class must have a virtual destructor or no derived classes, so that delete passes the size
// it was made with; over-aligned classes use the general heap.
#define QR_POOLED_ALLOCATION                                                                \
  static void* operator new(std::size_t size) { return ::qr::ObjectPool::Allocate(size); }  \
  static void operator delete(void* p, std::size_t size) noexcept {                          \
    ::qr::ObjectPool::Release(p, size);                                                      \
  }                                                                                          \
  static void* operator new(std::size_t size, std::align_val_t a) {                          \
    return ::operator new(size, a);                                                          \
  }                                                                                          \
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {           \
    ::operator delete(p, a);                                                                 \
  }

}  // namespace qr

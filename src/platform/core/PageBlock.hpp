#pragma once
#include <cstddef>

namespace qr {

// A block of memory that large blocks take straight from the system and give back the moment
// they are freed. Made on a worker thread, a megabyte block from the heap would stay with that
// thread's heap after it is freed, where the rest of the program cannot use it. Small blocks
// come from the heap as usual. Contents are kept across a resize.
class PageBlock {
 public:
  PageBlock() = default;
  explicit PageBlock(std::size_t bytes) { Resize(bytes); }
  ~PageBlock();
  PageBlock(PageBlock&& o) noexcept : _data(o._data), _size(o._size), _mapped(o._mapped) {
    o._data = nullptr;
    o._size = 0;
    o._mapped = 0;
  }
  PageBlock& operator=(PageBlock&& o) noexcept;
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;

  void* Data() const { return _data; }
  std::size_t Size() const { return _size; }
  // Throws std::bad_alloc when the memory cannot be had.
  void Resize(std::size_t bytes);

  // Blocks from this size up are mapped pages.
  static constexpr std::size_t MappedFrom = std::size_t{256} << 10;

  // The same for memory a container manages itself; Free must be given the size taken.
  static void* Take(std::size_t bytes);
  static void Free(void* p, std::size_t bytes) noexcept;

  // Up to this many bytes of freed mapped blocks are kept, pages and all, for the next block
  // of their size instead of going back to the system. A run with no window loads level after
  // level and needs the same blocks at each load: kept, their pages are not taken fresh from
  // the system (and faulted in) every time. 0, the default, gives blocks back as they are
  // freed and lets go of those kept. Any thread.
  static void KeepFreed(std::size_t bytes);
  // Bytes of mapped blocks kept now, for memory figures.
  static std::size_t KeptBytes();

 private:
  void Release();
  void* _data = nullptr;
  std::size_t _size = 0;
  std::size_t _mapped = 0;  // bytes mapped, 0 when the block is on the heap
};

// For containers whose large buffers should be pages of their own (see PageBlock): a list that
// grows to megabytes while a level is read is given back when it goes, instead of staying in
// the heap for the rest of the level.
template <class T> struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <class U> PageAllocator(const PageAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(PageBlock::Take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { PageBlock::Free(p, n * sizeof(T)); }
  template <class U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

}  // namespace qr

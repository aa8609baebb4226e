#include "platform/core/PageBlock.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#define QR_PAGES 1
#else
#define QR_PAGES 0
#endif

namespace qr {

#if QR_PAGES
namespace {

// Mappings come in powers of two, so that a freed one fits the next block of about its size.
// Only the pages written are ever resident, so the rounding costs address space alone.
std::size_t MappedSize(std::size_t bytes) { return std::bit_ceil(bytes); }

struct Kept {
  std::mutex Lock;
  std::size_t Limit = 0;
  std::size_t Bytes = 0;
  std::vector<std::pair<void*, std::size_t>> Blocks;  // most recently freed last
};

// Never destroyed: blocks may still be freed while the program's statics go.
Kept& Store() {
  static Kept* kept = new Kept();
  return *kept;
}

// The kept block of just size bytes, or (not exact) of the fewest bytes from size up; null when
// none is kept. mapped is set to the block's size.
void* FromKept(std::size_t size, bool exact, std::size_t& mapped) {
  Kept& k = Store();
  std::lock_guard<std::mutex> hold(k.Lock);
  std::size_t best = k.Blocks.size();
  for (std::size_t i = k.Blocks.size(); i-- > 0;) {
    const std::size_t have = k.Blocks[i].second;
    if (have < size || (exact && have != size)) continue;
    if (best == k.Blocks.size() || have < k.Blocks[best].second) best = i;
    if (have == size) break;
  }
  if (best == k.Blocks.size()) return nullptr;
  void* p = k.Blocks[best].first;
  mapped = k.Blocks[best].second;
  k.Blocks.erase(k.Blocks.begin() + static_cast<std::ptrdiff_t>(best));
  k.Bytes -= mapped;
  return p;
}

void* Map(std::size_t size, bool exact, std::size_t& mapped) {
  if (void* p = FromKept(size, exact, mapped)) return p;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  mapped = size;
  return p;
}

void Unmap(void* p, std::size_t size) noexcept {
  {
    Kept& k = Store();
    std::lock_guard<std::mutex> hold(k.Lock);
    if (k.Bytes + size <= k.Limit) {
      try {
        k.Blocks.emplace_back(p, size);
        k.Bytes += size;
        return;
      } catch (...) {
        // No room to note it: it goes back instead.
      }
    }
  }
  ::munmap(p, size);
}

}  // namespace
#endif

void PageBlock::KeepFreed(std::size_t bytes) {
#if QR_PAGES
  std::vector<std::pair<void*, std::size_t>> gone;
  {
    Kept& k = Store();
    std::lock_guard<std::mutex> hold(k.Lock);
    k.Limit = bytes;
    while (k.Bytes > k.Limit) {
      // The oldest go first: the newest are the likeliest to be asked for again.
      gone.push_back(k.Blocks.front());
      k.Bytes -= k.Blocks.front().second;
      k.Blocks.erase(k.Blocks.begin());
    }
  }
  for (auto [p, size] : gone) ::munmap(p, size);
#else
  (void)bytes;
#endif
}

std::size_t PageBlock::KeptBytes() {
#if QR_PAGES
  Kept& k = Store();
  std::lock_guard<std::mutex> hold(k.Lock);
  return k.Bytes;
#else
  return 0;
#endif
}

PageBlock::~PageBlock() { Release(); }

void* PageBlock::Take(std::size_t bytes) {
#if QR_PAGES
  // The caller gives back the size it asked for, so only a block of just that size will do.
  std::size_t mapped = 0;
  if (bytes >= MappedFrom) return Map(MappedSize(bytes), true, mapped);
#endif
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void PageBlock::Free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
#if QR_PAGES
  if (bytes >= MappedFrom) return Unmap(p, MappedSize(bytes));
#else
  (void)bytes;
#endif
  std::free(p);
}

PageBlock& PageBlock::operator=(PageBlock&& o) noexcept {
  if (this != &o) {
    Release();
    _data = o._data;
    _size = o._size;
    _mapped = o._mapped;
    o._data = nullptr;
    o._size = 0;
    o._mapped = 0;
  }
  return *this;
}

void PageBlock::Release() {
#if QR_PAGES
  if (_mapped) Unmap(_data, _mapped);
  else std::free(_data);
#else
  std::free(_data);
#endif
  _data = nullptr;
  _size = 0;
  _mapped = 0;
}

void PageBlock::Resize(std::size_t bytes) {
  if (bytes == _size) return;
  if (bytes == 0) return Release();
#if QR_PAGES
  if (bytes >= MappedFrom) {
    const std::size_t wanted = MappedSize(bytes);
    std::size_t mapped = wanted;
    void* p = nullptr;
    if (!_mapped) {
      p = Map(wanted, false, mapped);
      if (_data) {
        std::memcpy(p, _data, _size < bytes ? _size : bytes);
        std::free(_data);
      }
    } else if (bytes <= _mapped && (bytes > _size || wanted * 2 > _mapped)) {
      // Room enough; a block that shrinks to half or less gives the rest back.
      p = _data;
      mapped = _mapped;
    } else if (bytes > _mapped && (p = FromKept(wanted, false, mapped))) {
      // Copying what the block holds costs less than faulting in the system's fresh pages.
      std::memcpy(p, _data, _size);
      Unmap(_data, _mapped);
    } else {
      p = ::mremap(_data, _mapped, wanted, MREMAP_MAYMOVE);
      if (p == MAP_FAILED) throw std::bad_alloc();
    }
    _data = p;
    _size = bytes;
    _mapped = mapped;
    return;
  }
  if (_mapped) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    std::memcpy(p, _data, bytes);
    Unmap(_data, _mapped);
    _data = p;
    _size = bytes;
    _mapped = 0;
    return;
  }
#endif
  void* p = std::realloc(_data, bytes);
  if (!p) throw std::bad_alloc();
  _data = p;
  _size = bytes;
}

}  // namespace qr

#include "platform/core/PageBlock.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#define QR_PAGES 1
#else
#define QR_PAGES 0
#endif

namespace qr {

PageBlock::~PageBlock() { Release(); }

void* PageBlock::Take(std::size_t bytes) {
#if QR_PAGES
  if (bytes >= MappedFrom) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
#endif
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void PageBlock::Free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
#if QR_PAGES
  if (bytes >= MappedFrom) {
    ::munmap(p, bytes);
    return;
  }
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
    o._mapped = false;
  }
  return *this;
}

void PageBlock::Release() {
#if QR_PAGES
  if (_mapped) ::munmap(_data, _size);
  else std::free(_data);
#else
  std::free(_data);
#endif
  _data = nullptr;
  _size = 0;
  _mapped = false;
}

void PageBlock::Resize(std::size_t bytes) {
  if (bytes == _size) return;
  if (bytes == 0) return Release();
#if QR_PAGES
  if (bytes >= MappedFrom) {
    void* p;
    if (_mapped) {
      p = ::mremap(_data, _size, bytes, MREMAP_MAYMOVE);
    } else {
      p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p != MAP_FAILED && _data) {
        std::memcpy(p, _data, _size < bytes ? _size : bytes);
        std::free(_data);
      }
    }
    if (p == MAP_FAILED) throw std::bad_alloc();
    _data = p;
    _size = bytes;
    _mapped = true;
    return;
  }
  if (_mapped) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    std::memcpy(p, _data, bytes);
    ::munmap(_data, _size);
    _data = p;
    _size = bytes;
    _mapped = false;
    return;
  }
#endif
  void* p = std::realloc(_data, bytes);
  if (!p) throw std::bad_alloc();
  _data = p;
  _size = bytes;
}

}  // namespace qr

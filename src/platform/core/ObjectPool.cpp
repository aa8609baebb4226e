#include "platform/core/ObjectPool.hpp"

#include <array>
#include <cstdint>

namespace qr {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Pooled = false;
#else
constexpr bool Pooled = true;
#endif
#else
constexpr bool Pooled = true;
#endif

constexpr std::size_t SlabSize = 64 * 1024;
constexpr std::size_t RegionSlabs = 16;
constexpr std::size_t Classes = ObjectPool::MaxBlock / ObjectPool::Alignment;

struct FreeBlock {
  FreeBlock* Next;
};

// The head of a slab, in its first bytes; a slab is aligned to its size, so a block finds its
// slab by masking its address. Blocks given back go to their own slab's list; a slab whose
// blocks have all come back starts over at its first block, so that the next level's objects
// lie in memory in the order they are made, and walks over them read memory in order.
struct Slab {
  FreeBlock* Free = nullptr;  // blocks given back, most recent first
  char* First = nullptr;      // first block
  char* Bump = nullptr;       // first block never handed out since the slab started over
  char* End = nullptr;        // end of the last whole block
  std::size_t Block = 0;
  std::size_t Live = 0;
  Slab* NextWithRoom = nullptr;
  bool Full() const { return !Free && Bump == End; }
};

struct Pools {
  // The slab each class takes blocks from, and the other slabs of the class with room.
  std::array<Slab*, Classes + 1> Current{};
  std::array<Slab*, Classes + 1> WithRoom{};
  std::size_t SlabCount = 0;
  char* RegionNext = nullptr;
  char* RegionEnd = nullptr;
};

// Never destroyed: objects may still be freed while the program's statics go.
Pools& State() {
  static Pools* pools = new Pools();
  return *pools;
}

std::size_t ClassOf(std::size_t size) { return (size + ObjectPool::Alignment - 1) / ObjectPool::Alignment; }

Slab* SlabOf(void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t{SlabSize} - 1));
}

// Slabs are cut from regions of several, so that aligning them wastes little address space.
char* NewSlabMemory(Pools& pools) {
  if (pools.RegionNext == pools.RegionEnd) {
    char* region = static_cast<char*>(::operator new(RegionSlabs * SlabSize + SlabSize));
    const auto at = reinterpret_cast<std::uintptr_t>(region);
    pools.RegionNext = region + ((SlabSize - at % SlabSize) % SlabSize);
    pools.RegionEnd = pools.RegionNext + RegionSlabs * SlabSize;
  }
  char* memory = pools.RegionNext;
  pools.RegionNext += SlabSize;
  return memory;
}

Slab* NewSlab(Pools& pools, std::size_t cls) {
  char* memory = NewSlabMemory(pools);
  ++pools.SlabCount;
  auto* s = new (memory) Slab();
  s->Block = cls * ObjectPool::Alignment;
  const std::size_t head = (sizeof(Slab) + s->Block - 1) / s->Block * s->Block;
  s->First = memory + head;
  s->Bump = s->First;
  s->End = s->First + (SlabSize - head) / s->Block * s->Block;
  return s;
}

// Makes a slab with room the current one of its class.
Slab* NextSlab(Pools& pools, std::size_t cls) {
  Slab* s = pools.WithRoom[cls];
  if (s) {
    pools.WithRoom[cls] = s->NextWithRoom;
    s->NextWithRoom = nullptr;
  } else {
    s = NewSlab(pools, cls);
  }
  pools.Current[cls] = s;
  return s;
}

}  // namespace

void* ObjectPool::Allocate(std::size_t size) {
  if (!Pooled || size > MaxBlock || size == 0) return ::operator new(size);
  Pools& pools = State();
  const std::size_t cls = ClassOf(size);
  Slab* s = pools.Current[cls];
  if (!s || s->Full()) s = NextSlab(pools, cls);
  void* b;
  if (s->Free) {
    b = s->Free;
    s->Free = s->Free->Next;
  } else {
    b = s->Bump;
    s->Bump += s->Block;
  }
  ++s->Live;
  return b;
}

void ObjectPool::Release(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (!Pooled || size > MaxBlock || size == 0) {
    ::operator delete(block);
    return;
  }
  Pools& pools = State();
  Slab* s = SlabOf(block);
  const std::size_t cls = s->Block / ObjectPool::Alignment;
  // A full slab other than the current one is on no list; it has room again now.
  if (s->Full() && s != pools.Current[cls]) {
    s->NextWithRoom = pools.WithRoom[cls];
    pools.WithRoom[cls] = s;
  }
  if (--s->Live == 0) {
    s->Free = nullptr;
    s->Bump = s->First;
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->Next = s->Free;
  s->Free = b;
}

std::size_t ObjectPool::SlabBytes() { return State().SlabCount * SlabSize; }

}  // namespace qr

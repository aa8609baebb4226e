#include "platform/core/ObjectPool.hpp"

#include <array>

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
constexpr std::size_t Classes = ObjectPool::MaxBlock / ObjectPool::Alignment;

struct FreeBlock {
  FreeBlock* Next;
};

struct Pools {
  std::array<FreeBlock*, Classes + 1> Free{};
  std::size_t SlabCount = 0;
};

// Never destroyed: objects may still be freed while the program's statics go.
Pools& State() {
  static Pools* pools = new Pools();
  return *pools;
}

std::size_t ClassOf(std::size_t size) { return (size + ObjectPool::Alignment - 1) / ObjectPool::Alignment; }

// Cuts a new slab into blocks of one class, the first block at the head of the list.
void Refill(Pools& pools, std::size_t cls) {
  const std::size_t block = cls * ObjectPool::Alignment;
  char* slab = static_cast<char*>(::operator new(SlabSize));
  ++pools.SlabCount;
  const std::size_t count = SlabSize / block;
  FreeBlock* head = pools.Free[cls];
  for (std::size_t i = count; i-- > 0;) {
    auto* b = reinterpret_cast<FreeBlock*>(slab + i * block);
    b->Next = head;
    head = b;
  }
  pools.Free[cls] = head;
}

}  // namespace

void* ObjectPool::Allocate(std::size_t size) {
  if (!Pooled || size > MaxBlock || size == 0) return ::operator new(size);
  Pools& pools = State();
  const std::size_t cls = ClassOf(size);
  if (!pools.Free[cls]) Refill(pools, cls);
  FreeBlock* b = pools.Free[cls];
  pools.Free[cls] = b->Next;
  return b;
}

void ObjectPool::Release(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (!Pooled || size > MaxBlock || size == 0) {
    ::operator delete(block);
    return;
  }
  Pools& pools = State();
  const std::size_t cls = ClassOf(size);
  auto* b = static_cast<FreeBlock*>(block);
  b->Next = pools.Free[cls];
  pools.Free[cls] = b;
}

std::size_t ObjectPool::SlabBytes() { return State().SlabCount * SlabSize; }

}  // namespace qr

#include "vesk/IR/StorageUniquer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vesk {

namespace {
// Slabs start small so that a context that holds little costs little, then double up to a size
// where the per-slab header no longer matters.
constexpr size_t kFirstSlabSize = 4096;
constexpr size_t kMaxSlabSize = size_t(1) << 20;
// A request of more than this gets a slab of its own so the current slab is not wasted.
constexpr size_t kLargeAllocation = kFirstSlabSize / 2;
// Rehashing starts from this many slots.
constexpr size_t kInitialTableSlots = 64;
}  // namespace

struct StorageAllocator::Slab {
  Slab* next;
};

struct StorageAllocator::Destructor {
  Destructor* next;
  void* object;
  void (*destroy)(void*);
};

StorageAllocator::~StorageAllocator() {
  for (Destructor* d = destructors_; d != nullptr; d = d->next) d->destroy(d->object);
  for (Slab* slab = slabs_; slab != nullptr;) {
    Slab* next = slab->next;
    std::free(slab);
    slab = next;
  }
}

void* StorageAllocator::allocateSlow(size_t bytes, size_t alignment) {
  size_t header = (sizeof(Slab) + alignment - 1) & ~(alignment - 1);
  if (bytes > kLargeAllocation) {
    // Kept behind the head so the current slab stays in use.
    auto* slab = static_cast<Slab*>(std::malloc(header + bytes));
    if (slab == nullptr) throw std::bad_alloc();
    if (slabs_ != nullptr) {
      slab->next = slabs_->next;
      slabs_->next = slab;
    } else {
      slab->next = nullptr;
      slabs_ = slab;
    }
    bytesAllocated_ += header + bytes;
    return reinterpret_cast<char*>(slab) + header;
  }
  size_t size = std::min(kFirstSlabSize << std::min(slabCount_, 16u), kMaxSlabSize);
  auto* slab = static_cast<Slab*>(std::malloc(size));
  if (slab == nullptr) throw std::bad_alloc();
  slab->next = slabs_;
  slabs_ = slab;
  ++slabCount_;
  bytesAllocated_ += size;
  cur_ = reinterpret_cast<uintptr_t>(slab) + sizeof(Slab);
  end_ = reinterpret_cast<uintptr_t>(slab) + size;
  return allocate(bytes, alignment);
}

void StorageAllocator::registerDestructor(void* object, void (*destroy)(void*)) {
  auto* d = allocate<Destructor>();
  *d = Destructor{destructors_, object, destroy};
  destructors_ = d;
}

zarn::StringRef StorageAllocator::copyInto(zarn::StringRef text) {
  if (text.empty()) return zarn::StringRef();
  char* copy = allocate<char>(text.size());
  std::memcpy(copy, text.data(), text.size());
  return zarn::StringRef(copy, text.size());
}

namespace detail {

StorageTable::~StorageTable() { std::free(storages); }

void StorageTable::grow() {
  size_t oldCapacity = tags ? mask + 1 : 0;
  size_t capacity = oldCapacity ? oldCapacity * 2 : kInitialTableSlots;
  BaseStorage** oldStorages = storages;
  uint32_t* oldHashes = hashes;
  uint8_t* oldTags = tags;
  constexpr size_t kSlotBytes = sizeof(BaseStorage*) + sizeof(uint32_t) + sizeof(uint8_t);
  char* block = static_cast<char*>(std::malloc(capacity * kSlotBytes));
  if (block == nullptr) throw std::bad_alloc();
  storages = reinterpret_cast<BaseStorage**>(block);
  hashes = reinterpret_cast<uint32_t*>(block + capacity * sizeof(BaseStorage*));
  tags = reinterpret_cast<uint8_t*>(hashes + capacity);
  // Only the tags say whether a slot is full: the rest is written before it is read.
  std::memset(tags, kEmptyTag, capacity);
  mask = capacity - 1;
  // Copies of the members the loop writes through, which the compiler must otherwise assume the
  // stores may change and reload every slot.
  BaseStorage** newStorages = storages;
  uint32_t* newHashes = hashes;
  uint8_t* newTags = tags;
  size_t newMask = mask;
  for (size_t i = 0; i < oldCapacity; ++i) {
    if (oldTags[i] == kEmptyTag) continue;
    // The tag came from the hash's top bits, which the kept 32 do not hold, so it moves as is.
    size_t slot = oldHashes[i] & newMask;
    while (newTags[slot] != kEmptyTag) slot = (slot + 1) & newMask;
    newStorages[slot] = oldStorages[i];
    newHashes[slot] = oldHashes[i];
    newTags[slot] = oldTags[i];
  }
  std::free(oldStorages);
}

}  // namespace detail
}  // namespace vesk

#ifndef VESK_IR_STORAGEUNIQUER_H
#define VESK_IR_STORAGEUNIQUER_H

// How types and attributes are defined and uniqued, by this library and by dialects.
//
// A storage class derives from TypeStorage (Types.h), ShapedTypeStorage (BuiltinTypes.h) or
// AttributeStorage (Attributes.h) and declares:
//   using KeyTy = ...;                                    // what identifies one instance
//   static size_t hashKey(const KeyTy&);                  // any hash; the uniquer mixes it again
//   bool operator==(const KeyTy&) const;
//   static Storage* construct(StorageAllocator&, const KeyTy&);  // copies arrays into the arena
// `ctx->getUniquer().get<Storage>(kind, key)` then returns the one storage for (kind, key).
// Storages live until the context dies; their destructors run then (trivial ones cost nothing).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "vesk/IR/Export.h"
#include "zarn/ArrayRef.h"
#include "zarn/Hashing.h"
#include "zarn/LogicalResult.h"
#include "zarn/StringRef.h"

namespace vesk {

class VeskContext;

// Kind numbers: each library owns a range. The builtin types and attributes of this library use
// [1, kFirstDialectKind); a dialect takes its own range from kFirstDialectKind up. Types and
// attributes are numbered separately (a type kind and an attribute kind may share a number).
inline constexpr unsigned kFirstDialectKind = 1000;

// A bump arena owned by the context; nothing is freed before the context dies.
class VESK_IR_API StorageAllocator {
 public:
  StorageAllocator() = default;
  StorageAllocator(const StorageAllocator&) = delete;
  StorageAllocator& operator=(const StorageAllocator&) = delete;
  ~StorageAllocator();

  void* allocate(size_t bytes, size_t alignment) {
    uintptr_t aligned = (cur_ + alignment - 1) & ~(uintptr_t(alignment) - 1);
    if (aligned + bytes > end_ || cur_ == 0) return allocateSlow(bytes, alignment);
    cur_ = aligned + bytes;
    return reinterpret_cast<void*>(aligned);
  }
  template <class T>
  T* allocate(size_t count = 1) {
    return static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
  }
  // Builds a T in the arena; its destructor runs when the context dies unless it is trivial.
  template <class T, class... Args>
  T* create(Args&&... args) {
    T* object = new (allocate<T>()) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>)
      registerDestructor(object, [](void* p) { static_cast<T*>(p)->~T(); });
    return object;
  }
  template <class T>
  zarn::ArrayRef<T> copyInto(zarn::ArrayRef<T> elements) {
    static_assert(std::is_trivially_copyable_v<T>, "arena arrays hold plain handles and numbers");
    if (elements.empty()) return {};
    T* copy = allocate<T>(elements.size());
    std::memcpy(static_cast<void*>(copy), elements.data(), sizeof(T) * elements.size());
    return zarn::ArrayRef<T>(copy, elements.size());
  }
  zarn::StringRef copyInto(zarn::StringRef text);

  // Bytes handed out by the arena so far (slabs included), for measurements.
  size_t getBytesAllocated() const { return bytesAllocated_; }

 private:
  void* allocateSlow(size_t bytes, size_t alignment);
  void registerDestructor(void* object, void (*destroy)(void*));

  struct Slab;
  struct Destructor;
  uintptr_t cur_ = 0;
  uintptr_t end_ = 0;
  Slab* slabs_ = nullptr;
  Destructor* destructors_ = nullptr;
  size_t bytesAllocated_ = 0;
  unsigned slabCount_ = 0;
};

// What every uniqued storage starts with. Kinds are plain numbers so that kind tests hold across
// shared libraries.
class BaseStorage {
 public:
  enum Flags : uint32_t {
    kShaped = 1u << 0,      // derives from ShapedTypeStorage
    kIdentified = 1u << 1,  // uniqued by an identifier; a body may be set later
    kLocation = 1u << 2,    // a location attribute
  };
  unsigned getKind() const { return kind_; }
  uint32_t getFlags() const { return flags_; }
  bool hasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
  VeskContext* getContext() const { return context_; }

 protected:
  explicit BaseStorage(uint32_t flags = 0) : flags_(flags) {}
  void addFlags(uint32_t flags) { flags_ |= flags; }

 private:
  friend class StorageUniquer;
  unsigned kind_ = 0;
  uint32_t flags_ = 0;
  VeskContext* context_ = nullptr;
};

// Which table a storage is uniqued in: each storage class says so through `kCategory`.
enum class StorageCategory : unsigned { Type, Attribute, OperationName };

namespace detail {

// Mixes every bit of a value into every bit of the hash, so that keys differing only in their
// high bits land apart.
inline size_t mixHash(uint64_t value) { return zarn::hashInteger(value); }
// The same for the address of a storage or an object.
inline size_t mixAddress(const void* address) {
  return zarn::hashAddress(reinterpret_cast<uintptr_t>(address));
}
inline size_t combineHash(size_t seed, size_t value) { return zarn::hashCombine(seed, value); }
// Hashes an array of trivially copyable elements without padding (handles, numbers).
template <class T>
size_t hashArray(zarn::ArrayRef<T> elements) {
  static_assert(std::has_unique_object_representations_v<T>, "padding would be hashed");
  return zarn::hashBytes(elements.data(), elements.size() * sizeof(T));
}
// Names are short: up to 16 bytes are read as at most two overlapping words.
inline size_t hashString(zarn::StringRef text) {
  const char* p = text.data();
  size_t n = text.size();
  auto load = [](const char* at, auto word) {
    std::memcpy(&word, at, sizeof(word));
    return static_cast<uint64_t>(word);
  };
  if (n > 16) return zarn::hashBytes(p, n);
  uint64_t low = 0, high = 0;
  if (n >= 8) {
    low = load(p, uint64_t());
    high = load(p + n - 8, uint64_t());
  } else if (n >= 4) {
    low = load(p, uint32_t()) | (load(p + n - 4, uint32_t()) << 32);
  } else if (n > 0) {
    low = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 |
          uint64_t(uint8_t(p[n - 1])) << 16;
  }
  return combineHash(combineHash(n, low), high);
}

// The key of a handle to uniqued storage (a type, an attribute, a location, an operation name) in
// DenseMap and std::hash: equal handles point at the same storage, so the pointer is the key.
template <class Handle>
struct HandleKeyInfo {
  static size_t getHashValue(Handle handle) { return mixAddress(handle.getAsOpaquePointer()); }
  static bool isEqual(Handle a, Handle b) { return a == b; }
  size_t operator()(Handle handle) const { return getHashValue(handle); }
};

// Open-addressed table of storages; nothing is ever erased. A probe reads one byte a slot, a tag
// of the hash, so that looking for a key, most often a new one, stays within an array a thirteenth
// of the table's size, and reads a storage only where the tags match. Each slot keeps the low 32
// bits of its hash, all that an index takes (2^32 slots would be 52 GiB), so growing rehashes no
// key.
struct VESK_IR_API StorageTable {
  StorageTable() = default;
  StorageTable(const StorageTable&) = delete;
  StorageTable& operator=(const StorageTable&) = delete;
  ~StorageTable();

  // Room for one more entry at a load of at most 3/4.
  void reserveOne() {
    if ((count + 1) * 4 > (mask + 1) * 3 || tags == nullptr) grow();
  }
  // The slot of the storage with `hash` that `isEqual` accepts, or else the empty slot where it
  // belongs (whose `storageAt` is null).
  template <class IsEqual>
  size_t probe(size_t hash, const IsEqual& isEqual) const {
    uint8_t tag = tagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint8_t slotTag = tags[i];
      if (slotTag == kEmptyTag) return i;
      if (slotTag == tag && isEqual(storages[i])) return i;
    }
  }
  size_t findEmpty(size_t hash) const {
    return probe(hash, [](const BaseStorage*) { return false; });
  }
  BaseStorage* storageAt(size_t slot) const {
    return tags[slot] == kEmptyTag ? nullptr : storages[slot];
  }
  // Puts `storage` in the empty `slot` that `probe` gave for `hash`.
  void fill(size_t slot, size_t hash, BaseStorage* storage) {
    storages[slot] = storage;
    hashes[slot] = static_cast<uint32_t>(hash);
    tags[slot] = tagOf(hash);
    ++count;
  }
  void grow();

  // A full slot's tag has the high bit set: the top 7 bits of the hash, which the index does not
  // use below 2^57 slots.
  static constexpr uint8_t kEmptyTag = 0;
  static uint8_t tagOf(size_t hash) {
    return static_cast<uint8_t>(0x80 | (static_cast<uint64_t>(hash) >> 57));
  }

  // One allocation: the storages, then the hashes, then the tags.
  BaseStorage** storages = nullptr;
  uint32_t* hashes = nullptr;
  uint8_t* tags = nullptr;
  size_t mask = 0;
  size_t count = 0;
};

}  // namespace detail

// Uniques storages by (kind, key) with one hash probe per get; owned by the context.
class VESK_IR_API StorageUniquer {
 public:
  StorageUniquer(VeskContext* context, StorageAllocator& allocator)
      : context_(context), allocator_(allocator) {}
  StorageUniquer(const StorageUniquer&) = delete;
  StorageUniquer& operator=(const StorageUniquer&) = delete;

  // The one storage of `kind` for `key`; constructed in the arena only the first time.
  template <class Storage, class Key>
  Storage* get(unsigned kind, const Key& key) {
    const typename Storage::KeyTy& k = key;
    detail::StorageTable& table = tableFor<Storage>();
    table.reserveOne();
    size_t hash = detail::combineHash(kind, Storage::hashKey(k));
    size_t slot = table.probe(hash, [&](const BaseStorage* s) {
      return s->getKind() == kind && static_cast<const Storage&>(*s) == k;
    });
    if (BaseStorage* found = table.storageAt(slot)) return static_cast<Storage*>(found);
    BaseStorage** before = table.storages;
    size_t countBefore = table.count;
    Storage* storage = Storage::construct(allocator_, k);
    initialize(storage, kind);
    // A construct that made other storages of the same table may have taken or moved the slot.
    if (table.storages != before || table.count != countBefore) {
      table.reserveOne();
      slot = table.findEmpty(hash);
    }
    table.fill(slot, hash, storage);
    return storage;
  }

  // For storages that are uniqued by an identifier only (KeyTy is the identifier) and carry a
  // body set later through mutate(); the same identifier gives the same storage.
  template <class Storage, class Key>
  Storage* getIdentified(unsigned kind, const Key& identifier) {
    Storage* storage = get<Storage>(kind, identifier);
    storage->addFlags(BaseStorage::kIdentified);
    return storage;
  }

  // The one storage of `kind` whose whole key is one other uniqued storage, kept in `slot` on
  // that storage: equal keys are the same storage, so the slot uniques it without a table entry
  // or a probe, the cache miss of every new entry of a large table.
  template <class Storage, class Key>
  Storage* getAttached(unsigned kind, BaseStorage*& slot, const Key& key) {
    if (slot == nullptr) {
      const typename Storage::KeyTy& k = key;
      Storage* storage = Storage::construct(allocator_, k);
      initialize(storage, kind);
      slot = storage;
    }
    return static_cast<Storage*>(slot);
  }

  // A fresh storage that is never shared, whatever its key (for entities distinct by identity).
  template <class Storage, class Key>
  Storage* create(unsigned kind, const Key& key) {
    const typename Storage::KeyTy& k = key;
    Storage* storage = Storage::construct(allocator_, k);
    initialize(storage, kind);
    storage->addFlags(BaseStorage::kIdentified);
    return storage;
  }

  // Calls `storage->mutate(allocator, args...)`, which sets a body and says whether it could.
  template <class Storage, class... Args>
  zarn::LogicalResult mutate(Storage* storage, Args&&... args) {
    return storage->mutate(allocator_, std::forward<Args>(args)...);
  }

  StorageAllocator& getAllocator() { return allocator_; }
  VeskContext* getContext() const { return context_; }
  // Looks up without creating; null when there is none.
  template <class Storage, class Key>
  Storage* lookup(unsigned kind, const Key& key) {
    const typename Storage::KeyTy& k = key;
    detail::StorageTable& table = tableFor<Storage>();
    if (table.tags == nullptr) return nullptr;
    size_t hash = detail::combineHash(kind, Storage::hashKey(k));
    return static_cast<Storage*>(table.storageAt(table.probe(hash, [&](const BaseStorage* s) {
      return s->getKind() == kind && static_cast<const Storage&>(*s) == k;
    })));
  }

  // Number of uniqued storages of each category, for tests and measurements.
  size_t getNumTypes() const { return types_.count; }
  size_t getNumAttributes() const { return attributes_.count; }

 private:
  template <class Storage>
  detail::StorageTable& tableFor() {
    if constexpr (Storage::kCategory == StorageCategory::Type)
      return types_;
    else if constexpr (Storage::kCategory == StorageCategory::Attribute)
      return attributes_;
    else
      return operationNames_;
  }
  void initialize(BaseStorage* storage, unsigned kind) {
    storage->kind_ = kind;
    storage->context_ = context_;
  }

  VeskContext* context_;
  StorageAllocator& allocator_;
  detail::StorageTable types_;
  detail::StorageTable attributes_;
  detail::StorageTable operationNames_;
};

}  // namespace vesk

#endif  // VESK_IR_STORAGEUNIQUER_H

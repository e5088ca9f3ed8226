/*
 * Represents source locations as uniqued attributes: a file position, a name around another
 * location, or unknown. Each storage type gives the context's uniquer a key with a hash, an
 * equality test and a construct function. File positions are looked up in a direct-mapped cache
 * first; a miss goes to the uniquer and then fills the cache slot. The accessors read the parts
 * back out of the storage.
 */
#include "vesk/IR/Location.h"

#include "ContextImpl.h"

namespace vesk {
namespace detail {

struct FileLineColLocStorage : AttributeStorage {
  struct KeyTy {
    StringAttr filename;
    unsigned line;
    unsigned column;
  };
  explicit FileLineColLocStorage(const KeyTy& key)
      : AttributeStorage(Type(), kLocation), key(key) {}
  static size_t hashKey(const KeyTy& key) {
    return combineHash(reinterpret_cast<uintptr_t>(key.filename.getImpl()),
                       (uint64_t(key.line) << 32) | key.column);
  }
  bool operator==(const KeyTy& other) const {
    return key.filename == other.filename && key.line == other.line && key.column == other.column;
  }
  static FileLineColLocStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<FileLineColLocStorage>(key);
  }
  KeyTy key;
};

// Both parts are hashed by storage address, so a chain of nested locations is not walked.
struct NameLocStorage : AttributeStorage {
  using KeyTy = std::pair<StringAttr, LocationAttr>;
  explicit NameLocStorage(const KeyTy& key) : AttributeStorage(Type(), kLocation), key(key) {}
  static size_t hashKey(const KeyTy& key) {
    return combineHash(reinterpret_cast<uintptr_t>(key.first.getImpl()),
                       reinterpret_cast<uintptr_t>(key.second.getImpl()));
  }
  bool operator==(const KeyTy& other) const { return key == other; }
  static NameLocStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<NameLocStorage>(key);
  }
  KeyTy key;
};

// All keys are equal and hash to 0, so a context's uniquer holds a single storage of this kind.
struct UnknownLocStorage : AttributeStorage {
  struct KeyTy {};
  UnknownLocStorage() : AttributeStorage(Type(), kLocation) {}
  static size_t hashKey(const KeyTy&) { return 0; }
  bool operator==(const KeyTy&) const { return true; }
  static UnknownLocStorage* construct(StorageAllocator& allocator, const KeyTy&) {
    return allocator.create<UnknownLocStorage>();
  }
};

}  // namespace detail

AttributeStorage* detail::makeUnknownLoc(VeskContext* ctx) {
  return ctx->getUniquer().get<detail::UnknownLocStorage>(BuiltinAttributeKind::UnknownLoc,
                                                          detail::UnknownLocStorage::KeyTy{});
}

// The slow path, kept out of line so that a cache hit stays short. The insert may push out another
// location, which costs that one only a trip to the uniquer later.
[[gnu::noinline]] static AttributeStorage* getFileLineColMiss(StringAttr filename, unsigned line,
                                                              unsigned column,
                                                              detail::TypedBitsKey key) {
  VeskContext* ctx = filename.getContext();
  AttributeStorage* storage = ctx->getUniquer().get<detail::FileLineColLocStorage>(
      BuiltinAttributeKind::FileLineColLoc,
      detail::FileLineColLocStorage::KeyTy{filename, line, column});
  detail::contextImpl(ctx).fileLineColCache.insert(key.seed(), key, storage);
  return storage;
}

// Every operation after a line instruction asks for the same location again.
FileLineColLoc FileLineColLoc::get(StringAttr filename, unsigned line, unsigned column) {
  detail::TypedBitsKey key{filename.getImpl(), (uint64_t(line) << 32) | column};
  auto& cache = detail::contextImpl(filename.getContext()).fileLineColCache;
  if (AttributeStorage* hit = cache.lookup(key.seed(), key)) return FileLineColLoc(hit);
  return FileLineColLoc(getFileLineColMiss(filename, line, column, key));
}
FileLineColLoc FileLineColLoc::get(VeskContext* ctx, zarn::StringRef filename, unsigned line,
                                   unsigned column) {
  return get(StringAttr::get(ctx, filename), line, column);
}
// The cast is unchecked: the handle must hold a file position.
static const detail::FileLineColLocStorage* fileStorage(const FileLineColLoc& loc) {
  return static_cast<const detail::FileLineColLocStorage*>(loc.getImpl());
}
StringAttr FileLineColLoc::getFilename() const { return fileStorage(*this)->key.filename; }
unsigned FileLineColLoc::getLine() const { return fileStorage(*this)->key.line; }
unsigned FileLineColLoc::getColumn() const { return fileStorage(*this)->key.column; }

NameLoc NameLoc::get(StringAttr name, Location child) {
  return NameLoc(name.getContext()->getUniquer().get<detail::NameLocStorage>(
      BuiltinAttributeKind::NameLoc, detail::NameLocStorage::KeyTy(name, child)));
}
// A name given without a child gets the unknown location as its child, so getChildLoc() still has
// a location to return.
NameLoc NameLoc::get(StringAttr name) { return get(name, UnknownLoc::get(name.getContext())); }
static const detail::NameLocStorage* nameStorage(const NameLoc& loc) {
  return static_cast<const detail::NameLocStorage*>(loc.getImpl());
}
StringAttr NameLoc::getName() const { return nameStorage(*this)->key.first; }
Location NameLoc::getChildLoc() const { return nameStorage(*this)->key.second; }

}  // namespace vesk

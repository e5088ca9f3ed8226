/*
 * Implements the built-in attributes: the storage behind each kind, and the get functions that
 * return one shared storage for equal content. A request usually tries a slot or small cache in
 * the context first, then goes to the uniquer, which builds a storage in its arena if the key is
 * new. Some storages are instead attached to the object they derive from, such as a type attribute
 * to its type, and need no table entry. Attributes are thus handles to shared storage, and code
 * here compares them as handles instead of by content.
 */
#include "vesk/IR/BuiltinAttributes.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <type_traits>

#include "ContextImpl.h"
#include "vesk/IR/SymbolTable.h"

namespace vesk {
namespace detail {

// Has no content: all keys are equal, so the kind passed to the uniquer is what tells one such
// attribute from another.
struct KindOnlyAttrStorage : AttributeStorage {
  struct KeyTy {};
  static size_t hashKey(const KeyTy&) { return 0; }
  bool operator==(const KeyTy&) const { return true; }
  static KindOnlyAttrStorage* construct(StorageAllocator& allocator, const KeyTy&) {
    return allocator.create<KindOnlyAttrStorage>();
  }
};

// The width is the type's: only the bits are kept.
struct IntegerAttrStorage : AttributeStorage {
  using KeyTy = std::pair<Type, zarn::APInt>;
  // Keeps the value zero-extended in one 64-bit word. -1 in i8 is stored as 255, the same bits as
  // 255 in i32, which is why equality has to compare the type as well.
  explicit IntegerAttrStorage(const KeyTy& key)
      : AttributeStorage(key.first), bits(key.second.getZExtValue()) {}
  static size_t hashKey(const KeyTy& key) {
    return combineHash(mixAddress(key.first.getImpl()),
                       combineHash(key.second.getBitWidth(), key.second.getZExtValue()));
  }
  bool operator==(const KeyTy& key) const {
    return getType() == key.first && bits == key.second.getZExtValue();
  }
  static IntegerAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<IntegerAttrStorage>(key);
  }
  // Puts the width back from the type: bits 255 under i8 become an 8-bit value, which reads as -1
  // when signed.
  zarn::APInt getValue() const {
    return zarn::APInt(IntegerType(getType().getImpl()).getWidth(), bits);
  }
  uint64_t bits;
  // The first one-entry dictionary made with this integer as its value (getDictionaryMiss).
  BaseStorage* onlyEntryOf = nullptr;
};

struct BoolAttrStorage : AttributeStorage {
  using KeyTy = std::pair<Type, bool>;
  explicit BoolAttrStorage(const KeyTy& key) : AttributeStorage(key.first), value(key.second) {}
  // The type can be left out of hash and equality because BoolAttr::get passes i1 for both values.
  static size_t hashKey(const KeyTy& key) { return key.second; }
  bool operator==(const KeyTy& key) const { return value == key.second; }
  static BoolAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<BoolAttrStorage>(key);
  }
  bool value;
};

struct FloatAttrStorage : AttributeStorage {
  using KeyTy = std::pair<Type, zarn::APFloat>;
  explicit FloatAttrStorage(const KeyTy& key) : AttributeStorage(key.first), value(key.second) {}
  static size_t hashKey(const KeyTy& key) {
    return combineHash(mixAddress(key.first.getImpl()), key.second.bitcastToAPInt().getZExtValue());
  }
  bool operator==(const KeyTy& key) const { return getType() == key.first && value == key.second; }
  static FloatAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<FloatAttrStorage>(key);
  }
  zarn::APFloat value;
};

// Storages whose elements follow them in one arena allocation: no pointer to keep, and the
// elements share the storage's cache line.
template <class Storage, class Element>
Storage* constructTrailing(StorageAllocator& allocator, zarn::ArrayRef<Element> elements) {
  // memcpy is valid only for trivially copyable elements, and the storage itself must need no
  // destructor call.
  static_assert(std::is_trivially_copyable_v<Element> && std::is_trivially_destructible_v<Storage>);
  static_assert(sizeof(Storage) % alignof(Element) == 0, "the elements start aligned");
  // A 5-character string takes the storage's size plus 5 bytes; no terminator is added, so readers
  // must go by the size.
  void* memory = allocator.allocate(sizeof(Storage) + sizeof(Element) * elements.size(),
                                    std::max(alignof(Storage), alignof(Element)));
  auto* storage = new (memory) Storage(elements.size());
  // An empty array may have a null data pointer, which memcpy does not accept even for zero bytes.
  if (!elements.empty())
    std::memcpy(static_cast<void*>(storage + 1), elements.data(),
                sizeof(Element) * elements.size());
  return storage;
}
template <class Element, class Storage>
zarn::ArrayRef<Element> trailingElements(const Storage* storage, size_t size) {
  // Steps over exactly one Storage, so the pointer must have the same type that constructTrailing
  // built, and size must be the count it was given.
  return zarn::ArrayRef<Element>(reinterpret_cast<const Element*>(storage + 1), size);
}

struct StringAttrStorage : AttributeStorage {
  using KeyTy = zarn::StringRef;
  // The size and the mark share a word: 40 bits hold a terabyte, more than any module holds
  // (2^32 words), and 24 bits hold the marks a context lends (kMaxStringMark).
  static constexpr unsigned kSizeBits = 40;
  // 2^40 - 1, the largest size the bit-field holds; a larger one would be cut to its low 40 bits.
  static constexpr uint64_t kMaxSize = (uint64_t{1} << kSizeBits) - 1;
  explicit StringAttrStorage(size_t size) : size(size) {}
  static size_t hashKey(zarn::StringRef key) { return hashString(key); }
  bool operator==(zarn::StringRef key) const { return getValue() == key; }
  static StringAttrStorage* construct(StorageAllocator& allocator, zarn::StringRef key) {
    // Refused as memory that cannot be had, which a string this long would be.
    if (key.size() > kMaxSize) throw std::bad_alloc();
    return constructTrailing<StringAttrStorage>(allocator,
                                                zarn::ArrayRef<char>(key.data(), key.size()));
  }
  zarn::StringRef getValue() const {
    zarn::ArrayRef<char> chars = trailingElements<char>(this, size);
    return zarn::StringRef(chars.data(), chars.size());
  }
  // The last mark put on this name (StringAttr::addMark); 0, which no holder gets, at first.
  // First, so that the size, which every comparison reads, takes only a shift to read.
  uint64_t mark : 64 - kSizeBits = 0;
  uint64_t size : kSizeBits;
  // The SymbolRefAttr of this name, made at its first use (StorageUniquer::getAttached).
  BaseStorage* symbolRef = nullptr;
  // The first dictionary whose `sym_name` is this name (see symbolEntrySlot).
  BaseStorage* symbolDictionary = nullptr;
};
// The marks a context lends: after the last, its holders keep their sets apart from the strings.
constexpr uint64_t kMaxStringMark = (uint64_t{1} << (64 - StringAttrStorage::kSizeBits)) - 1;

// Here the elements lie in an arena copy of their own, and value points at that copy, not at the
// caller's array, which may go away after the call. Derived is the type to build, so the kinds
// that share this layout still have distinct storage types.
template <class Derived, class Element>
struct ArrayStorage : AttributeStorage {
  using KeyTy = zarn::ArrayRef<Element>;
  explicit ArrayStorage(KeyTy value) : value(value) {}
  static size_t hashKey(KeyTy key) { return hashArray(key); }
  bool operator==(KeyTy key) const { return value.equals(key); }
  static Derived* construct(StorageAllocator& allocator, KeyTy key) {
    return allocator.create<Derived>(allocator.copyInto(key));
  }
  KeyTy value;
};
struct ArrayAttrStorage : ArrayStorage<ArrayAttrStorage, Attribute> {
  using ArrayStorage::ArrayStorage;
};
struct DictionaryAttrStorage : AttributeStorage {
  using KeyTy = zarn::ArrayRef<NamedAttribute>;
  explicit DictionaryAttrStorage(size_t size) : size(size) {}
  static size_t hashKey(KeyTy key) { return hashArray(key); }
  // Entries are compared in order and nothing here sorts them, so the same two entries in a
  // different order make a different dictionary.
  bool operator==(KeyTy key) const { return getValue().equals(key); }
  static DictionaryAttrStorage* construct(StorageAllocator& allocator, KeyTy key) {
    return constructTrailing<DictionaryAttrStorage>(allocator, key);
  }
  KeyTy getValue() const { return trailingElements<NamedAttribute>(this, size); }
  size_t size;
};

struct TypeAttrStorage : AttributeStorage {
  using KeyTy = Type;
  explicit TypeAttrStorage(Type value) : value(value) {}
  // Types are shared per context, so the address of the storage stands for the whole type.
  static size_t hashKey(Type key) { return mixAddress(key.getImpl()); }
  bool operator==(Type key) const { return value == key; }
  static TypeAttrStorage* construct(StorageAllocator& allocator, Type key) {
    return allocator.create<TypeAttrStorage>(key);
  }
  Type value;
};

struct SymbolRefAttrStorage : AttributeStorage {
  using KeyTy = StringAttr;
  explicit SymbolRefAttrStorage(StringAttr name) : name(name) {}
  static size_t hashKey(StringAttr key) { return mixAddress(key.getImpl()); }
  bool operator==(StringAttr key) const { return name == key; }
  static SymbolRefAttrStorage* construct(StorageAllocator& allocator, StringAttr key) {
    return allocator.create<SymbolRefAttrStorage>(key);
  }
  StringAttr name;
  // The first one-entry dictionary made with this reference as its value (getDictionaryMiss):
  // most references are an operation's only attribute, so the table need not hold them.
  BaseStorage* onlyEntryOf = nullptr;
};

// Holds either one element per position or, for a splat, a single element. The type is part of the
// key, because the same list can belong to different shapes: four values fit both `vector<4xi32>`
// and `vector<2x2xi32>`.
struct DenseElementsAttrStorage : AttributeStorage {
  using KeyTy = std::pair<ShapedType, zarn::ArrayRef<Attribute>>;
  DenseElementsAttrStorage(ShapedType type, zarn::ArrayRef<Attribute> elements)
      : AttributeStorage(type), elements(elements) {}
  static size_t hashKey(const KeyTy& key) {
    return combineHash(mixAddress(key.first.getImpl()), hashArray(key.second));
  }
  bool operator==(const KeyTy& key) const {
    return getType() == key.first && elements.equals(key.second);
  }
  static DenseElementsAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<DenseElementsAttrStorage>(key.first, allocator.copyInto(key.second));
  }
  zarn::ArrayRef<Attribute> elements;
};

}  // namespace detail

using detail::contextImpl;

// The cast is unchecked: Storage must be the one that belongs to the attribute's kind, and attr
// must not be null.
template <class Storage>
static const Storage* storageOf(const Attribute& attr) {
  return static_cast<const Storage*>(attr.getImpl());
}

// cached refers to a slot in the context. The first request fills it, and later ones return it
// without asking the uniquer.
static AttributeStorage* getKindOnlyAttr(VeskContext* ctx, unsigned kind,
                                         AttributeStorage*& cached) {
  if (cached == nullptr) {
    cached = ctx->getUniquer().get<detail::KindOnlyAttrStorage>(
        kind, detail::KindOnlyAttrStorage::KeyTy{});
  }
  return cached;
}

//===----------------------------------------------------------------------===//
// IntegerAttr, BoolAttr, FloatAttr
//===----------------------------------------------------------------------===//

static bool fitsInteger(Type type, const zarn::APInt& value) {
  // The null test has to come first, as isInteger reads the type. The widths must match exactly: a
  // 64-bit value is refused for i32 even when it is small.
  return type && type.isInteger() && IntegerType(type.getImpl()).getWidth() == value.getBitWidth();
}

// Integer and float attributes: the type fixes the width or format, so (type, bits) is the
// whole key of the cache in front of the uniquer. The miss is out of line: the hit stays small.
template <class Storage, unsigned Kind, auto Cache, class Number>
[[gnu::noinline]] static AttributeStorage* getTypedBitsMiss(Type type, const Number& value,
                                                            detail::TypedBitsKey key) {
  VeskContext* ctx = type.getContext();
  // The uniquer settles which storage stands for the value; the cache just remembers its answer. A
  // key missing from the cache costs time but does not lead to a second storage.
  AttributeStorage* storage =
      ctx->getUniquer().get<Storage>(Kind, typename Storage::KeyTy(type, value));
  (contextImpl(ctx).*Cache).insert(key.seed(), key, storage);
  return storage;
}

template <class Storage, unsigned Kind, auto Cache, class Number>
static AttributeStorage* getTypedBits(Type type, const Number& value, uint64_t bits) {
  // The type's address and the raw bits form the key, so 7 in i32 and 7 in i64 do not meet.
  detail::TypedBitsKey key{type.getImpl(), bits};
  if (AttributeStorage* hit = (contextImpl(type.getContext()).*Cache).lookup(key.seed(), key))
    return hit;
  return getTypedBitsMiss<Storage, Kind, Cache>(type, value, key);
}

// Checks nothing itself; its callers have tested the type, and the width where it can differ.
static IntegerAttr getInteger(Type type, const zarn::APInt& value) {
  return IntegerAttr(
      getTypedBits<detail::IntegerAttrStorage, BuiltinAttributeKind::Integer,
                   &detail::VeskContextImpl::integerAttrCache>(type, value, value.getZExtValue()));
}

// For input that may be wrong: a null type, a type that is no integer or a different width gives a
// null attribute, where get asserts.
IntegerAttr IntegerAttr::getChecked(Type type, const zarn::APInt& value) {
  return fitsInteger(type, value) ? getInteger(type, value) : IntegerAttr();
}

IntegerAttr IntegerAttr::get(Type type, const zarn::APInt& value) {
  assert(fitsInteger(type, value) && "an integer attribute needs an integer type of its width");
  return getInteger(type, value);
}

IntegerAttr IntegerAttr::get(Type type, int64_t value) {
  assert(type.isInteger() && "an integer attribute needs an integer type");
  unsigned width = IntegerType(type.getImpl()).getWidth();
  // Takes the width from the type and the value as signed, so -1 for i8 ends up as eight set bits.
  return getInteger(type, zarn::APInt(width, static_cast<uint64_t>(value), /*isSigned=*/true));
}

zarn::APInt IntegerAttr::getValue() const {
  return storageOf<detail::IntegerAttrStorage>(*this)->getValue();
}
// Reads signed unless the type is unsigned: bits 0xFF give -1 for i8 and 255 for ui8. A set bit in
// i1 therefore gives -1; use getUInt for 1. A ui64 value above 2^63 - 1 comes back negative.
int64_t IntegerAttr::getInt() const {
  return getType().isUnsigned() ? static_cast<int64_t>(getValue().getZExtValue())
                                : getValue().getSExtValue();
}
int64_t IntegerAttr::getSInt() const { return getValue().getSExtValue(); }
uint64_t IntegerAttr::getUInt() const { return getValue().getZExtValue(); }

BoolAttr BoolAttr::get(VeskContext* ctx, bool value) {
  // The bool itself is the index, 0 or 1, and each of the two slots is filled at its first use.
  AttributeStorage*& cached = contextImpl(ctx).boolAttrs[value];
  if (cached == nullptr) {
    cached = ctx->getUniquer().get<detail::BoolAttrStorage>(
        BuiltinAttributeKind::Bool,
        detail::BoolAttrStorage::KeyTy(IntegerType::get(ctx, 1), value));
  }
  return BoolAttr(cached);
}
bool BoolAttr::getValue() const { return storageOf<detail::BoolAttrStorage>(*this)->value; }

FloatAttr FloatAttr::get(Type type, const zarn::APFloat& value) {
  assert(type.isFloat() && "a float attribute needs a float type");
  // The raw bits become part of the cache key, and they mean nothing unless they are in the type's
  // own format.
  assert(value.getSemantics() == FloatType(type.getImpl()).getFloatSemantics() &&
         "a float attribute's value is in its type's format");
  return FloatAttr(getTypedBits<detail::FloatAttrStorage, BuiltinAttributeKind::Float,
                                &detail::VeskContextImpl::floatAttrCache>(
      type, value, value.bitcastToAPInt().getZExtValue()));
}

FloatAttr FloatAttr::get(Type type, double value) {
  assert(type.isFloat() && "a float attribute needs a float type");
  // Converts before the lookup, so two doubles that become the same value in the type's format
  // share one attribute.
  return get(type, zarn::APFloat(FloatType(type.getImpl()).getFloatSemantics(), value));
}

zarn::APFloat FloatAttr::getValue() const {
  return storageOf<detail::FloatAttrStorage>(*this)->value;
}
double FloatAttr::getValueAsDouble() const { return getValue().convertToDouble(); }

//===----------------------------------------------------------------------===//
// StringAttr, ArrayAttr, DictionaryAttr
//===----------------------------------------------------------------------===//

[[gnu::noinline]] static AttributeStorage* getStringMiss(VeskContext* ctx, zarn::StringRef value) {
  AttributeStorage* storage =
      ctx->getUniquer().get<detail::StringAttrStorage>(BuiltinAttributeKind::String, value);
  // The key is the caller's address and length, not those of the interned copy, so that the next
  // call from the same literal finds it.
  detail::LiteralKey key{value.data(), value.size()};
  contextImpl(ctx).stringAttrCache.insert(key.seed(), key, storage);
  return storage;
}

StringAttr StringAttr::get(VeskContext* ctx, zarn::StringRef value) {
  // Attribute names come as literals: the same characters at the same address each time.
  detail::LiteralKey key{value.data(), value.size()};
  // The same address and length do not prove the same text: a buffer that held `abc` may now hold
  // `abd`. The hit counts only if the interned characters still match; otherwise the miss path
  // looks up the text and enters the result under this key.
  if (AttributeStorage* hit = contextImpl(ctx).stringAttrCache.lookup(key.seed(), key)) {
    zarn::StringRef interned = storageOf<detail::StringAttrStorage>(hit)->getValue();
    if (interned == value) return StringAttr(hit);
  }
  return StringAttr(getStringMiss(ctx, value));
}
zarn::StringRef StringAttr::getValue() const {
  return storageOf<detail::StringAttrStorage>(*this)->getValue();
}

// Lends a number with which one holder at a time can keep a set of strings: being in the set means
// that the string carries the mark. A result of 0 means no mark was lent, because another holder
// has it or all 2^24 - 1 are used up.
uint64_t StringAttr::acquireMark(VeskContext* ctx) {
  detail::VeskContextImpl& impl = contextImpl(ctx);
  if (impl.stringMarkLent || impl.stringMarksGiven == detail::kMaxStringMark) return 0;
  impl.stringMarkLent = true;
  // Counting up before returning makes the first mark 1, and no mark is lent twice. Marks left on
  // strings by an earlier holder therefore never match a later one, and nothing has to be wiped.
  return ++impl.stringMarksGiven;
}
void StringAttr::releaseMark(VeskContext* ctx, uint64_t mark) {
  detail::VeskContextImpl& impl = contextImpl(ctx);
  // Only the mark lent last can be returned. The cast below keeps the parameter used when
  // assertions are compiled out.
  assert(impl.stringMarkLent && mark == impl.stringMarksGiven && "the mark lent is given back");
  (void)mark;
  impl.stringMarkLent = false;
}
// Works like inserting into a set: true the first time a string gets this mark, false if it has it
// already. The mark must come from acquireMark and not be 0, since a string never marked holds 0
// and would count as present.
bool StringAttr::addMark(uint64_t mark) const {
  // The const_cast is needed because the storage is shared and otherwise read-only. The mark is no
  // part of the string's key, so changing it does not disturb the uniquer.
  auto* storage =
      const_cast<detail::StringAttrStorage*>(storageOf<detail::StringAttrStorage>(*this));
  if (storage->mark == mark) return false;
  storage->mark = mark;
  return true;
}
bool StringAttr::hasMark(uint64_t mark) const {
  return storageOf<detail::StringAttrStorage>(*this)->mark == mark;
}

ArrayAttr ArrayAttr::get(VeskContext* ctx, zarn::ArrayRef<Attribute> elements) {
  // There is no cache in front for arrays: each call hashes the whole element list.
  return ArrayAttr(
      ctx->getUniquer().get<detail::ArrayAttrStorage>(BuiltinAttributeKind::Array, elements));
}
zarn::ArrayRef<Attribute> ArrayAttr::getValue() const {
  return storageOf<detail::ArrayAttrStorage>(*this)->value;
}

// The dictionaries that operations are made with most: one or two entries, none of them null.
static bool smallDictionaryKey(zarn::ArrayRef<NamedAttribute> entries,
                               detail::SmallDictionaryKey& key) {
  if (entries.size() > 2) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Two entries fill the words as name, value, name, value. Addresses are enough, as names and
    // values are shared storages themselves.
    key.words[2 * i] = entries[i].name.getImpl();
    key.words[2 * i + 1] = entries[i].value.getImpl();
    // The key may be half filled at this point, so after a false result the caller must not use
    // it.
    if (!key.words[2 * i] || !key.words[2 * i + 1]) return false;
  }
  return true;
}

// Where a value keeps its first one-entry dictionary: references and integers, most of which
// are an operation's only attribute (addressof, call, constant). Null for other values.
static BaseStorage** onlyEntrySlot(Attribute value) {
  if (!value) return nullptr;
  // The slot is a memo beside the value's content, not part of its key, so filling it later leaves
  // the value's identity alone.
  auto* storage = const_cast<AttributeStorage*>(value.getImpl());
  switch (storage->getKind()) {
    case BuiltinAttributeKind::SymbolRef:
      return &static_cast<detail::SymbolRefAttrStorage*>(storage)->onlyEntryOf;
    case BuiltinAttributeKind::Integer:
      return &static_cast<detail::IntegerAttrStorage*>(storage)->onlyEntryOf;
    default:
      return nullptr;
  }
}

// Where the string that a dictionary names as its symbol keeps its first such dictionary: each
// symbol's operation has its own, which would otherwise be a new key of the largest table.
// Null when no entry is a `sym_name` of a string.
static BaseStorage** symbolEntrySlot(VeskContext* ctx, zarn::ArrayRef<NamedAttribute> entries) {
  detail::VeskContextImpl& impl = contextImpl(ctx);
  // Looked up once per context; after that, finding the symbol entry is a comparison of addresses.
  if (impl.symbolNameAttr == nullptr)
    impl.symbolNameAttr = StringAttr::get(ctx, SymbolTable::getSymbolAttrName()).getImpl();
  for (const NamedAttribute& entry : entries) {
    if (entry.name.getImpl() != impl.symbolNameAttr) continue;
    // The first entry with that name decides. If its value is no string there is no slot to use,
    // and the dictionary goes to the table.
    if (!entry.value || entry.value.getKind() != BuiltinAttributeKind::String) return nullptr;
    return &const_cast<detail::StringAttrStorage*>(
                storageOf<detail::StringAttrStorage>(entry.value))
                ->symbolDictionary;
  }
  return nullptr;
}

// `small` is the cache key of a small dictionary, null for any other.
[[gnu::noinline]] static AttributeStorage* getDictionaryMiss(
    VeskContext* ctx, zarn::ArrayRef<NamedAttribute> entries,
    const detail::SmallDictionaryKey* small) {
  detail::VeskContextImpl& impl = contextImpl(ctx);
  if (entries.empty()) {
    // The empty dictionary has a slot of its own; once it is filled, DictionaryAttr::get answers
    // without coming here.
    if (impl.emptyDictionary == nullptr) {
      impl.emptyDictionary = ctx->getUniquer().get<detail::DictionaryAttrStorage>(
          BuiltinAttributeKind::Dictionary, entries);
    }
    return impl.emptyDictionary;
  }
  AttributeStorage* storage = nullptr;
  // Equal keys still meet one storage: the first dictionary of a value is attached to it, so
  // one with the attached name is that one, and any other is in the table.
  if (BaseStorage** slot = entries.size() == 1 ? onlyEntrySlot(entries[0].value) : nullptr) {
    auto* attached = static_cast<detail::DictionaryAttrStorage*>(*slot);
    // One entry with the same value and the same name is the same key. If `{callee = @f}` came
    // first, it sits on `@f`; a later `{target = @f}` finds another name there and goes on to the
    // table. A filled slot must stay as it is, or an equal key could get a second storage.
    if (attached == nullptr || attached->getValue()[0].name == entries[0].name)
      storage = ctx->getUniquer().getAttached<detail::DictionaryAttrStorage>(
          BuiltinAttributeKind::Dictionary, *slot, entries);
  }
  // Likewise the first dictionary of a symbol is attached to its name.
  if (BaseStorage** slot = storage == nullptr ? symbolEntrySlot(ctx, entries) : nullptr) {
    auto* attached = static_cast<detail::DictionaryAttrStorage*>(*slot);
    // Here the whole list is compared, since other entries can differ: after `{sym_name = "f", x =
    // 1}`, a dictionary with the same name and `x = 2` belongs in the table.
    if (attached == nullptr || *attached == entries)
      storage = ctx->getUniquer().getAttached<detail::DictionaryAttrStorage>(
          BuiltinAttributeKind::Dictionary, *slot, entries);
  }
  if (storage == nullptr)
    storage = ctx->getUniquer().get<detail::DictionaryAttrStorage>(BuiltinAttributeKind::Dictionary,
                                                                   entries);
  // Entered wherever the storage was found, so the next request with these entries can skip the
  // slots and the table.
  if (small) impl.dictionaryCache.insert(small->seed(), *small, storage);
  return storage;
}

DictionaryAttr DictionaryAttr::get(VeskContext* ctx, zarn::ArrayRef<NamedAttribute> entries) {
  detail::VeskContextImpl& impl = contextImpl(ctx);
  detail::SmallDictionaryKey key;
  bool small = false;
  // Three routes: the empty dictionary from its slot, one or two entries through the cache, and
  // longer ones straight to the miss path. A small one with a null name or value also takes the
  // last route, without a cache key.
  if (entries.empty()) {
    if (impl.emptyDictionary) return DictionaryAttr(impl.emptyDictionary);
  } else if (smallDictionaryKey(entries, key)) {
    if (AttributeStorage* hit = impl.dictionaryCache.lookup(key.seed(), key))
      return DictionaryAttr(hit);
    small = true;
  }
  return DictionaryAttr(getDictionaryMiss(ctx, entries, small ? &key : nullptr));
}

zarn::ArrayRef<NamedAttribute> DictionaryAttr::getValue() const {
  return storageOf<detail::DictionaryAttrStorage>(*this)->getValue();
}
// Searches by text, entry by entry, and returns null if the name is absent. The pointer leads into
// the shared storage, so the entry must not be changed or freed.
const NamedAttribute* DictionaryAttr::getNamed(zarn::StringRef name) const {
  for (const NamedAttribute& entry : getValue())
    if (entry.getName().getValue() == name) return &entry;
  return nullptr;
}
// A missing name and an entry with a null value both give a null attribute; getNamed tells them
// apart.
Attribute DictionaryAttr::get(zarn::StringRef name) const {
  const NamedAttribute* entry = getNamed(name);
  return entry ? entry->getValue() : Attribute();
}
// Compares handles instead of characters, so it is the cheaper one for a caller that already holds
// the interned name. The name must come from the same context.
Attribute DictionaryAttr::get(StringAttr name) const {
  for (const NamedAttribute& entry : getValue())
    if (entry.getName() == name) return entry.getValue();
  return Attribute();
}

//===----------------------------------------------------------------------===//
// TypeAttr, UnitAttr, SymbolRefAttr
//===----------------------------------------------------------------------===//

TypeAttr TypeAttr::get(Type type) {
  // The type itself holds the slot, so there is one such attribute per type and no table lookup.
  // The type must not be null.
  return TypeAttr(type.getContext()->getUniquer().getAttached<detail::TypeAttrStorage>(
      BuiltinAttributeKind::Type, type.getImpl()->typeAttr_, type));
}
Type TypeAttr::getValue() const { return storageOf<detail::TypeAttrStorage>(*this)->value; }

UnitAttr UnitAttr::get(VeskContext* ctx) {
  return UnitAttr(getKindOnlyAttr(ctx, BuiltinAttributeKind::Unit, contextImpl(ctx).unitAttr));
}

SymbolRefAttr SymbolRefAttr::get(StringAttr name) {
  // The reference hangs on its name's storage: asking again for the same name returns the same
  // attribute without hashing.
  auto* storage =
      const_cast<detail::StringAttrStorage*>(storageOf<detail::StringAttrStorage>(name));
  return SymbolRefAttr(name.getContext()->getUniquer().getAttached<detail::SymbolRefAttrStorage>(
      BuiltinAttributeKind::SymbolRef, storage->symbolRef, name));
}
SymbolRefAttr SymbolRefAttr::get(VeskContext* ctx, zarn::StringRef name) {
  // Interns the text first, because the reference is found through the string's storage.
  return get(StringAttr::get(ctx, name));
}
StringAttr SymbolRefAttr::getAttr() const {
  return storageOf<detail::SymbolRefAttrStorage>(*this)->name;
}

//===----------------------------------------------------------------------===//
// DenseElementsAttr
//===----------------------------------------------------------------------===//

static DenseElementsAttr getDense(ShapedType type, zarn::ArrayRef<Attribute> stored) {
  // Takes the list as given, so equal elements must already be reduced to one; otherwise the same
  // content could exist under two keys.
  return DenseElementsAttr(type.getContext()->getUniquer().get<detail::DenseElementsAttrStorage>(
      BuiltinAttributeKind::DenseElements, detail::DenseElementsAttrStorage::KeyTy(type, stored)));
}

// Returns null, without asserting, for a null type, an element count that cannot be computed, a
// list of the wrong length, or an element that is null or of another type.
DenseElementsAttr DenseElementsAttr::getChecked(ShapedType type,
                                                zarn::ArrayRef<Attribute> elements) {
  if (!type) return DenseElementsAttr();
  std::optional<int64_t> count = type.getNumElementsChecked();
  if (!count) return DenseElementsAttr();
  // For `vector<4xi32>`, 1 or 4 elements fit, but not 0 or 2. An empty list fits only a type with
  // no elements, while a single element fits whatever the count, as it stands for all positions.
  bool fits =
      elements.empty() ? *count == 0 : elements.size() == 1 || int64_t(elements.size()) == *count;
  if (!fits) return DenseElementsAttr();
  Type elementType = type.getElementType();
  bool allEqual = true;
  for (Attribute element : elements) {
    if (!element || element.getType() != elementType) return DenseElementsAttr();
    // One difference settles it, and after that the comparison is skipped; the loop goes on
    // because the type of each element must still be checked.
    allEqual = allEqual && element == elements.front();
  }
  // `[7, 7, 7, 7]` is stored as a single 7, so it is the same attribute as the splat of 7. The
  // test for an empty list is needed because allEqual is still true there and no first element
  // exists to take.
  return getDense(type, !elements.empty() && allEqual ? elements.take_front(1) : elements);
}

DenseElementsAttr DenseElementsAttr::get(ShapedType type, zarn::ArrayRef<Attribute> elements) {
  DenseElementsAttr attr = getChecked(type, elements);
  // With assertions compiled out, a list that does not fit comes back as a null attribute.
  assert(attr && "dense elements that do not fit their type");
  return attr;
}

DenseElementsAttr DenseElementsAttr::getSplat(ShapedType type, Attribute element) {
  // The reference to the local element is enough, since the storage copies the list into the arena
  // during the call.
  return get(type, zarn::ArrayRef<Attribute>(element));
}

// For a splat this has one entry whatever the shape, so do not use its size as the element count;
// getNumElements takes that from the type.
zarn::ArrayRef<Attribute> DenseElementsAttr::getStoredElements() const {
  return storageOf<detail::DenseElementsAttrStorage>(*this)->elements;
}
// True as well for a type with just one element; false for an empty one, which getSplatValue must
// therefore not be asked about.
bool DenseElementsAttr::isSplat() const { return getStoredElements().size() == 1; }
Attribute DenseElementsAttr::getSplatValue() const {
  assert(isSplat() && "not a splat");
  return getStoredElements().front();
}
int64_t DenseElementsAttr::getNumElements() const { return getType().getNumElements(); }
Attribute DenseElementsAttr::getElement(int64_t i) const {
  zarn::ArrayRef<Attribute> stored = getStoredElements();
  // For a splat the index is ignored, so a wrong one goes unnoticed; otherwise i must be at least
  // 0 and below the number of elements, in the order in which they were given.
  return stored.size() == 1 ? stored.front() : stored[static_cast<size_t>(i)];
}

}  // namespace vesk

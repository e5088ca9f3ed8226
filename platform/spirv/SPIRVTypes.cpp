/*
 * Defines the dialect's types as handles to uniqued storage, and prints them. A storage struct
 * supplies the key, hash, comparison and construction that the context's uniquer needs, so equal
 * parameters meet one storage and types can be compared by address. For types with something to
 * validate, getChecked returns a null type on bad input, while get asserts. Storage does not
 * change once built, apart from the body of an identified struct, which trySetBody can set once,
 * and the pointer cached on an array. printSPIRVType dispatches on the kind and recurses through
 * nested types.
 */
#include "vesk/SPIRVDialect/SPIRVTypes.h"

#include <cassert>
#include <utility>

#include "SPIRVInternal.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/VeskContext.h"

namespace vesk::spirv {

using MemberDecorationInfo = StructType::MemberDecorationInfo;
using StructDecorationInfo = StructType::StructDecorationInfo;

namespace {

// Hashing the address is enough because a type is uniqued: equal types share one storage. The hash
// differs between runs, so it must not be saved or used for ordering.
size_t hashType(Type type) { return vesk::detail::mixAddress(type.getAsOpaquePointer()); }
size_t combine(size_t seed, size_t value) { return vesk::detail::combineHash(seed, value); }

}  // namespace

namespace detail {

struct PointerTypeStorage : public TypeStorage {
  using KeyTy = std::pair<Type, StorageClass>;
  explicit PointerTypeStorage(const KeyTy& key) : pointee(key.first), storageClass(key.second) {}
  static size_t hashKey(const KeyTy& key) {
    // The storage class has to be part of the hash and of the comparison below, because pointers
    // to one type in two storage classes are two types.
    return combine(hashType(key.first), static_cast<size_t>(key.second));
  }
  bool operator==(const KeyTy& key) const {
    return key.first == pointee && key.second == storageClass;
  }
  static PointerTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<PointerTypeStorage>(key);
  }
  Type pointee;
  StorageClass storageClass;
};

// Arrays and runtime arrays (whose count is 0).
struct ArrayTypeStorage : public TypeStorage {
  using KeyTy = std::tuple<Type, uint32_t, uint32_t>;
  explicit ArrayTypeStorage(const KeyTy& key)
      : elementType(std::get<0>(key)), count(std::get<1>(key)), stride(std::get<2>(key)) {}
  static size_t hashKey(const KeyTy& key) {
    // Count and stride share one word, count in the upper half: count 4 and stride 16 give
    // 0x0000000400000010. Swapping the two numbers therefore changes the hash input.
    return combine(hashType(std::get<0>(key)), (size_t(std::get<1>(key)) << 32) | std::get<2>(key));
  }
  // The stride is part of the identity, so arrays that differ in nothing but stride are different
  // types.
  bool operator==(const KeyTy& key) const { return key == KeyTy(elementType, count, stride); }
  static ArrayTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<ArrayTypeStorage>(key);
  }
  Type elementType;
  // ArrayType::getChecked refuses 0, so a zero here marks a runtime array. The type's kind tells
  // them apart as well.
  uint32_t count;
  uint32_t stride;
  // The first pointer type made to this array (PointerType::getChecked): most arrays are
  // pointed to in one storage class, so the table need not hold those pointers.
  BaseStorage* firstPointer = nullptr;
};

struct ImageTypeStorage : public TypeStorage {
  using KeyTy = ImageType::Parameters;
  explicit ImageTypeStorage(const KeyTy& key) : parameters(key) {}
  static size_t hashKey(const KeyTy& key) {
    // All seven parameters go into the hash in tuple order. A parameter added to
    // ImageType::Parameters is compared at once through the tuple, but needs its own step here to
    // spread the hash.
    size_t h = hashType(std::get<0>(key));
    h = combine(h, static_cast<size_t>(std::get<1>(key)));
    h = combine(h, static_cast<size_t>(std::get<2>(key)));
    h = combine(h, static_cast<size_t>(std::get<3>(key)));
    h = combine(h, static_cast<size_t>(std::get<4>(key)));
    h = combine(h, static_cast<size_t>(std::get<5>(key)));
    return combine(h, static_cast<size_t>(std::get<6>(key)));
  }
  bool operator==(const KeyTy& key) const { return key == parameters; }
  static ImageTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<ImageTypeStorage>(key);
  }
  KeyTy parameters;
};

struct SampledImageTypeStorage : public TypeStorage {
  using KeyTy = Type;
  explicit SampledImageTypeStorage(Type imageType) : imageType(imageType) {}
  static size_t hashKey(const KeyTy& key) { return hashType(key); }
  // The key is a single type handle, so this is an address comparison; the image type's own
  // parameters were already uniqued.
  bool operator==(const KeyTy& key) const { return key == imageType; }
  static SampledImageTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<SampledImageTypeStorage>(key);
  }
  Type imageType;
};

// Types without parameters: one instance per kind.
struct PlainTypeStorage : public TypeStorage {
  using KeyTy = unsigned;
  static size_t hashKey(const KeyTy& key) { return key; }
  // There is nothing to compare: the kind passed to the uniquer is what separates a sampler from a
  // named barrier.
  bool operator==(const KeyTy&) const { return true; }
  static PlainTypeStorage* construct(StorageAllocator& allocator, const KeyTy&) {
    return allocator.create<PlainTypeStorage>();
  }
};

struct MatrixTypeStorage : public TypeStorage {
  using KeyTy = std::pair<Type, uint32_t>;
  explicit MatrixTypeStorage(const KeyTy& key) : columnType(key.first), columnCount(key.second) {}
  // The count is mixed in after the column type, so matrices with the same columns but different
  // counts spread over the table.
  static size_t hashKey(const KeyTy& key) { return combine(hashType(key.first), key.second); }
  bool operator==(const KeyTy& key) const {
    return key.first == columnType && key.second == columnCount;
  }
  static MatrixTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<MatrixTypeStorage>(key);
  }
  Type columnType;
  uint32_t columnCount;
};

struct CooperativeMatrixTypeStorage : public TypeStorage {
  using KeyTy = std::tuple<Type, uint32_t, uint32_t, Scope, CooperativeMatrixUseKHR>;
  explicit CooperativeMatrixTypeStorage(const KeyTy& key) : parameters(key) {}
  static size_t hashKey(const KeyTy& key) {
    // Rows and columns are packed into one word and scope and use into the next, so five
    // parameters need two combining steps. Rows sit in the upper half, which keeps 2x8 apart from
    // 8x2.
    size_t h =
        combine(hashType(std::get<0>(key)), (size_t(std::get<1>(key)) << 32) | std::get<2>(key));
    return combine(h, (size_t(std::get<3>(key)) << 32) | size_t(std::get<4>(key)));
  }
  bool operator==(const KeyTy& key) const { return key == parameters; }
  static CooperativeMatrixTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<CooperativeMatrixTypeStorage>(key);
  }
  KeyTy parameters;
};

struct TensorArmTypeStorage : public ShapedTypeStorage {
  using KeyTy = std::pair<zarn::ArrayRef<int64_t>, Type>;
  using ShapedTypeStorage::ShapedTypeStorage;
  static size_t hashKey(const KeyTy& key) {
    return combine(vesk::detail::hashArray(key.first), hashType(key.second));
  }
  bool operator==(const KeyTy& key) const {
    // The element type is compared first because that is one address comparison, while the shape
    // may need a walk over its dimensions.
    return key.second == elementType && key.first == shape;
  }
  static TensorArmTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    // The key's shape points at the caller's array, which may be gone after the call, so the
    // storage keeps a copy in the allocator's memory.
    return allocator.create<TensorArmTypeStorage>(allocator.copyInto(key.first), key.second);
  }
};

// A struct's members and decorations.
struct StructBody {
  // These are views that own nothing. In a lookup key they point at the caller's arrays; copyInto
  // makes the version that a storage may keep.
  zarn::ArrayRef<Type> memberTypes;
  // Either empty, meaning no explicit layout, or one offset per member; isValidBody enforces this.
  zarn::ArrayRef<uint32_t> offsetInfo;
  zarn::ArrayRef<MemberDecorationInfo> memberDecorations;
  zarn::ArrayRef<StructDecorationInfo> structDecorations;

  bool operator==(const StructBody& other) const {
    // Order counts in all four arrays, so the same decorations listed in another order make a
    // different literal struct.
    return memberTypes == other.memberTypes && offsetInfo == other.offsetInfo &&
           memberDecorations == other.memberDecorations &&
           structDecorations == other.structDecorations;
  }
  size_t hash() const {
    size_t h = vesk::detail::hashArray(memberTypes);
    h = combine(h, vesk::detail::hashArray(offsetInfo));
    for (const MemberDecorationInfo& info : memberDecorations) {
      // The member index fills the upper half of the word and the decoration the lower, so moving
      // a decoration to another member changes the hash.
      h = combine(h, (size_t(info.memberIndex) << 32) | size_t(info.decoration));
      // Decoration values are hashed by the address of their attribute, which matches the equality
      // test as long as equal attributes share storage.
      h = combine(h, reinterpret_cast<uintptr_t>(info.decorationValue.getAsOpaquePointer()));
    }
    for (const StructDecorationInfo& info : structDecorations) {
      h = combine(h, size_t(info.decoration));
      h = combine(h, reinterpret_cast<uintptr_t>(info.decorationValue.getAsOpaquePointer()));
    }
    return h;
  }
  StructBody copyInto(StorageAllocator& allocator) const {
    // Copies the four arrays only. The types and attributes in them are handles to objects of the
    // context, so copying the handles is enough.
    return {allocator.copyInto(memberTypes), allocator.copyInto(offsetInfo),
            allocator.copyInto(memberDecorations), allocator.copyInto(structDecorations)};
  }
};

// Literal structs are uniqued by their body, identified ones by their name alone.
struct StructTypeStorage : public TypeStorage {
  struct KeyTy {
    zarn::StringRef identifier;  // empty: literal
    StructBody body;
  };
  // hasBody is passed apart from the body because an empty body is a legal one and cannot stand
  // for a missing one.
  StructTypeStorage(zarn::StringRef identifier, const StructBody& body, bool hasBody)
      : identifier(identifier), body(body), bodySet(hasBody) {}
  static size_t hashKey(const KeyTy& key) {
    // The body is left out of an identified struct's hash. It may be set after the storage is in
    // the table, and a hash that changed then would make the entry impossible to find.
    if (!key.identifier.empty()) return vesk::detail::hashString(key.identifier);
    return combine(key.body.hash(), 1);
  }
  bool operator==(const KeyTy& key) const {
    // A literal struct never equals an identified one, even if their bodies match. Past this test
    // both identifiers are empty or both are not.
    if (identifier.empty() != key.identifier.empty()) return false;
    if (!identifier.empty()) return identifier == key.identifier;
    return body == key.body;
  }
  static StructTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    // A new identified struct starts without a body, even if the key carries one; the body arrives
    // through mutate.
    if (!key.identifier.empty())
      return allocator.create<StructTypeStorage>(allocator.copyInto(key.identifier), StructBody(),
                                                 false);
    return allocator.create<StructTypeStorage>(zarn::StringRef(), key.body.copyInto(allocator),
                                               true);
  }
  zarn::LogicalResult mutate(StorageAllocator& allocator, const StructBody& newBody) {
    // A literal struct is found by its body, so changing that body would break its place in the
    // table.
    if (identifier.empty()) return zarn::failure();
    // Setting the same body again succeeds without a change, which lets two readers of one
    // definition both call it. A different body fails and the first one stays.
    if (bodySet) return zarn::success(body == newBody);
    // The new body still points at the caller's arrays, so it is copied before it is kept. bodySet
    // follows the copy, so the flag is raised with the body already in place.
    body = newBody.copyInto(allocator);
    bodySet = true;
    return zarn::success();
  }

  zarn::StringRef identifier;
  StructBody body;
  // Tells an identified struct that is still opaque from one whose body is set but has no members.
  bool bodySet;
};

}  // namespace detail

namespace {

template <class T>
T getFrom(VeskContext* ctx, unsigned kind, const typename T::ImplType::KeyTy& key) {
  // Looks the key up under the kind and builds the storage on a miss. Arguments have to be
  // validated before this point, because whatever reaches it becomes a permanent type.
  return T(ctx->getUniquer().get<typename T::ImplType>(kind, key));
}

// Checks the rules that the accessors and the printer rely on: no null member, offsets for all
// members or for none, decorations that name an existing member, and a value on every decoration.
// A decoration without an operand thus carries a unit attribute, not null.
bool isValidBody(const detail::StructBody& body) {
  for (Type member : body.memberTypes)
    if (!member) return false;
  // With 3 members, 0 or 3 offsets pass and 2 fail; getMemberOffset can then index without a
  // further check.
  if (!body.offsetInfo.empty() && body.offsetInfo.size() != body.memberTypes.size()) return false;
  for (const MemberDecorationInfo& info : body.memberDecorations)
    if (info.memberIndex >= body.memberTypes.size() || !info.decorationValue) return false;
  for (const StructDecorationInfo& info : body.structDecorations)
    if (!info.decorationValue) return false;
  return true;
}

}  // namespace

// PointerType

PointerType PointerType::get(Type pointee, StorageClass storageClass) {
  PointerType type = getChecked(pointee, storageClass);
  // The assert is gone when NDEBUG is defined, and a null type is then returned. Callers with
  // unchecked input should use getChecked.
  assert(type && "invalid pointer type");
  return type;
}
// A null pointee is the one rejected input, and it has to be caught first because the context is
// taken from the pointee.
PointerType PointerType::getChecked(Type pointee, StorageClass storageClass) {
  if (!pointee) return PointerType();
  VeskContext* ctx = pointee.getContext();
  // Equal keys still meet one storage: the first pointer to an array is attached to it, so one
  // in the same storage class is that one, and any other is in the table.
  if (pointee.getKind() == TypeKind::Array || pointee.getKind() == TypeKind::RuntimeArray) {
    auto* array = static_cast<detail::ArrayTypeStorage*>(pointee.getImpl());
    auto* attached = static_cast<detail::PointerTypeStorage*>(array->firstPointer);
    // Suppose an array is first pointed to in Uniform: that pointer is attached. A later Uniform
    // request takes this branch again and gets the same storage, while a StorageBuffer request
    // falls through to the table.
    if (attached == nullptr || attached->storageClass == storageClass)
      return PointerType(ctx->getUniquer().getAttached<detail::PointerTypeStorage>(
          TypeKind::Pointer, array->firstPointer,
          detail::PointerTypeStorage::KeyTy(pointee, storageClass)));
  }
  return getFrom<PointerType>(ctx, TypeKind::Pointer, {pointee, storageClass});
}
// Reads the storage directly, so the handle must not be null; the same holds for the other
// accessors below.
Type PointerType::getPointeeType() const { return static_cast<ImplType*>(impl_)->pointee; }
StorageClass PointerType::getStorageClass() const {
  return static_cast<ImplType*>(impl_)->storageClass;
}

// ArrayType and RuntimeArrayType

ArrayType ArrayType::get(Type elementType, uint32_t count, uint32_t stride) {
  ArrayType type = getChecked(elementType, count, stride);
  assert(type && "invalid array type");
  return type;
}
ArrayType ArrayType::getChecked(Type elementType, uint32_t count, uint32_t stride) {
  // Zero is refused because the shared storage uses it for runtime arrays; an array of unknown
  // length is made with RuntimeArrayType.
  if (!elementType || count == 0) return ArrayType();
  return getFrom<ArrayType>(elementType.getContext(), TypeKind::Array,
                            {elementType, count, stride});
}
Type ArrayType::getElementType() const { return static_cast<ImplType*>(impl_)->elementType; }
uint32_t ArrayType::getNumElements() const { return static_cast<ImplType*>(impl_)->count; }
// Zero means that no stride was given; the printer leaves it out then.
uint32_t ArrayType::getArrayStride() const { return static_cast<ImplType*>(impl_)->stride; }

RuntimeArrayType RuntimeArrayType::get(Type elementType, uint32_t stride) {
  RuntimeArrayType type = getChecked(elementType, stride);
  assert(type && "invalid runtime array type");
  return type;
}
RuntimeArrayType RuntimeArrayType::getChecked(Type elementType, uint32_t stride) {
  if (!elementType) return RuntimeArrayType();
  // The 0 fills the count slot of the storage that is shared with ArrayType.
  return getFrom<RuntimeArrayType>(elementType.getContext(), TypeKind::RuntimeArray,
                                   {elementType, 0, stride});
}
Type RuntimeArrayType::getElementType() const { return static_cast<ImplType*>(impl_)->elementType; }
uint32_t RuntimeArrayType::getArrayStride() const { return static_cast<ImplType*>(impl_)->stride; }

// StructType

StructType StructType::get(zarn::ArrayRef<Type> memberTypes, zarn::ArrayRef<uint32_t> offsetInfo,
                           zarn::ArrayRef<MemberDecorationInfo> memberDecorations,
                           zarn::ArrayRef<StructDecorationInfo> structDecorations) {
  // The context is taken from the first member, so this form cannot make a struct without members;
  // getEmpty or getChecked with a context can.
  assert(!memberTypes.empty() && memberTypes.front() && "a literal struct needs a member");
  StructType type = getChecked(memberTypes.front().getContext(), memberTypes, offsetInfo,
                               memberDecorations, structDecorations);
  assert(type && "invalid struct type");
  return type;
}

// Takes the context explicitly, so an empty member list is accepted. The arrays need to live only
// for the call, since a new storage copies them.
StructType StructType::getChecked(VeskContext* ctx, zarn::ArrayRef<Type> memberTypes,
                                  zarn::ArrayRef<uint32_t> offsetInfo,
                                  zarn::ArrayRef<MemberDecorationInfo> memberDecorations,
                                  zarn::ArrayRef<StructDecorationInfo> structDecorations) {
  detail::StructBody body{memberTypes, offsetInfo, memberDecorations, structDecorations};
  if (!isValidBody(body)) return StructType();
  // The empty identifier selects uniquing by body: a second call with equal arrays returns the
  // same type.
  return getFrom<StructType>(ctx, TypeKind::Struct, {zarn::StringRef(), body});
}

// Returns the one struct of that name in the context, new or not, and a new one has no body yet.
// This allows recursion: get the struct by name, build a pointer to it, then pass that pointer as
// a member type to trySetBody.
StructType StructType::getIdentified(VeskContext* ctx, zarn::StringRef identifier) {
  assert(!identifier.empty() && "an identified struct needs a name");
  return StructType(ctx->getUniquer().getIdentified<ImplType>(
      TypeKind::Struct, ImplType::KeyTy{identifier, detail::StructBody()}));
}

StructType StructType::getEmpty(VeskContext* ctx, zarn::StringRef identifier) {
  // Without a name this is the literal struct with no members, which is complete from the start
  // and needs no trySetBody.
  if (identifier.empty())
    return getFrom<StructType>(ctx, TypeKind::Struct, {zarn::StringRef(), detail::StructBody()});
  StructType type = getIdentified(ctx, identifier);
  // A name that already has another body keeps it; the caller sees it through the type.
  (void)type.trySetBody({});
  return type;
}

// Fails on an invalid body, on a literal struct, and on an identified struct that already has a
// different body. In each case the type is left as it was, so the result has to be checked where
// the definition matters.
zarn::LogicalResult StructType::trySetBody(zarn::ArrayRef<Type> memberTypes,
                                           zarn::ArrayRef<uint32_t> offsetInfo,
                                           zarn::ArrayRef<MemberDecorationInfo> memberDecorations,
                                           zarn::ArrayRef<StructDecorationInfo> structDecorations) {
  detail::StructBody body{memberTypes, offsetInfo, memberDecorations, structDecorations};
  if (!isValidBody(body)) return zarn::failure();
  return getContext()->getUniquer().mutate(static_cast<ImplType*>(impl_), body);
}

bool StructType::isIdentified() const { return !static_cast<ImplType*>(impl_)->identifier.empty(); }
zarn::StringRef StructType::getIdentifier() const {
  return static_cast<ImplType*>(impl_)->identifier;
}
// True for every literal struct. For an identified one it is false until trySetBody succeeds, and
// until then the member accessors report an empty struct.
bool StructType::hasBody() const { return static_cast<ImplType*>(impl_)->bodySet; }
unsigned StructType::getNumElements() const {
  return static_cast<unsigned>(getElementTypes().size());
}
// The index is not tested here; it must be below getNumElements.
Type StructType::getElementType(unsigned index) const { return getElementTypes()[index]; }
zarn::ArrayRef<Type> StructType::getElementTypes() const {
  return static_cast<ImplType*>(impl_)->body.memberTypes;
}
bool StructType::hasOffset() const { return !getOffsetInfo().empty(); }
// A struct without offsets answers 0 for any index, which looks the same as a real offset of 0.
// Ask hasOffset first where the difference matters.
uint32_t StructType::getMemberOffset(unsigned index) const {
  return hasOffset() ? getOffsetInfo()[index] : 0;
}
zarn::ArrayRef<uint32_t> StructType::getOffsetInfo() const {
  return static_cast<ImplType*>(impl_)->body.offsetInfo;
}
zarn::ArrayRef<MemberDecorationInfo> StructType::getMemberDecorations() const {
  return static_cast<ImplType*>(impl_)->body.memberDecorations;
}
zarn::ArrayRef<StructDecorationInfo> StructType::getStructDecorations() const {
  return static_cast<ImplType*>(impl_)->body.structDecorations;
}
// Looks at decorations on the struct itself; those on its members are found through
// getMemberDecorations.
bool StructType::hasDecoration(Decoration decoration) const {
  for (const StructDecorationInfo& info : getStructDecorations())
    if (info.decoration == decoration) return true;
  return false;
}

// ImageType, SampledImageType, SamplerType, NamedBarrierType

ImageType ImageType::get(Type elementType, Dim dim, ImageDepthInfo depth, ImageArrayedInfo arrayed,
                         ImageSamplingInfo sampling, ImageSamplerUseInfo samplerUse,
                         ImageFormat format) {
  return get(Parameters(elementType, dim, depth, arrayed, sampling, samplerUse, format));
}
ImageType ImageType::get(const Parameters& parameters) {
  ImageType type = getChecked(parameters);
  assert(type && "invalid image type");
  return type;
}
ImageType ImageType::getChecked(const Parameters& parameters) {
  Type elementType = std::get<0>(parameters);
  // The element type is the one parameter tested, since the context comes from it. Whether the
  // enumeration parameters fit together is not examined.
  if (!elementType) return ImageType();
  return getFrom<ImageType>(elementType.getContext(), TypeKind::Image, parameters);
}
Type ImageType::getElementType() const {
  return std::get<0>(static_cast<ImplType*>(impl_)->parameters);
}
Dim ImageType::getDim() const { return std::get<1>(static_cast<ImplType*>(impl_)->parameters); }
ImageDepthInfo ImageType::getDepthInfo() const {
  return std::get<2>(static_cast<ImplType*>(impl_)->parameters);
}
ImageArrayedInfo ImageType::getArrayedInfo() const {
  return std::get<3>(static_cast<ImplType*>(impl_)->parameters);
}
ImageSamplingInfo ImageType::getSamplingInfo() const {
  return std::get<4>(static_cast<ImplType*>(impl_)->parameters);
}
ImageSamplerUseInfo ImageType::getSamplerUseInfo() const {
  return std::get<5>(static_cast<ImplType*>(impl_)->parameters);
}
ImageFormat ImageType::getImageFormat() const {
  return std::get<6>(static_cast<ImplType*>(impl_)->parameters);
}

SampledImageType SampledImageType::get(Type imageType) {
  SampledImageType type = getChecked(imageType);
  assert(type && "invalid sampled image type");
  return type;
}
SampledImageType SampledImageType::getChecked(Type imageType) {
  // Only null is rejected; that the argument really is an image type is left to the caller.
  if (!imageType) return SampledImageType();
  return getFrom<SampledImageType>(imageType.getContext(), TypeKind::SampledImage, imageType);
}
Type SampledImageType::getImageType() const { return static_cast<ImplType*>(impl_)->imageType; }

SamplerType SamplerType::get(VeskContext* ctx) {
  // The key is the same constant on each call, so one sampler type exists per context.
  return SamplerType(ctx->getUniquer().get<detail::PlainTypeStorage>(TypeKind::Sampler, 0u));
}
NamedBarrierType NamedBarrierType::get(VeskContext* ctx) {
  return NamedBarrierType(
      ctx->getUniquer().get<detail::PlainTypeStorage>(TypeKind::NamedBarrier, 0u));
}

// MatrixType

MatrixType MatrixType::get(Type columnType, uint32_t columnCount) {
  MatrixType type = getChecked(columnType, columnCount);
  assert(type && "invalid matrix type");
  return type;
}
MatrixType MatrixType::getChecked(Type columnType, uint32_t columnCount) {
  if (!columnType || columnCount == 0) return MatrixType();
  return getFrom<MatrixType>(columnType.getContext(), TypeKind::Matrix, {columnType, columnCount});
}
Type MatrixType::getColumnType() const { return static_cast<ImplType*>(impl_)->columnType; }
uint32_t MatrixType::getNumColumns() const { return static_cast<ImplType*>(impl_)->columnCount; }
// Rows come from the column type: 3 columns of a 4-element vector make a matrix with 4 rows. A
// column that is not a vector counts as one row.
uint32_t MatrixType::getNumRows() const {
  auto vector = zarn::dyn_cast<VectorType>(getColumnType());
  return vector ? static_cast<uint32_t>(vector.getNumElements()) : 1;
}
// Gives the scalar inside the column vector, whereas CompositeType::getElementType gives the whole
// column for a matrix.
Type MatrixType::getElementType() const {
  auto vector = zarn::dyn_cast<VectorType>(getColumnType());
  return vector ? vector.getElementType() : getColumnType();
}

// CooperativeMatrixType

CooperativeMatrixType CooperativeMatrixType::get(Type elementType, uint32_t rows, uint32_t columns,
                                                 Scope scope, CooperativeMatrixUseKHR use) {
  CooperativeMatrixType type = getChecked(elementType, rows, columns, scope, use);
  assert(type && "invalid cooperative matrix type");
  return type;
}
CooperativeMatrixType CooperativeMatrixType::getChecked(Type elementType, uint32_t rows,
                                                        uint32_t columns, Scope scope,
                                                        CooperativeMatrixUseKHR use) {
  // Both dimensions have to be nonzero, as no later code treats 0 as an unknown size.
  if (!elementType || rows == 0 || columns == 0) return CooperativeMatrixType();
  return getFrom<CooperativeMatrixType>(elementType.getContext(), TypeKind::CooperativeMatrix,
                                        {elementType, rows, columns, scope, use});
}
Type CooperativeMatrixType::getElementType() const {
  return std::get<0>(static_cast<ImplType*>(impl_)->parameters);
}
uint32_t CooperativeMatrixType::getRows() const {
  return std::get<1>(static_cast<ImplType*>(impl_)->parameters);
}
uint32_t CooperativeMatrixType::getColumns() const {
  return std::get<2>(static_cast<ImplType*>(impl_)->parameters);
}
Scope CooperativeMatrixType::getScope() const {
  return std::get<3>(static_cast<ImplType*>(impl_)->parameters);
}
CooperativeMatrixUseKHR CooperativeMatrixType::getUse() const {
  return std::get<4>(static_cast<ImplType*>(impl_)->parameters);
}

// TensorArmType

TensorArmType TensorArmType::get(zarn::ArrayRef<int64_t> shape, Type elementType) {
  TensorArmType type = getChecked(shape, elementType);
  assert(type && "invalid tensor type");
  return type;
}
TensorArmType TensorArmType::getChecked(zarn::ArrayRef<int64_t> shape, Type elementType) {
  // Dimensions are not checked here. A negative one is accepted and stands for an unknown size, as
  // printing and getNumElements treat it.
  if (!elementType) return TensorArmType();
  return TensorArmType(elementType.getContext()->getUniquer().get<detail::TensorArmTypeStorage>(
      TypeKind::TensorArm, detail::TensorArmTypeStorage::KeyTy(shape, elementType)));
}

// CompositeType

bool CompositeType::classof(Type type) {
  // Runtime arrays are not in the list, so they are not composites here even though they have an
  // element type.
  return zarn::isa<ArrayType, MatrixType, StructType, VectorType, CooperativeMatrixType,
                   TensorArmType>(type);
}

// Counts the parts one index step can select: columns for a matrix, members for a struct, and the
// outermost dimension for a tensor. A tensor of shape 2x3x4 gives 2.
uint64_t CompositeType::getNumElements() const {
  if (auto array = zarn::dyn_cast<ArrayType>(*this)) return array.getNumElements();
  if (auto matrix = zarn::dyn_cast<MatrixType>(*this)) return matrix.getNumColumns();
  if (auto structType = zarn::dyn_cast<StructType>(*this)) return structType.getNumElements();
  if (auto vector = zarn::dyn_cast<VectorType>(*this)) return uint64_t(vector.getNumElements());
  if (auto tensor = zarn::dyn_cast<TensorArmType>(*this)) {
    // Rank 0 is tested first so that dimension 0 is not read from an empty shape. An unknown
    // outermost size gives 0 as well, so 0 does not prove that the type is empty.
    if (tensor.getRank() == 0 || tensor.getDimSize(0) < 0) return 0;
    return uint64_t(tensor.getDimSize(0));
  }
  // A cooperative matrix has no branch above and ends here, so its count reads as 0; use its rows
  // and columns instead.
  return 0;
}

// The index matters for structs alone, where it must be in range; the other composites have one
// element type for all positions.
Type CompositeType::getElementType(unsigned index) const {
  if (auto array = zarn::dyn_cast<ArrayType>(*this)) return array.getElementType();
  if (auto matrix = zarn::dyn_cast<MatrixType>(*this)) return matrix.getColumnType();
  if (auto structType = zarn::dyn_cast<StructType>(*this)) return structType.getElementType(index);
  if (auto vector = zarn::dyn_cast<VectorType>(*this)) return vector.getElementType();
  if (auto matrix = zarn::dyn_cast<CooperativeMatrixType>(*this)) return matrix.getElementType();
  // The cast relies on classof: with the other five composites handled, a tensor is what remains.
  auto tensor = zarn::cast<TensorArmType>(*this);
  if (tensor.getRank() <= 1) return tensor.getElementType();
  // Indexing a tensor removes its outermost dimension, so shape 2x3x4 gives a tensor of shape 3x4.
  // Rank 1 was answered above with the scalar, so the shape passed on is never empty.
  return TensorArmType::get(tensor.getShape().drop_front(), tensor.getElementType());
}

// Printing

namespace {

// Identified struct names that need no quotes.
bool isPlainName(zarn::StringRef name) {
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '.' || c == '$';
    if (!plain) return false;
  }
  return true;
}

void printStructName(StructType type, AttrTypePrinter& p) {
  // Any name with a character outside the plain set, such as a space or a comma, goes through
  // printString so that it cannot be confused with the syntax around it.
  if (isPlainName(type.getIdentifier()))
    p << type.getIdentifier();
  else
    p.printString(type.getIdentifier());
}

void printDecorationValue(Attribute value, AttrTypePrinter& p) {
  // A unit attribute marks a decoration without an operand, so just its name is printed and the
  // equals sign is left out.
  if (isa<UnitAttr>(value)) return;
  p << '=';
  // Integers are written as a bare unsigned number; the general attribute printer handles the
  // other kinds.
  if (auto integer = dyn_cast<IntegerAttr>(value))
    p << integer.getUInt();
  else
    p << value;
}

// Equal neighbours are allowed, so several decorations on one member keep the list sorted. Lists
// of 0 or 1 entries are sorted too.
bool isSortedByMember(zarn::ArrayRef<MemberDecorationInfo> decorations) {
  for (size_t i = 1; i < decorations.size(); ++i)
    if (decorations[i - 1].memberIndex > decorations[i].memberIndex) return false;
  return true;
}

void printStructBody(StructType type, AttrTypePrinter& p) {
  zarn::ArrayRef<MemberDecorationInfo> decorations = type.getMemberDecorations();
  // Decorations in member order (as the reader records them) are printed in one pass; others
  // are searched per member.
  bool sorted = isSortedByMember(decorations);
  // Position in the decoration list. In a sorted list it carries over from member to member, so
  // the whole list is walked once.
  size_t next = 0;
  p << '(';
  // The test for an exhausted printer stops a very large struct early, once further output would
  // serve no purpose.
  for (unsigned i = 0, e = type.getNumElements(); i < e && !p.isExhausted(); ++i) {
    if (i) p << ", ";
    p << type.getElementType(i);
    bool open = false;
    auto separate = [&] {
      // The bracket is opened by the first item and later items get a comma, so a member with
      // neither offset nor decoration prints no brackets. Offset 16 and NonWritable give " [16,
      // NonWritable]".
      p << (open ? ", " : " [");
      open = true;
    };
    if (type.hasOffset()) {
      separate();
      p << type.getMemberOffset(i);
    }
    if (!sorted) next = 0;
    // With sorted member indices 0, 0, 2, member 0 takes two entries, member 1 takes none because
    // the loop stops at index 2, and member 2 takes the last. An unsorted list is scanned to its
    // end for each member.
    for (; next < decorations.size() && (!sorted || decorations[next].memberIndex <= i); ++next) {
      const MemberDecorationInfo& info = decorations[next];
      if (info.memberIndex != i) continue;
      separate();
      detail::printEnum(p, info.decoration);
      printDecorationValue(info.decorationValue, p);
    }
    if (open) p << ']';
  }
  p << ')';
  // Decorations of the struct itself follow the closing parenthesis, which keeps them apart from
  // those of the last member.
  for (const StructDecorationInfo& info : type.getStructDecorations()) {
    if (p.isExhausted()) break;
    p << ", ";
    detail::printEnum(p, info.decoration);
    printDecorationValue(info.decorationValue, p);
  }
}

void printStruct(StructType type, AttrTypePrinter& p) {
  p << "struct<";
  if (!type.isIdentified()) {
    printStructBody(type, p);
    p << '>';
    return;
  }
  printStructName(type, p);
  // The body is printed only if this struct is not already being printed further out. A struct
  // Node that points to itself thus shows its body once and appears inside it as struct<Node>;
  // without this the recursion would not end. A struct with no body yet prints its name alone.
  if (type.hasBody() && p.enterIdentified(type.getAsOpaquePointer())) {
    p << ", ";
    printStructBody(type, p);
    // Has to balance the enterIdentified above, so that a later, separate mention of the struct
    // can print its body again.
    p.exitIdentified(type.getAsOpaquePointer());
  }
  p << '>';
}

void printDimension(int64_t size, AttrTypePrinter& p) {
  // Any negative size prints as a question mark, so different negative values look the same.
  if (size < 0)
    p << '?';
  else
    p << size;
}

void printTensor(TensorArmType type, AttrTypePrinter& p) {
  p << "tensor_arm<";
  // An empty shape is marked with a star, since no dimension would be printed otherwise. The shape
  // 2, -1, 4 gives "2x?x4x" before the element type.
  if (type.getShape().empty()) p << "*x";
  for (int64_t size : type.getShape()) {
    printDimension(size, p);
    p << 'x';
  }
  p << type.getElementType() << '>';
}

// The parameters are printed in the order of ImageType::Parameters, with none left out, so images
// that differ in one parameter also differ in print.
void printImage(ImageType type, AttrTypePrinter& p) {
  p << "image<" << type.getElementType() << ", ";
  detail::printEnum(p, type.getDim());
  p << ", ";
  detail::printEnum(p, type.getDepthInfo());
  p << ", ";
  detail::printEnum(p, type.getArrayedInfo());
  p << ", ";
  detail::printEnum(p, type.getSamplingInfo());
  p << ", ";
  detail::printEnum(p, type.getSamplerUseInfo());
  p << ", ";
  detail::printEnum(p, type.getImageFormat());
  p << '>';
}

}  // namespace

// Installed by registerSPIRVDialect for the dialect's whole range of type kinds. A new kind needs
// a case here, or it falls to the default text. Nested types go back through the printer, which is
// how a pointer to an array of structs is written.
void detail::printSPIRVType(Type type, AttrTypePrinter& p) {
  switch (type.getKind()) {
    case TypeKind::Pointer: {
      auto pointer = cast<PointerType>(type);
      p << "ptr<" << pointer.getPointeeType() << ", ";
      printEnum(p, pointer.getStorageClass());
      p << '>';
      return;
    }
    case TypeKind::Array: {
      auto array = cast<ArrayType>(type);
      p << "array<" << array.getNumElements() << " x " << array.getElementType();
      // The stride is shown when nonzero because it is part of the type's identity; an array of 4
      // with stride 16 ends in ", stride=16>".
      if (array.getArrayStride() != 0) p << ", stride=" << array.getArrayStride();
      p << '>';
      return;
    }
    case TypeKind::RuntimeArray: {
      auto array = cast<RuntimeArrayType>(type);
      p << "rtarray<" << array.getElementType();
      if (array.getArrayStride() != 0) p << ", stride=" << array.getArrayStride();
      p << '>';
      return;
    }
    case TypeKind::Struct:
      return printStruct(cast<StructType>(type), p);
    case TypeKind::Image:
      return printImage(cast<ImageType>(type), p);
    case TypeKind::SampledImage:
      p << "sampled_image<" << cast<SampledImageType>(type).getImageType() << '>';
      return;
    case TypeKind::Sampler:
      p << "sampler";
      return;
    case TypeKind::NamedBarrier:
      p << "named_barrier";
      return;
    case TypeKind::Matrix: {
      auto matrix = cast<MatrixType>(type);
      // The column count comes first, followed by the column type, so the row count shows up
      // inside the vector type.
      p << "matrix<" << matrix.getNumColumns() << " x " << matrix.getColumnType() << '>';
      return;
    }
    case TypeKind::CooperativeMatrix: {
      auto matrix = cast<CooperativeMatrixType>(type);
      p << "coopmatrix<" << matrix.getRows() << 'x' << matrix.getColumns() << 'x'
        << matrix.getElementType() << ", ";
      printEnum(p, matrix.getScope());
      p << ", ";
      printEnum(p, matrix.getUse());
      p << '>';
      return;
    }
    case TypeKind::TensorArm:
      return printTensor(cast<TensorArmType>(type), p);
    default:
      p << "<unknown spirv type>";
  }
}

}  // namespace vesk::spirv

#include "vesk/IR/BuiltinTypes.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "ContextImpl.h"

namespace vesk {
namespace detail {

// For types identified by their kind alone.
struct KindOnlyTypeStorage : TypeStorage {
  struct KeyTy {};
  static size_t hashKey(const KeyTy&) { return 0; }
  bool operator==(const KeyTy&) const { return true; }
  static KindOnlyTypeStorage* construct(StorageAllocator& allocator, const KeyTy&) {
    return allocator.create<KindOnlyTypeStorage>();
  }
};

struct VectorTypeStorage : ShapedTypeStorage {
  using KeyTy = std::pair<zarn::ArrayRef<int64_t>, Type>;
  using ShapedTypeStorage::ShapedTypeStorage;
  static size_t hashKey(const KeyTy& key) {
    return combineHash(hashArray(key.first), reinterpret_cast<uintptr_t>(key.second.getImpl()));
  }
  bool operator==(const KeyTy& key) const {
    return elementType == key.second && shape.equals(key.first);
  }
  static VectorTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<VectorTypeStorage>(allocator.copyInto(key.first), key.second);
  }
};

struct FunctionTypeStorage : TypeStorage {
  using KeyTy = std::pair<zarn::ArrayRef<Type>, zarn::ArrayRef<Type>>;
  FunctionTypeStorage(zarn::ArrayRef<Type> inputs, zarn::ArrayRef<Type> results)
      : inputs(inputs), results(results) {}
  static size_t hashKey(const KeyTy& key) {
    return combineHash(hashArray(key.first), hashArray(key.second));
  }
  bool operator==(const KeyTy& key) const {
    return inputs.equals(key.first) && results.equals(key.second);
  }
  static FunctionTypeStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    size_t numInputs = key.first.size(), numResults = key.second.size();
    Type* types = allocator.allocate<Type>(numInputs + numResults);
    std::copy(key.first.begin(), key.first.end(), types);
    std::copy(key.second.begin(), key.second.end(), types + numInputs);
    return allocator.create<FunctionTypeStorage>(
        zarn::ArrayRef<Type>(types, numInputs),
        zarn::ArrayRef<Type>(types + numInputs, numResults));
  }
  zarn::ArrayRef<Type> inputs;
  zarn::ArrayRef<Type> results;
};

}  // namespace detail

using detail::contextImpl;

//===----------------------------------------------------------------------===//
// Type conveniences
//===----------------------------------------------------------------------===//

bool Type::isInteger(unsigned width) const {
  return isInteger() && IntegerType(impl_).getWidth() == width;
}
bool Type::isSignlessInteger() const { return isInteger() && IntegerType(impl_).isSignless(); }
bool Type::isSignlessInteger(unsigned width) const {
  return isSignlessInteger() && IntegerType(impl_).getWidth() == width;
}
bool Type::isSignedInteger() const { return isInteger() && IntegerType(impl_).isSigned(); }
bool Type::isUnsignedInteger() const { return isInteger() && IntegerType(impl_).isUnsigned(); }
bool Type::isFloat() const { return impl_ != nullptr && FloatType::classof(*this); }
bool Type::isIntOrFloat() const { return isInteger() || isFloat(); }
unsigned Type::getIntOrFloatBitWidth() const {
  if (isInteger()) return IntegerType(impl_).getWidth();
  if (isFloat()) return FloatType(impl_).getWidth();
  return 0;
}

//===----------------------------------------------------------------------===//
// IntegerType
//===----------------------------------------------------------------------===//

IntegerType IntegerType::getChecked(VeskContext* ctx, unsigned width, SignednessSemantics sign) {
  if (width == 0 || width > kMaxIntegerWidth || sign > Unsigned) return IntegerType();
  TypeStorage*& cached = contextImpl(ctx).integerTypes[sign][width];
  if (cached == nullptr) {
    cached = ctx->getUniquer().get<detail::IntegerTypeStorage>(BuiltinTypeKind::Integer,
                                                               width | (uint32_t(sign) << 16));
  }
  return IntegerType(cached);
}

IntegerType IntegerType::get(VeskContext* ctx, unsigned width, SignednessSemantics sign) {
  IntegerType type = getChecked(ctx, width, sign);
  assert(type && "integer width out of range");
  return type;
}

//===----------------------------------------------------------------------===//
// FloatType, NoneType
//===----------------------------------------------------------------------===//

static TypeStorage* getKindOnlyType(VeskContext* ctx, unsigned kind, TypeStorage*& cached) {
  if (cached == nullptr)
    cached = ctx->getUniquer().get<detail::KindOnlyTypeStorage>(
        kind, detail::KindOnlyTypeStorage::KeyTy{});
  return cached;
}

static FloatType getFloat(VeskContext* ctx, unsigned kind) {
  return FloatType(
      getKindOnlyType(ctx, kind, contextImpl(ctx).floatTypes[kind - BuiltinTypeKind::FirstFloat]));
}

FloatType FloatType::getF16(VeskContext* ctx) { return getFloat(ctx, BuiltinTypeKind::F16); }
FloatType FloatType::getBF16(VeskContext* ctx) { return getFloat(ctx, BuiltinTypeKind::BF16); }
FloatType FloatType::getF32(VeskContext* ctx) { return getFloat(ctx, BuiltinTypeKind::F32); }
FloatType FloatType::getF64(VeskContext* ctx) { return getFloat(ctx, BuiltinTypeKind::F64); }
FloatType FloatType::getF8E4M3FN(VeskContext* ctx) {
  return getFloat(ctx, BuiltinTypeKind::F8E4M3FN);
}
FloatType FloatType::getF8E5M2(VeskContext* ctx) { return getFloat(ctx, BuiltinTypeKind::F8E5M2); }

unsigned FloatType::getWidth() const {
  switch (getKind()) {
    case BuiltinTypeKind::F16:
    case BuiltinTypeKind::BF16:
      return 16;
    case BuiltinTypeKind::F32:
      return 32;
    case BuiltinTypeKind::F64:
      return 64;
    default:
      return 8;
  }
}

const zarn::fltSemantics& FloatType::getFloatSemantics() const {
  switch (getKind()) {
    case BuiltinTypeKind::F16:
      return zarn::APFloat::IEEEhalf();
    case BuiltinTypeKind::BF16:
      return zarn::APFloat::BFloat();
    case BuiltinTypeKind::F32:
      return zarn::APFloat::IEEEsingle();
    case BuiltinTypeKind::F64:
      return zarn::APFloat::IEEEdouble();
    case BuiltinTypeKind::F8E4M3FN:
      return zarn::APFloat::Float8E4M3FN();
    default:
      return zarn::APFloat::Float8E5M2();
  }
}

NoneType NoneType::get(VeskContext* ctx) {
  return NoneType(getKindOnlyType(ctx, BuiltinTypeKind::None, contextImpl(ctx).noneType));
}

//===----------------------------------------------------------------------===//
// ShapedType, VectorType
//===----------------------------------------------------------------------===//

bool ShapedType::hasStaticShape() const {
  for (int64_t dim : getShape())
    if (dim < 0) return false;
  return true;
}

std::optional<int64_t> ShapedType::getNumElementsChecked() const {
  int64_t product = 1;
  for (int64_t dim : getShape()) {
    if (dim < 0 || __builtin_mul_overflow(product, dim, &product)) return std::nullopt;
  }
  return product;
}

int64_t ShapedType::getNumElements() const {
  if (!hasStaticShape()) return -1;
  return getNumElementsChecked().value_or(std::numeric_limits<int64_t>::max());
}

VectorType VectorType::getChecked(zarn::ArrayRef<int64_t> shape, Type elementType) {
  if (shape.empty() || !elementType || !elementType.isIntOrFloat()) return VectorType();
  int64_t product = 1;
  for (int64_t dim : shape)
    if (dim <= 0 || __builtin_mul_overflow(product, dim, &product)) return VectorType();
  return VectorType(elementType.getContext()->getUniquer().get<detail::VectorTypeStorage>(
      BuiltinTypeKind::Vector, detail::VectorTypeStorage::KeyTy(shape, elementType)));
}

VectorType VectorType::get(zarn::ArrayRef<int64_t> shape, Type elementType) {
  VectorType type = getChecked(shape, elementType);
  assert(type && "invalid vector shape or element type");
  return type;
}

//===----------------------------------------------------------------------===//
// SignatureType: FunctionType, GraphType
//===----------------------------------------------------------------------===//

static detail::FunctionTypeStorage* getSignature(VeskContext* ctx, unsigned kind, TypeRange inputs,
                                                 TypeRange results) {
  // Types read through an accessor are gathered first, so that a key always hashes the same.
  zarn::SmallVector<Type, 8> inputStorage, resultStorage;
  return ctx->getUniquer().get<detail::FunctionTypeStorage>(
      kind, detail::FunctionTypeStorage::KeyTy(inputs.gather(inputStorage),
                                               results.gather(resultStorage)));
}

FunctionType FunctionType::get(VeskContext* ctx, TypeRange inputs, TypeRange results) {
  return FunctionType(getSignature(ctx, BuiltinTypeKind::Function, inputs, results));
}
GraphType GraphType::get(VeskContext* ctx, TypeRange inputs, TypeRange results) {
  return GraphType(getSignature(ctx, BuiltinTypeKind::Graph, inputs, results));
}
zarn::ArrayRef<Type> SignatureType::getInputs() const {
  return static_cast<const ImplType*>(impl_)->inputs;
}
zarn::ArrayRef<Type> SignatureType::getResults() const {
  return static_cast<const ImplType*>(impl_)->results;
}

}  // namespace vesk

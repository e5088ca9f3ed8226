#ifndef VESK_IR_BUILTINTYPES_H
#define VESK_IR_BUILTINTYPES_H

// The builtin types: integers, floats, vectors, function and graph signatures, none; and
// ShapedType, the view shared by every type whose storage carries a shape and an element type.

#include <cstdint>
#include <optional>

#include "vesk/IR/Types.h"
#include "zarn/APFloat.h"

namespace vesk {

// Integer bit patterns are at most 64 bits wide.
inline constexpr unsigned kMaxIntegerWidth = 64;

namespace detail {
struct IntegerTypeStorage : TypeStorage {
  // The width in the low 16 bits, the signedness above.
  using KeyTy = uint32_t;
  explicit IntegerTypeStorage(KeyTy key) : key(key) {}
  static size_t hashKey(KeyTy key) { return key; }
  bool operator==(KeyTy other) const { return key == other; }
  static IntegerTypeStorage* construct(StorageAllocator& allocator, KeyTy key) {
    return allocator.create<IntegerTypeStorage>(key);
  }
  KeyTy key;
};
struct FunctionTypeStorage;
}  // namespace detail

class VESK_IR_API IntegerType : public Type {
 public:
  enum SignednessSemantics : uint32_t { Signless, Signed, Unsigned };
  using ImplType = detail::IntegerTypeStorage;
  using Type::Type;

  // Asserts 1 <= width <= kMaxIntegerWidth.
  static IntegerType get(VeskContext* ctx, unsigned width, SignednessSemantics sign = Signless);
  // Null for a width of 0 or over kMaxIntegerWidth.
  static IntegerType getChecked(VeskContext* ctx, unsigned width,
                                SignednessSemantics sign = Signless);

  unsigned getWidth() const { return getImpl()->key & 0xffff; }
  SignednessSemantics getSignedness() const {
    return static_cast<SignednessSemantics>(getImpl()->key >> 16);
  }
  ImplType* getImpl() const { return static_cast<ImplType*>(impl_); }
  bool isSignless() const { return getSignedness() == Signless; }
  bool isSigned() const { return getSignedness() == Signed; }
  bool isUnsigned() const { return getSignedness() == Unsigned; }

  static bool classof(Type type) { return type.getKind() == BuiltinTypeKind::Integer; }
};

class VESK_IR_API FloatType : public Type {
 public:
  using Type::Type;

  static FloatType getF16(VeskContext* ctx);
  static FloatType getBF16(VeskContext* ctx);
  static FloatType getF32(VeskContext* ctx);
  static FloatType getF64(VeskContext* ctx);
  static FloatType getF8E4M3FN(VeskContext* ctx);
  static FloatType getF8E5M2(VeskContext* ctx);

  unsigned getWidth() const;
  const zarn::fltSemantics& getFloatSemantics() const;

  static bool classof(Type type) {
    return type.getKind() >= BuiltinTypeKind::FirstFloat &&
           type.getKind() <= BuiltinTypeKind::LastFloat;
  }
};

class VESK_IR_API NoneType : public Type {
 public:
  using Type::Type;
  static NoneType get(VeskContext* ctx);
  static bool classof(Type type) { return type.getKind() == BuiltinTypeKind::None; }
};

// Storage of every shaped type: the shape (copied into the arena by construct) and element type.
class ShapedTypeStorage : public TypeStorage {
 public:
  ShapedTypeStorage(zarn::ArrayRef<int64_t> shape, Type elementType)
      : TypeStorage(kShaped), shape(shape), elementType(elementType) {}

  zarn::ArrayRef<int64_t> shape;
  Type elementType;
};

// A view of any type whose storage derives from ShapedTypeStorage (vectors, the dialect's
// tensors). A negative dimension is dynamic.
class VESK_IR_API ShapedType : public Type {
 public:
  using ImplType = ShapedTypeStorage;
  using Type::Type;

  zarn::ArrayRef<int64_t> getShape() const { return getImpl()->shape; }
  Type getElementType() const { return getImpl()->elementType; }
  int64_t getRank() const { return static_cast<int64_t>(getShape().size()); }
  int64_t getDimSize(unsigned i) const { return getShape()[i]; }
  bool hasStaticShape() const;
  // The product of the dimensions; nullopt when one is dynamic or the product overflows.
  std::optional<int64_t> getNumElementsChecked() const;
  // The product of the dimensions, saturating at INT64_MAX; -1 when a dimension is dynamic.
  int64_t getNumElements() const;

  ImplType* getImpl() const { return static_cast<ImplType*>(impl_); }
  static bool classof(Type type) { return type.getImpl()->hasFlag(BaseStorage::kShaped); }
};

class VESK_IR_API VectorType : public ShapedType {
 public:
  using ShapedType::ShapedType;

  // Asserts what getChecked checks.
  static VectorType get(zarn::ArrayRef<int64_t> shape, Type elementType);
  // Null unless the shape has at least one dimension, every dimension is positive, their product
  // fits in int64_t, and the element type is an integer or float type.
  static VectorType getChecked(zarn::ArrayRef<int64_t> shape, Type elementType);

  static bool classof(Type type) { return type.getKind() == BuiltinTypeKind::Vector; }
};

// Inputs and results: the view FunctionType and GraphType share, told apart by their kind.
class VESK_IR_API SignatureType : public Type {
 public:
  using ImplType = detail::FunctionTypeStorage;
  using Type::Type;

  zarn::ArrayRef<Type> getInputs() const;
  zarn::ArrayRef<Type> getResults() const;
  unsigned getNumInputs() const { return static_cast<unsigned>(getInputs().size()); }
  unsigned getNumResults() const { return static_cast<unsigned>(getResults().size()); }
  Type getInput(unsigned i) const { return getInputs()[i]; }
  Type getResult(unsigned i) const { return getResults()[i]; }

  static bool classof(Type type) {
    return type.getKind() == BuiltinTypeKind::Function || type.getKind() == BuiltinTypeKind::Graph;
  }
};

class VESK_IR_API FunctionType : public SignatureType {
 public:
  using SignatureType::SignatureType;
  static FunctionType get(VeskContext* ctx, TypeRange inputs, TypeRange results);
  static bool classof(Type type) { return type.getKind() == BuiltinTypeKind::Function; }
};

class VESK_IR_API GraphType : public SignatureType {
 public:
  using SignatureType::SignatureType;
  static GraphType get(VeskContext* ctx, TypeRange inputs, TypeRange results);
  static bool classof(Type type) { return type.getKind() == BuiltinTypeKind::Graph; }
};

}  // namespace vesk

#endif  // VESK_IR_BUILTINTYPES_H

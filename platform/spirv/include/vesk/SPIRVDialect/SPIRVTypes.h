#ifndef VESK_SPIRVDIALECT_SPIRVTYPES_H
#define VESK_SPIRVDIALECT_SPIRVTYPES_H

// The SPIR-V types, uniqued in the context. Each `get` asserts what its `getChecked` checks;
// `getChecked` returns a null type instead for parameters the type cannot take.

#include <cstdint>
#include <optional>
#include <tuple>

#include "vesk/IR/Attributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/SPIRVDialect/Export.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "zarn/ArrayRef.h"
#include "zarn/LogicalResult.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// Type kinds of the dialect.
namespace TypeKind {
enum Kind : unsigned {
  Pointer = kFirstDialectKind,
  Array,
  RuntimeArray,
  Struct,
  Image,
  SampledImage,
  Sampler,
  NamedBarrier,
  Matrix,
  CooperativeMatrix,
  TensorArm,
  First = Pointer,
  Last = TensorArm,
};
}  // namespace TypeKind

namespace detail {
struct PointerTypeStorage;
struct ArrayTypeStorage;
struct ImageTypeStorage;
struct StructTypeStorage;
struct MatrixTypeStorage;
struct CooperativeMatrixTypeStorage;
struct SampledImageTypeStorage;
}  // namespace detail

// A pointer to `pointee` in a storage class: `ptr<si32, Private>`.
class VESK_SPIRV_DIALECT_API PointerType : public Type {
 public:
  using ImplType = detail::PointerTypeStorage;
  using Type::Type;

  static PointerType get(Type pointee, StorageClass storageClass);
  // Null for a null pointee.
  static PointerType getChecked(Type pointee, StorageClass storageClass);

  Type getPointeeType() const;
  StorageClass getStorageClass() const;

  static bool classof(Type type) { return type.getKind() == TypeKind::Pointer; }
};

// `count` elements, `stride` bytes apart (0: no ArrayStride): `array<4 x f32, stride=4>`.
class VESK_SPIRV_DIALECT_API ArrayType : public Type {
 public:
  using ImplType = detail::ArrayTypeStorage;
  using Type::Type;

  static ArrayType get(Type elementType, uint32_t count, uint32_t stride = 0);
  // Null for a null element type or a count of 0.
  static ArrayType getChecked(Type elementType, uint32_t count, uint32_t stride = 0);

  Type getElementType() const;
  uint32_t getNumElements() const;
  uint32_t getArrayStride() const;

  static bool classof(Type type) { return type.getKind() == TypeKind::Array; }
};

// An array whose length is known only at run time: `rtarray<f32, stride=4>`.
class VESK_SPIRV_DIALECT_API RuntimeArrayType : public Type {
 public:
  using ImplType = detail::ArrayTypeStorage;
  using Type::Type;

  static RuntimeArrayType get(Type elementType, uint32_t stride = 0);
  // Null for a null element type.
  static RuntimeArrayType getChecked(Type elementType, uint32_t stride = 0);

  Type getElementType() const;
  uint32_t getArrayStride() const;

  static bool classof(Type type) { return type.getKind() == TypeKind::RuntimeArray; }
};

// A struct: literal (uniqued by its body), or identified by a name with the body set later
// (`trySetBody`), which lets it contain pointers to itself. Printed `struct<(f32 [0], ...)>` or
// `struct<Name, (...)>`; an identified struct met again inside itself prints as `struct<Name>`.
class VESK_SPIRV_DIALECT_API StructType : public Type {
 public:
  using ImplType = detail::StructTypeStorage;
  using Type::Type;

  // A decoration of one member other than Offset, with its value (a unit attribute when the
  // decoration has no literal).
  struct MemberDecorationInfo {
    uint32_t memberIndex;
    Decoration decoration;
    Attribute decorationValue;

    bool operator==(const MemberDecorationInfo&) const = default;
  };
  // A decoration of the struct itself, with its value.
  struct StructDecorationInfo {
    Decoration decoration;
    Attribute decorationValue;

    bool operator==(const StructDecorationInfo&) const = default;
  };

  // A literal struct; `offsetInfo` is empty or has one byte offset per member. Needs at least
  // one member (for the context); use getEmpty otherwise.
  static StructType get(zarn::ArrayRef<Type> memberTypes, zarn::ArrayRef<uint32_t> offsetInfo = {},
                        zarn::ArrayRef<MemberDecorationInfo> memberDecorations = {},
                        zarn::ArrayRef<StructDecorationInfo> structDecorations = {});
  // Null for a null member, an offset list of another length than the members, or a member
  // decoration naming no member.
  static StructType getChecked(VeskContext* ctx, zarn::ArrayRef<Type> memberTypes,
                               zarn::ArrayRef<uint32_t> offsetInfo = {},
                               zarn::ArrayRef<MemberDecorationInfo> memberDecorations = {},
                               zarn::ArrayRef<StructDecorationInfo> structDecorations = {});
  // The identified struct of that (non-empty) name; without a body until trySetBody.
  static StructType getIdentified(VeskContext* ctx, zarn::StringRef identifier);
  // A struct without members: literal when `identifier` is empty, else the identified struct of
  // that name with an empty body.
  static StructType getEmpty(VeskContext* ctx, zarn::StringRef identifier = "");

  // Sets the body of an identified struct. Failure when the struct is literal, a body differing
  // from this one is already set, or the body is not one getChecked would take.
  zarn::LogicalResult trySetBody(zarn::ArrayRef<Type> memberTypes,
                                 zarn::ArrayRef<uint32_t> offsetInfo = {},
                                 zarn::ArrayRef<MemberDecorationInfo> memberDecorations = {},
                                 zarn::ArrayRef<StructDecorationInfo> structDecorations = {});

  bool isIdentified() const;
  zarn::StringRef getIdentifier() const;
  // False only for an identified struct whose body is not set yet.
  bool hasBody() const;

  unsigned getNumElements() const;
  Type getElementType(unsigned index) const;
  zarn::ArrayRef<Type> getElementTypes() const;
  bool hasOffset() const;
  // Offset of a member; 0 when the struct has no offsets.
  uint32_t getMemberOffset(unsigned index) const;
  zarn::ArrayRef<uint32_t> getOffsetInfo() const;
  zarn::ArrayRef<MemberDecorationInfo> getMemberDecorations() const;
  zarn::ArrayRef<StructDecorationInfo> getStructDecorations() const;
  bool hasDecoration(Decoration decoration) const;

  static bool classof(Type type) { return type.getKind() == TypeKind::Struct; }
};

// An image of `elementType` samples: `image<f32, 2D, NoDepth, NonArrayed, SingleSampled,
// NeedSampler, Rgba8>`.
class VESK_SPIRV_DIALECT_API ImageType : public Type {
 public:
  using ImplType = detail::ImageTypeStorage;
  using Type::Type;
  using Parameters = std::tuple<Type, Dim, ImageDepthInfo, ImageArrayedInfo, ImageSamplingInfo,
                                ImageSamplerUseInfo, ImageFormat>;

  static ImageType get(Type elementType, Dim dim, ImageDepthInfo depth, ImageArrayedInfo arrayed,
                       ImageSamplingInfo sampling, ImageSamplerUseInfo samplerUse,
                       ImageFormat format);
  static ImageType get(const Parameters& parameters);
  // Null for a null element type.
  static ImageType getChecked(const Parameters& parameters);

  Type getElementType() const;
  Dim getDim() const;
  ImageDepthInfo getDepthInfo() const;
  ImageArrayedInfo getArrayedInfo() const;
  ImageSamplingInfo getSamplingInfo() const;
  ImageSamplerUseInfo getSamplerUseInfo() const;
  ImageFormat getImageFormat() const;

  static bool classof(Type type) { return type.getKind() == TypeKind::Image; }
};

// An image joined with a sampler: `sampled_image<image<...>>`.
class VESK_SPIRV_DIALECT_API SampledImageType : public Type {
 public:
  using ImplType = detail::SampledImageTypeStorage;
  using Type::Type;

  static SampledImageType get(Type imageType);
  // Null for a null image type.
  static SampledImageType getChecked(Type imageType);

  Type getImageType() const;

  static bool classof(Type type) { return type.getKind() == TypeKind::SampledImage; }
};

// `sampler`
class VESK_SPIRV_DIALECT_API SamplerType : public Type {
 public:
  using Type::Type;
  static SamplerType get(VeskContext* ctx);
  static bool classof(Type type) { return type.getKind() == TypeKind::Sampler; }
};

// `named_barrier`
class VESK_SPIRV_DIALECT_API NamedBarrierType : public Type {
 public:
  using Type::Type;
  static NamedBarrierType get(VeskContext* ctx);
  static bool classof(Type type) { return type.getKind() == TypeKind::NamedBarrier; }
};

// `columnCount` columns of `columnType`: `matrix<4 x vector<4xf32>>`.
class VESK_SPIRV_DIALECT_API MatrixType : public Type {
 public:
  using ImplType = detail::MatrixTypeStorage;
  using Type::Type;

  static MatrixType get(Type columnType, uint32_t columnCount);
  // Null for a null column type or a column count of 0.
  static MatrixType getChecked(Type columnType, uint32_t columnCount);

  Type getColumnType() const;
  uint32_t getNumColumns() const;
  // Rows of a vector column type, 1 for any other column type.
  uint32_t getNumRows() const;
  // The vector's element type, or the column type itself when it is no vector.
  Type getElementType() const;

  static bool classof(Type type) { return type.getKind() == TypeKind::Matrix; }
};

// A matrix spread over the invocations of a scope: `coopmatrix<16x8xf16, Subgroup, MatrixAKHR>`.
class VESK_SPIRV_DIALECT_API CooperativeMatrixType : public Type {
 public:
  using ImplType = detail::CooperativeMatrixTypeStorage;
  using Type::Type;

  static CooperativeMatrixType get(Type elementType, uint32_t rows, uint32_t columns, Scope scope,
                                   CooperativeMatrixUseKHR use);
  // Null for a null element type, 0 rows or 0 columns.
  static CooperativeMatrixType getChecked(Type elementType, uint32_t rows, uint32_t columns,
                                          Scope scope, CooperativeMatrixUseKHR use);

  Type getElementType() const;
  uint32_t getRows() const;
  uint32_t getColumns() const;
  Scope getScope() const;
  CooperativeMatrixUseKHR getUse() const;

  static bool classof(Type type) { return type.getKind() == TypeKind::CooperativeMatrix; }
};

// A tensor (a ShapedType; an empty shape is unranked, a negative dimension dynamic):
// `tensor_arm<2x?xi8>`.
class VESK_SPIRV_DIALECT_API TensorArmType : public ShapedType {
 public:
  using ShapedType::ShapedType;

  static TensorArmType get(zarn::ArrayRef<int64_t> shape, Type elementType);
  // Null for a null element type.
  static TensorArmType getChecked(zarn::ArrayRef<int64_t> shape, Type elementType);

  static bool classof(Type type) { return type.getKind() == TypeKind::TensorArm; }
};

// Any type with constituents: array, matrix, struct, vector, cooperative matrix, tensor.
class VESK_SPIRV_DIALECT_API CompositeType : public Type {
 public:
  using Type::Type;

  // Array length, matrix columns, struct members, vector components, a tensor's outer
  // dimension; 0 when not known statically (cooperative matrix, dynamic or unranked tensor).
  uint64_t getNumElements() const;
  // The type of constituent `index`: a tensor's constituent is the tensor of the inner
  // dimensions (its element type at rank 1).
  Type getElementType(unsigned index) const;

  static bool classof(Type type);
};

}  // namespace vesk::spirv

#endif  // VESK_SPIRVDIALECT_SPIRVTYPES_H

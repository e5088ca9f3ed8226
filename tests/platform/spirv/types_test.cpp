/*
 * Checks how the SPIR-V types are uniqued, validated, printed and viewed as composites. A fixture
 * supplies a context with the dialect registered and a few scalar types, from which each test
 * builds its own types. Two handles compare equal when they stand for the same type in that
 * context, so many checks are simple comparisons of separately requested types. Identified structs
 * are the exception to one-step creation: they are found by name first and given a body later.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/SPIRVDialect/SPIRVTypes.h"

namespace vesk::spirv {
namespace {

// Gives every test a fresh context, so a struct name or body set in one test is not seen by
// another.
class SPIRVTypes : public ::testing::Test {
 protected:
  SPIRVTypes() { registerSPIRVDialect(context); }

  // Declaration order matters: the context must exist before the pointer to it, and both before
  // the scalar types made from them. Those types are created before the constructor body registers
  // the dialect.
  VeskContext context;
  VeskContext* ctx = &context;
  Type si32 = IntegerType::get(ctx, 32, IntegerType::Signed);
  Type i32 = IntegerType::get(ctx, 32);
  Type f32 = FloatType::getF32(ctx);
};

TEST_F(SPIRVTypes, UniquedAndPrinted) {
  Type vec4 = VectorType::get({4}, f32);
  struct Case {
    Type type;
    const char* printed;
  };
  // Covers the printer's special forms. A storage class without a name prints as its number, a
  // stride is left out when none is given, INT64_MIN as a dimension prints as a question mark, and
  // an empty shape prints as a star.
  const Case cases[] = {
      {PointerType::get(si32, StorageClass::Private), "ptr<si32, Private>"},
      {PointerType::get(f32, StorageClass(77777)), "ptr<f32, 77777>"},
      {ArrayType::get(f32, 4, 4), "array<4 x f32, stride=4>"},
      {ArrayType::get(f32, 4), "array<4 x f32>"},
      {RuntimeArrayType::get(i32, 16), "rtarray<i32, stride=16>"},
      {MatrixType::get(vec4, 3), "matrix<3 x vector<4xf32>>"},
      {SamplerType::get(ctx), "sampler"},
      {NamedBarrierType::get(ctx), "named_barrier"},
      {CooperativeMatrixType::get(f32, 16, 8, Scope::Subgroup, CooperativeMatrixUseKHR::MatrixAKHR),
       "coopmatrix<16x8xf32, Subgroup, MatrixAKHR>"},
      {TensorArmType::get({2, INT64_MIN, 4}, i32), "tensor_arm<2x?x4xi32>"},
      {TensorArmType::get({}, i32), "tensor_arm<*xi32>"},
      {ImageType::get(f32, Dim::Dim2D, ImageDepthInfo::NoDepth, ImageArrayedInfo::NonArrayed,
                      ImageSamplingInfo::SingleSampled, ImageSamplerUseInfo::NeedSampler,
                      ImageFormat::Rgba8),
       "image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NeedSampler, Rgba8>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printToString(c.type), c.printed);
  }
  // Equal parameters give the same type; any differing one another.
  EXPECT_EQ(PointerType::get(si32, StorageClass::Private),
            PointerType::get(si32, StorageClass::Private));
  EXPECT_NE(PointerType::get(si32, StorageClass::Private),
            PointerType::get(si32, StorageClass::Function));
  EXPECT_NE(ArrayType::get(f32, 4, 4), ArrayType::get(f32, 4, 8));
  // Element and stride are equal here, so only the kind of type can keep the two apart. Both are
  // converted to Type so that they can be compared.
  EXPECT_NE(Type(ArrayType::get(f32, 4, 0)), Type(RuntimeArrayType::get(f32, 0)));
  EXPECT_EQ(TensorArmType::get({2, 3}, i32), TensorArmType::get({2, 3}, i32));
  EXPECT_NE(TensorArmType::get({2, 3}, i32), TensorArmType::get({3, 2}, i32));
  // Index 11 is the image row, the last one above; a row inserted before it would shift this
  // index.
  EXPECT_EQ(SampledImageType::get(cases[11].type).getImageType(), cases[11].type);

  auto tensor = TensorArmType::get({2, 3}, i32);
  EXPECT_TRUE(isa<ShapedType>(Type(tensor)));
  // The count over the whole shape is 2 * 3 = 6, unlike the composite view, which counts the outer
  // dimension only.
  EXPECT_EQ(cast<ShapedType>(Type(tensor)).getNumElements(), 6);
}

// Invalid parameters must give a null type back from getChecked, which the tests read as false.
// The cases are null element types, zero counts or dimensions, and inconsistent struct members.
TEST_F(SPIRVTypes, CheckedGettersRefuse) {
  EXPECT_FALSE(PointerType::getChecked(Type(), StorageClass::Private));
  EXPECT_FALSE(ArrayType::getChecked(f32, 0));
  EXPECT_FALSE(RuntimeArrayType::getChecked(Type()));
  EXPECT_FALSE(MatrixType::getChecked(VectorType::get({4}, f32), 0));
  EXPECT_FALSE(CooperativeMatrixType::getChecked(f32, 0, 8, Scope::Subgroup,
                                                 CooperativeMatrixUseKHR::MatrixAKHR));
  EXPECT_FALSE(CooperativeMatrixType::getChecked(f32, 8, 0, Scope::Subgroup,
                                                 CooperativeMatrixUseKHR::MatrixAKHR));
  EXPECT_FALSE(TensorArmType::getChecked({2}, Type()));
  EXPECT_FALSE(SampledImageType::getChecked(Type()));
  // Offsets for some members only, a decoration of a member that is not there.
  EXPECT_FALSE(StructType::getChecked(ctx, {f32, i32}, {0}));
  EXPECT_FALSE(
      StructType::getChecked(ctx, {f32}, {}, {{3, Decoration::RowMajor, UnitAttr::get(ctx)}}));
  EXPECT_FALSE(StructType::getChecked(ctx, {f32, Type()}));
}

TEST_F(SPIRVTypes, LiteralStruct) {
  Attribute stride = IntegerAttr::get(i32, 16);
  // The first field is the index of the member decorated, so both entries belong to the si32
  // member.
  StructType::MemberDecorationInfo memberDecorations[] = {
      {1, Decoration::MatrixStride, stride}, {1, Decoration::RowMajor, UnitAttr::get(ctx)}};
  StructType::StructDecorationInfo structDecorations[] = {{Decoration::Block, UnitAttr::get(ctx)}};
  auto type = StructType::get({f32, si32}, {0, 16}, memberDecorations, structDecorations);
  // A member's offset comes first, then its decorations; one with a unit attribute prints as a
  // bare name, one with a value as name=value. Decorations of the struct itself follow the member
  // list.
  EXPECT_EQ(printToString(type), "struct<(f32 [0], si32 [16, MatrixStride=16, RowMajor]), Block>");
  EXPECT_EQ(type, StructType::get({f32, si32}, {0, 16}, memberDecorations, structDecorations));
  EXPECT_NE(type, StructType::get({f32, si32}, {0, 16}));
  EXPECT_NE(StructType::get({f32, si32}, {0, 16}), StructType::get({f32, si32}, {0, 32}));
  // Leaving offsets out is a layout of its own, not the same as giving them.
  EXPECT_NE(StructType::get({f32, si32}), StructType::get({f32, si32}, {0, 16}));
  EXPECT_EQ(type.getMemberOffset(1), 16u);
  EXPECT_TRUE(type.hasDecoration(Decoration::Block));
  EXPECT_FALSE(type.isIdentified());
  // A literal struct has its body: setting another is refused.
  EXPECT_TRUE(failed(type.trySetBody({f32})));

  // Decorations out of member order still land on their members.
  StructType::MemberDecorationInfo unordered[] = {{1, Decoration::NonWritable, UnitAttr::get(ctx)},
                                                  {0, Decoration::NonReadable, UnitAttr::get(ctx)}};
  EXPECT_EQ(printToString(StructType::get({f32, f32}, {}, unordered)),
            "struct<(f32 [NonReadable], f32 [NonWritable])>");

  EXPECT_EQ(printToString(StructType::getEmpty(ctx)), "struct<()>");
  // A name and an empty body print together; compare the identified struct without a body, which
  // prints no parentheses at all.
  EXPECT_EQ(printToString(StructType::getEmpty(ctx, "E")), "struct<E, ()>");
}

TEST_F(SPIRVTypes, IdentifiedStruct) {
  // The name alone identifies the struct, so asking again gives the same type even before it has a
  // body.
  auto node = StructType::getIdentified(ctx, "Node");
  EXPECT_EQ(node, StructType::getIdentified(ctx, "Node"));
  EXPECT_NE(node, StructType::getIdentified(ctx, "Other"));
  EXPECT_FALSE(node.hasBody());
  // The pointer is made while the struct has no body yet. This is what allows a struct to contain
  // a pointer to itself.
  auto next = PointerType::get(node, StorageClass::PhysicalStorageBuffer);
  ASSERT_TRUE(succeeded(node.trySetBody({si32, next}, {0, 8})));
  EXPECT_TRUE(node.hasBody());
  // The same body again is accepted, a different one refused and the first kept.
  EXPECT_TRUE(succeeded(node.trySetBody({si32, next}, {0, 8})));
  EXPECT_TRUE(failed(node.trySetBody({f32})));
  // Differs from the kept body only in the second offset, 16 instead of 8, so offsets count as
  // part of the body.
  EXPECT_TRUE(failed(node.trySetBody({si32, next}, {0, 16})));
  EXPECT_EQ(node.getNumElements(), 2u);
  // Met again inside itself, the struct prints as its name.
  EXPECT_EQ(printToString(node),
            "struct<Node, (si32 [0], ptr<struct<Node>, PhysicalStorageBuffer> [8])>");
  // A name containing a space is printed in quotes, and a struct without a body shows its name
  // only.
  EXPECT_EQ(printToString(StructType::getIdentified(ctx, "a b")), "struct<\"a b\">");
}

TEST_F(SPIRVTypes, CompositeType) {
  Type vec3 = VectorType::get({3}, f32);
  auto structType = StructType::get({f32, si32});
  struct Case {
    Type type;
    uint64_t numElements;
    Type element1;
  };
  // Index 1 is used so that the struct row must pick its second member. For a tensor the outer
  // dimension is peeled off: 2x3 has 2 elements, each a tensor of 3, while a tensor of 7 has plain
  // i32 elements.
  const Case cases[] = {
      {ArrayType::get(si32, 5), 5, si32},
      {MatrixType::get(vec3, 4), 4, vec3},
      {structType, 2, si32},
      {vec3, 3, f32},
      {TensorArmType::get({2, 3}, i32), 2, TensorArmType::get({3}, i32)},
      {TensorArmType::get({7}, i32), 7, i32},
  };
  for (const Case& c : cases) {
    // Fatal, because the casts below require the type to be a composite.
    ASSERT_TRUE(isa<CompositeType>(c.type)) << printToString(c.type);
    EXPECT_EQ(cast<CompositeType>(c.type).getNumElements(), c.numElements);
    EXPECT_EQ(cast<CompositeType>(c.type).getElementType(1), c.element1);
  }
  EXPECT_TRUE(isa<CompositeType>(Type(CooperativeMatrixType::get(
      f32, 8, 8, Scope::Subgroup, CooperativeMatrixUseKHR::MatrixAccumulatorKHR))));
  EXPECT_FALSE(isa<CompositeType>(f32));
  EXPECT_FALSE(isa<CompositeType>(Type(RuntimeArrayType::get(f32))));
  EXPECT_FALSE(isa<CompositeType>(Type(PointerType::get(f32, StorageClass::Private))));
}

TEST_F(SPIRVTypes, DeepNestingPrintsBounded) {
  // Nesting far past the printer's depth: printing stays short and elides.
  Type type = f32;
  // Each pass wraps the previous type in another array, giving 80000 levels.
  for (int i = 0; i < 80000; ++i) type = ArrayType::get(type, 2);
  std::string printed = printToString(type, kDiagnosticPrintBudget);
  // The result may run past the budget by at most 8 characters.
  EXPECT_LE(printed.size(), kDiagnosticPrintBudget + 8);
  EXPECT_NE(printed.find("..."), std::string::npos);
}

}  // namespace
}  // namespace vesk::spirv

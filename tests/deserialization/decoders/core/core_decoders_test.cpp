// Barriers, dot products, cooperative matrices, the mesh-tasks terminator, printf and the ML call:
// what the sweep over the decoder table does not show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder_harness.h"

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::Opcode;
using spirv::StorageClass;

// Barrier scopes and semantics by name, dot products with and without a format, printf's
// arguments after its format, and the OpLine that the mesh-tasks terminator ends: the barrier
// after it has no location, though no other instruction ended the line.
TEST(CoreDecoders, FunctionBody) {
  // Scopes and semantics arrive as ids of constants but are folded into attributes, so no
  // spirv.Constant precedes the plain barriers; the subgroup count of the named barrier stays an
  // operand and gets one. A constant or variable address used as an operand is created anew in
  // front of its user, hence the repeated values 1 and 2. The second printf has a format and no
  // arguments, and the second EmitMeshTasks has no payload, so both show that the optional tail
  // may be absent.
  EXPECT_EQ(
      decodeFile("core_decoders").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.6, [Shader, NamedBarrier, DotProduct, MeshShadingEXT, SplitBarrierEXT], [SPV_EXT_mesh_shader]>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_13"}
    spirv.Func {sym_name = "spirv_fn_14", function_type = fn<(), ()>, function_control = None}
      block1:
        spirv.ControlBarrier {execution_scope = Workgroup, memory_scope = Device, memory_semantics = AcquireRelease|WorkgroupMemory}
        spirv.MemoryBarrier {memory_scope = Device, memory_semantics = AcquireRelease|WorkgroupMemory}
        spirv.INTEL.ControlBarrierArrive {execution_scope = Workgroup, memory_scope = Workgroup, memory_semantics = AcquireRelease|WorkgroupMemory}
        spirv.INTEL.ControlBarrierWait {execution_scope = Workgroup, memory_scope = Workgroup, memory_semantics = AcquireRelease|WorkgroupMemory}
        %0: i32 = spirv.Constant {value = 2: i32}
        %1: named_barrier = spirv.NamedBarrierInitialize %0
        spirv.MemoryNamedBarrier %1 {memory_scope = Workgroup, memory_semantics = AcquireRelease|WorkgroupMemory}
        %2: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_13"}
        %3: i32 = spirv.Load %2
        %4: i32 = spirv.SDot %3, %3 {format = PackedVectorFormat4x8Bit}
        %5: i32 = spirv.UDotAccSat %3, %3, %4 {relaxed_precision}
        %6: i32 = spirv.Constant {value = 1: i32}
        %7: i32 = spirv.Constant {value = 2: i32}
        %8: i32 = spirv.CL.printf %6, %3, %4, %7 {no_contraction} at "tasks.mesh":7:3
        %9: i32 = spirv.Constant {value = 1: i32}
        %10: i32 = spirv.CL.printf %9 at "tasks.mesh":7:3
        %11: i32 = spirv.Constant {value = 2: i32}
        %12: i32 = spirv.Constant {value = 1: i32}
        %13: i32 = spirv.Constant {value = 1: i32}
        %14: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_13"}
        spirv.EXT.EmitMeshTasks %11, %12, %13, %14 at "tasks.mesh":7:3
      block2:
        spirv.ControlBarrier {execution_scope = Workgroup, memory_scope = Device, memory_semantics = AcquireRelease|WorkgroupMemory}
        %15: i32 = spirv.Constant {value = 1: i32}
        %16: i32 = spirv.Constant {value = 1: i32}
        %17: i32 = spirv.Constant {value = 1: i32}
        spirv.EXT.EmitMeshTasks %15, %16, %17
)");
}

// Ids of the hand-made modules: the assembler here writes neither cooperative matrices nor the
// ML set.
constexpr uint32_t kUint = 1;
// The layout operand is the id of a constant, not a literal. The decoder looks up the value and
// prints it by name: 0 is RowMajorKHR, and the 1 of the next constant is ColumnMajorKHR.
constexpr uint32_t kRowMajor = 2;  // 0
constexpr uint32_t kColumnMajor = 3;
// Scope operand of the matrix type, which prints as Subgroup; the refusals also use it as the
// scope word that the decoder does not read.
constexpr uint32_t kSubgroup = 4;  // 3
// Serves as rows, columns and stride, and as an ordinary value wherever a case needs an operand
// that resolves.
constexpr uint32_t kSixteen = 5;
// The use operand of the matrix type; its value 2 prints as MatrixAccumulatorKHR.
constexpr uint32_t kAccumulator = 6;  // 2
constexpr uint32_t kUlong = 7;
// A 64-bit constant takes two literal words, low word first, so this one is 5 * 2^32 + 1. The load
// of id 22 prints ColumnMajorKHR for it, which shows that the high word is ignored.
constexpr uint32_t kWideColumnMajor = 8;  // low word 1, high word 5
constexpr uint32_t kFloat = 9;
constexpr uint32_t kMatrix = 10;
constexpr uint32_t kPointer = 11;
// A variable at module scope without a name, so it prints as spirv_var_12, and its uses in the
// function go through spirv.AddressOf.
constexpr uint32_t kCell = 12;
constexpr uint32_t kMLSet = 13;
constexpr uint32_t kCLSet = 14;
constexpr uint32_t kResult = 20;
// Must stay undefined; the expected messages contain the number itself.
constexpr uint32_t kNothing = 99;

// Announces one more literal word after the mask, the alignment. The load of id 23 leaves that
// word out and is still accepted, without an alignment attribute.
constexpr uint32_t kAligned = 0x2;
// SPIR-V puts a scope <id> after a mask with this bit. The decoder does not consume it, so the
// word counts as excess.
constexpr uint32_t kMakePointerAvailable = 0x8;
// Counterpart of the bit above for loads. Together with kAligned it makes 0x12: the alignment is
// read and the scope is left over.
constexpr uint32_t kMakePointerVisible = 0x10;

WordBuilder &prelude(WordBuilder &b) {
  // Imports come first, then decorations, then types, as the SPIR-V module layout demands. The
  // decorations name ids 21 and 29 before the function body defines them; the refusal cases define
  // neither, and that adds no diagnostic.
  b.header()
      .instruction(Opcode::OpExtInstImport, kMLSet, "Arm.ExperimentalMLOperations.1")
      .instruction(Opcode::OpExtInstImport, kCLSet, "OpenCL.std")
      .instruction(Opcode::OpDecorate, 21u, Decoration::RelaxedPrecision)
      .instruction(Opcode::OpDecorate, 29u, Decoration::NoContraction);
  // The scope, sizes and use of a cooperative matrix are ids of constants, so those constants have
  // to stand before OpTypeCooperativeMatrixKHR. Its operands run component type, scope, rows,
  // columns, use, and print as 16x16xf32, Subgroup, MatrixAccumulatorKHR.
  functionTypes(b)
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpConstant, kUint, kRowMajor, 0u)
      .instruction(Opcode::OpConstant, kUint, kColumnMajor, 1u)
      .instruction(Opcode::OpConstant, kUint, kSubgroup, 3u)
      .instruction(Opcode::OpConstant, kUint, kSixteen, 16u)
      .instruction(Opcode::OpConstant, kUint, kAccumulator, 2u)
      .instruction(Opcode::OpTypeInt, kUlong, 64u, 0u)
      .instruction(Opcode::OpConstant, kUlong, kWideColumnMajor, 1u, 5u)
      .instruction(Opcode::OpTypeFloat, kFloat, 32u)
      .instruction(Opcode::OpTypeCooperativeMatrixKHR, kMatrix, kFloat, kSubgroup, kSixteen,
                   kSixteen, kAccumulator)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kFloat)
      .instruction(Opcode::OpVariable, kPointer, kCell, StorageClass::Private);
  return beginFunction(b);
}

// The memory-operands mask of loads and stores with and without its alignment, the layout's low
// word, the matrix operands, a length of any type, and the ML call's literal opcode before its
// arguments; decorations come last, and the store takes none.
TEST(CoreDecoders, CooperativeMatricesAndTheMLCall) {
  WordBuilder b;
  // A missing mask and a mask of zero differ: id 20 gets no memory_operand, id 22 gets None. Mask
  // 0x3 is Volatile|Aligned, and its alignment 0xFFFFFFFF prints as the signed -1. The store has
  // no result, so its words start with the pointer and the stored matrix. Id 28 carries no opcode
  // word and becomes a bare call; in id 29 the first word after the instruction number is the
  // literal opcode, and just kSixteen and 26 are operands.
  prelude(b)
      .instruction(Opcode::OpCooperativeMatrixLoadKHR, kMatrix, 20u, kCell, kRowMajor, kSixteen)
      .instruction(Opcode::OpCooperativeMatrixLoadKHR, kMatrix, 21u, kCell, kRowMajor, kSixteen,
                   0x3u, 0xFFFFFFFFu)
      .instruction(Opcode::OpCooperativeMatrixLoadKHR, kMatrix, 22u, kCell, kWideColumnMajor,
                   kSixteen, 0x0u)
      .instruction(Opcode::OpCooperativeMatrixLoadKHR, kMatrix, 23u, kCell, kColumnMajor, kSixteen,
                   kAligned)
      .instruction(Opcode::OpCooperativeMatrixStoreKHR, kCell, 21u, kColumnMajor, kSixteen,
                   kAligned, 8u)
      .instruction(Opcode::OpCooperativeMatrixMulAddKHR, kMatrix, 24u, 20u, 21u, 22u)
      .instruction(Opcode::OpCooperativeMatrixMulAddKHR, kMatrix, 25u, 20u, 21u, 22u, 0x10u)
      .instruction(Opcode::OpCooperativeMatrixLengthKHR, kUint, 26u, kUint)
      .instruction(Opcode::OpCooperativeMatrixLengthKHR, kUint, 27u, kMatrix)
      .instruction(Opcode::OpExtInst, kUint, 28u, kMLSet, 0u)
      .instruction(Opcode::OpExtInst, kUint, 29u, kMLSet, 0u, 0xFFFFFFFFu, kSixteen, 26u);
  // Ids 20 to 23 become %2, %5, %8 and %11, because each load is preceded by a fresh address and a
  // fresh stride constant. The layout leaves no constant behind, as it is an attribute. The
  // lengths print the type they were given, and i32 passes although it is no matrix.
  EXPECT_EQ(decode(endFunction(b).words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.GlobalVariable {type = ptr<f32, Private>, sym_name = "spirv_var_12"}
    spirv.Func {sym_name = "spirv_fn_902", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: ptr<f32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        %1: i32 = spirv.Constant {value = 16: i32}
        %2: coopmatrix<16x16xf32, Subgroup, MatrixAccumulatorKHR> = spirv.KHR.CooperativeMatrixLoad %0, %1 {matrix_layout = RowMajorKHR}
        %3: ptr<f32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        %4: i32 = spirv.Constant {value = 16: i32}
        %5: coopmatrix<16x16xf32, Subgroup, MatrixAccumulatorKHR> = spirv.KHR.CooperativeMatrixLoad %3, %4 {matrix_layout = RowMajorKHR, memory_operand = Volatile|Aligned, alignment = -1: i32, relaxed_precision}
        %6: ptr<f32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        %7: i32 = spirv.Constant {value = 16: i32}
        %8: coopmatrix<16x16xf32, Subgroup, MatrixAccumulatorKHR> = spirv.KHR.CooperativeMatrixLoad %6, %7 {matrix_layout = ColumnMajorKHR, memory_operand = None}
        %9: ptr<f32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        %10: i32 = spirv.Constant {value = 16: i32}
        %11: coopmatrix<16x16xf32, Subgroup, MatrixAccumulatorKHR> = spirv.KHR.CooperativeMatrixLoad %9, %10 {matrix_layout = ColumnMajorKHR, memory_operand = Aligned}
        %12: ptr<f32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        %13: i32 = spirv.Constant {value = 16: i32}
        spirv.KHR.CooperativeMatrixStore %12, %5, %13 {matrix_layout = ColumnMajorKHR, memory_operand = Aligned, alignment = 8: i32}
        %14: coopmatrix<16x16xf32, Subgroup, MatrixAccumulatorKHR> = spirv.KHR.CooperativeMatrixMulAdd %2, %5, %8
        %15: coopmatrix<16x16xf32, Subgroup, MatrixAccumulatorKHR> = spirv.KHR.CooperativeMatrixMulAdd %2, %5, %8 {matrix_operands = SaturatingAccumulationKHR}
        %16: i32 = spirv.KHR.CooperativeMatrixLength {cooperative_matrix_type = i32}
        %17: i32 = spirv.KHR.CooperativeMatrixLength {cooperative_matrix_type = coopmatrix<16x16xf32, Subgroup, MatrixAccumulatorKHR>}
        %18: i32 = spirv.ExperimentalMLCall
        %19: i32 = spirv.Constant {value = 16: i32}
        %20: i32 = spirv.ExperimentalMLCall %19, %16 {opcode = -1: i32, no_contraction}
        spirv.Return
)");
}

// A word that the mask does not announce is refused, never read as something else: the scopes
// that MakePointerAvailable and MakePointerVisible ask for are among them.
const InstructionRefusal kRefusals[] = {
    {"a word after a mask without alignment",
     Opcode::OpCooperativeMatrixLoadKHR,
     {kMatrix, kResult, kCell, kRowMajor, kSixteen, 0x1, 4},
     excess("KHRCooperativeMatrixLoadOp", 6)},
    {"a load's scope operand",
     Opcode::OpCooperativeMatrixLoadKHR,
     {kMatrix, kResult, kCell, kRowMajor, kSixteen, kMakePointerVisible, kSubgroup},
     excess("KHRCooperativeMatrixLoadOp", 6)},
    {"also after an alignment",
     Opcode::OpCooperativeMatrixLoadKHR,
     {kMatrix, kResult, kCell, kRowMajor, kSixteen, kAligned | kMakePointerVisible, 16, kSubgroup},
     excess("KHRCooperativeMatrixLoadOp", 7)},
    {"a store's scope operand",
     Opcode::OpCooperativeMatrixStoreKHR,
     {kCell, kCell, kRowMajor, kSixteen, kMakePointerAvailable, kSubgroup},
     excess("KHRCooperativeMatrixStoreOp", 5)},
    {"a store's pointer comes first",
     Opcode::OpCooperativeMatrixStoreKHR,
     {kNothing, kCell, kRowMajor},
     "unknown result <id> : 99"},
    {"a group count that names nothing",
     Opcode::OpEmitMeshTasksEXT,
     {kSixteen, kNothing, kSixteen},
     "unknown result <id> : 99"},
    {"a payload that names nothing",
     Opcode::OpEmitMeshTasksEXT,
     {kSixteen, kSixteen, kSixteen, kCell, kNothing},
     "unknown result <id> : 99"},
    {"a printf argument that names nothing",
     Opcode::OpExtInst,
     {kUint, kResult, kCLSet, 184, kSixteen, kSixteen, kNothing},
     "unknown result <id> : 99"},
    {"an ML call argument that names nothing",
     Opcode::OpExtInst,
     {kUint, kResult, kMLSet, 0, 7, kSixteen, kNothing},
     "unknown result <id> : 99"},
};

// The counts in the excess messages are the words consumed. A load reads type, result, pointer,
// layout, stride and mask, so a seventh word gives "6 of 7"; with an alignment read as well it is
// "7 of 8". A store has neither type nor result and stops at "5 of 6". In the printf case 184 is
// the instruction number within the set; in the ML case 7 is the literal opcode and is not looked
// up as an id.
TEST(CoreDecoders, Refusals) { expectRefusals(prelude, kRefusals); }

}  // namespace
}  // namespace vesk::test

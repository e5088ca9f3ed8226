/*
 * These tests turn SPIR-V word streams into the dialect's IR and compare the printed text and the
 * diagnostics with exact expectations, for specialization constants, composites of them and
 * operations over them. Larger inputs come from test files, and the rest are built word by word:
 * declarations() lays down shared types and constants, a test appends its own instructions, and
 * use() or a hand-written function gives the result a user. That user matters because an
 * operation's enclosed instruction is decoded where it is used, so some errors appear only there.
 * Later tests bound how much such repeated decoding may cost and check the literals it shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

namespace vesk::test {
namespace {

using spirv::Opcode;

TEST(SpecConstants, DefinitionsAndReferences) {
  // A constant without a name in the module gets one made from its id, such as spirv_spec_const_2.
  // Printing spec_id = 0 keeps an explicit id 0 apart from a constant that has none. The i64
  // default 8589934593 is 2 * 2^32 + 1, so it comes out right only if both literal words are read,
  // low word first. In a composite, specialization constants stay symbol references while the
  // normal constant 2 is written inline. An instruction that names one constant twice gets two
  // ReferenceOf operations.
  EXPECT_EQ(
      decodeFile("specconstants_definitions").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.4, [Shader], []>}
  block0:
    spirv.SpecConstant {sym_name = "width", default_value = 64: i32, spec_id = 3: i32}
    spirv.SpecConstant {sym_name = "spirv_spec_const_2", default_value = 16: i32, spec_id = 4: i32}
    spirv.SpecConstant {sym_name = "spirv_spec_const_3", default_value = 1: i32}
    spirv.SpecConstant {sym_name = "spirv_spec_const_14", default_value = 8589934593: i64}
    spirv.SpecConstant {sym_name = "spirv_spec_const_5", default_value = true, spec_id = 0: i32, relaxed_precision}
    spirv.SpecConstant {sym_name = "spirv_spec_const_15", default_value = false}
    spirv.SpecConstant {sym_name = "spirv_spec_const_16", default_value = 1.5: f32}
    spirv.SpecConstantComposite {type = vector<2xi32>, sym_name = "size", constituents = [@"width", @"spirv_spec_const_2"]}
    spirv.SpecConstantComposite {type = vector<3xi32>, sym_name = "spirv_spec_const_18", constituents = [@"width", 2: i32, @"spirv_spec_const_3"]}
    spirv.SpecConstantComposite {type = vector<2xi32>, sym_name = "spirv_spec_const_19", constituents = [@"size", @"size"]}
    spirv.Func {sym_name = "spirv_fn_20", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: i32 = spirv.ReferenceOf {spec_const = @"width"}
        %1: i32 = spirv.ReferenceOf {spec_const = @"width"}
        %2: i32 = spirv.IAdd %0, %1
        %3: i32 = spirv.ReferenceOf {spec_const = @"spirv_spec_const_3"}
        %4: i32 = spirv.ReferenceOf {spec_const = @"spirv_spec_const_2"}
        %5: i32 = spirv.IAdd %3, %4
        %6: vector<2xi32> = spirv.ReferenceOf {spec_const = @"size"}
        %7: vector<2xi32> = spirv.ReferenceOf {spec_const = @"size"}
        %8: vector<2xi32> = spirv.IAdd %6, %7
        %9: i1 = spirv.ReferenceOf {spec_const = @"spirv_spec_const_5"}
        %10: i1 = spirv.ReferenceOf {spec_const = @"spirv_spec_const_15"}
        %11: i1 = spirv.LogicalAnd %9, %10
        %12: f32 = spirv.ReferenceOf {spec_const = @"spirv_spec_const_16"}
        %13: f32 = spirv.FNegate %12
        %14: vector<3xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_18"}
        %15: vector<3xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_18"}
        %16: vector<3xi32> = spirv.IAdd %14, %15
        %17: i64 = spirv.ReferenceOf {spec_const = @"spirv_spec_const_14"}
        %18: i64 = spirv.SNegate %17
        spirv.Return
)");
}

// Each use decodes the enclosed instruction again, with the references it names, just before the
// user; a phi value's goes before its predecessor's branch. A composite over an operation is
// constructed at each use too.
TEST(SpecConstants, OperationsAtEachUse) {
  // The location "sizes.comp":4:2 appears on an operation, its enclosed instruction and its yield,
  // but not on the references and constants made for their operands. %26 shows a composite with an
  // operation among its constituents: it becomes a CompositeConstruct inside a
  // SpecConstantOperation, with no module-level symbol. %32 to %34 are the phi's value, placed
  // ahead of the branch that passes %34 to block11.
  EXPECT_EQ(
      decodeFile("specconstants_operations").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader], []>}
  block0:
    spirv.SpecConstant {sym_name = "n", default_value = 8: i32}
    spirv.Func {sym_name = "spirv_fn_12", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: i32 = spirv.ReferenceOf {spec_const = @"n"}
        %1: i32 = spirv.Constant {value = 1: i32}
        %2: i32 = spirv.SpecConstantOperation
          block2:
            %3: i32 = spirv.IAdd %0, %1
            spirv.Yield %3
        %4: i32 = spirv.ReferenceOf {spec_const = @"n"}
        %5: i32 = spirv.Constant {value = 1: i32}
        %6: i32 = spirv.SpecConstantOperation
          block3:
            %7: i32 = spirv.IAdd %4, %5
            spirv.Yield %7
        %8: i32 = spirv.ISub %2, %6
        %9: i32 = spirv.ReferenceOf {spec_const = @"n"}
        %10: i32 = spirv.Constant {value = 1: i32}
        %11: i32 = spirv.SpecConstantOperation at "sizes.comp":4:2
          block4:
            %12: i32 = spirv.IAdd %9, %10 at "sizes.comp":4:2
            spirv.Yield %12 at "sizes.comp":4:2
        %13: i32 = spirv.ReferenceOf {spec_const = @"n"}
        %14: i32 = spirv.Constant {value = 1: i32}
        %15: i32 = spirv.SpecConstantOperation at "sizes.comp":4:2
          block5:
            %16: i32 = spirv.IAdd %13, %14 at "sizes.comp":4:2
            spirv.Yield %16 at "sizes.comp":4:2
        %17: i32 = spirv.SpecConstantOperation at "sizes.comp":4:2
          block6:
            %18: i32 = spirv.IMul %11, %15 at "sizes.comp":4:2
            spirv.Yield %18 at "sizes.comp":4:2
        %19: i32 = spirv.Constant {value = 1: i32}
        %20: i32 = spirv.IAdd %17, %19 at "sizes.comp":4:2
        %21: i32 = spirv.ReferenceOf {spec_const = @"n"}
        %22: i32 = spirv.ReferenceOf {spec_const = @"n"}
        %23: i32 = spirv.Constant {value = 1: i32}
        %24: i32 = spirv.SpecConstantOperation
          block7:
            %25: i32 = spirv.IAdd %22, %23
            spirv.Yield %25
        %26: vector<2xi32> = spirv.SpecConstantOperation
          block8:
            %27: vector<2xi32> = spirv.CompositeConstruct %21, %24
            spirv.Yield %27
        %28: i32 = spirv.SpecConstantOperation
          block9:
            %29: i32 = spirv.CompositeExtract %26 {indices = [1: i32]}
            spirv.Yield %29
        %30: i32 = spirv.Constant {value = 1: i32}
        %31: i32 = spirv.ISub %28, %30
        %32: i32 = spirv.ReferenceOf {spec_const = @"n"}
        %33: i32 = spirv.Constant {value = 1: i32}
        %34: i32 = spirv.SpecConstantOperation
          block10:
            %35: i32 = spirv.IAdd %32, %33
            spirv.Yield %35
        spirv.Branch -> block11(%34)
      block11(%36: i32):
        spirv.Return
)");
}

// Ids of the hand-built modules: types, a normal constant 1, a specialization constant 8, and a
// function whose body uses an id.
constexpr uint32_t kVoid = 1;
constexpr uint32_t kUint = 2;
// A vector of two kUint, so a composite of this type takes two constituents, or one when
// replicated.
constexpr uint32_t kPair = 3;
constexpr uint32_t kSignature = 4;
constexpr uint32_t kOne = 5;
// Ids 12 to 14 are left for the test bodies to define. Id 9 must stay undeclared, since several
// refusals below use it as a missing type.
constexpr uint32_t kSpec = 6;
constexpr uint32_t kFunction = 20;
constexpr uint32_t kLabel = 21;
// Defined inside the function by use(), which lets a refusal name a value that exists only there.
constexpr uint32_t kLocal = 22;
constexpr uint32_t kUse = 23;
// Runs of generated ids start here, above the highest fixed id, 23. A run of 257 operations takes
// ids 30 to 286 without meeting any other definition.
constexpr uint32_t kFirstFreeId = 30;

WordBuilder &declarations(WordBuilder &b) {
  // Must come first on a fresh builder, as it writes the module header and the ids that everything
  // after it refers to. It adds 26 words, five of them the header. The budget tests expect exact
  // word totals, so an extra instruction here changes their messages. No capability or memory
  // model is declared, which is why the expected IR of these modules shows an empty vce triple.
  return b.header()
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpTypeVector, kPair, kUint, 2u)
      .instruction(Opcode::OpTypeFunction, kSignature, kVoid)
      .instruction(Opcode::OpConstant, kUint, kOne, 1u)
      .instruction(Opcode::OpSpecConstant, kUint, kSpec, 8u);
}

// A function that computes a value of its own, then adds `id` to 1.
WordBuilder &use(WordBuilder &b, uint32_t id) {
  // Passing a specialization operation as `id` is what makes its enclosed instruction decode. If
  // that fails, the second addition reports the id as unknown, which accounts for the last
  // diagnostic of the refusals that go through here. The sum is scalar, so `id` must be of type
  // kUint. The function adds 19 words to the module.
  return b.instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
      .instruction(Opcode::OpLabel, kLabel)
      .instruction(Opcode::OpIAdd, kUint, kLocal, kOne, kOne)
      .instruction(Opcode::OpIAdd, kUint, kUse, id, kOne)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
}

TEST(SpecConstants, ReplicatedComposite) {
  WordBuilder b;
  declarations(b).instruction(Opcode::OpSpecConstantCompositeReplicateEXT, kPair, 12u, kSpec);
  // The function is written out because use() adds a scalar, while id 12 is a vector. Naming 12 as
  // both operands shows one module-level definition reached through two separate references.
  b.instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
      .instruction(Opcode::OpLabel, kLabel)
      .instruction(Opcode::OpIAdd, kPair, kUse, 12u, 12u)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  EXPECT_EQ(decode(b.words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.SpecConstant {sym_name = "spirv_spec_const_6", default_value = 8: i32}
    spirv.EXT.SpecConstantCompositeReplicate {type = vector<2xi32>, sym_name = "spirv_spec_const_12", constituent = @"spirv_spec_const_6"}
    spirv.Func {sym_name = "spirv_fn_20", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %1: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %2: vector<2xi32> = spirv.IAdd %0, %1
        spirv.Return
)");
}

// One module that must be rejected. The body is appended after declarations(), so it may name
// those ids without defining them.
struct Refusal {
  const char *what;
  std::function<void(WordBuilder &)> body;
  // The complete list in the order of emission. It is compared as a whole, so an extra, missing or
  // reordered message fails the case.
  std::vector<std::string> diagnostics;
};

// Cases that end at the faulty definition expect one diagnostic. Those that call use() expect
// more, because the definition is accepted first and the failure then passes from the enclosed
// instruction to its user.
const Refusal kRefusals[] = {
    {"a composite needs a type and a result",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantComposite, kPair); },
     {"OpSpecConstantComposite must have type <id> and result <id>"}},
    {"a composite needs a constituent",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantComposite, kPair, 12u); },
     {"OpSpecConstantComposite must have at least 1 parameter"}},
    {"a composite needs its type",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantComposite, 9u, 12u, kSpec); },
     {"undefined result type from <id> 9"}},
    {"a constituent is a constant",
     [](WordBuilder &b) {
       // Id 13 has to be a known value for this case: a module-level variable is defined but is
       // not a constant, so the message is about its kind and not about an unknown id.
       b.instruction(Opcode::OpTypePointer, 12u, spirv::StorageClass::Private, kUint)
           .instruction(Opcode::OpVariable, 12u, 13u, spirv::StorageClass::Private)
           .instruction(Opcode::OpSpecConstantComposite, kPair, 14u, kSpec, 13u);
     },
     {"OpSpecConstantComposite constituent <id> 13 must be a constant or a specialization "
      "constant"}},
    {"a composite over an operation is defined once",
     [](WordBuilder &b) {
       // The constituent 12 is an operation, which sends the composite down the path for
       // operations and not the one for symbols. Reusing 12 as its result shows that this path
       // also looks for an earlier definition.
       b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpIAdd, kSpec, kOne)
           .instruction(Opcode::OpSpecConstantComposite, kPair, 12u, kSpec, 12u);
     },
     {"value with <id>: 12 is probably defined before."}},
    {"a replicated composite has exactly one constituent",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantCompositeReplicateEXT, kPair, 12u); },
     {"OpSpecConstantCompositeReplicateEXT expects 3 operands but found 2"}},
    {"a replicated composite needs its type",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpSpecConstantCompositeReplicateEXT, 9u, 12u, kSpec);
     },
     {"undefined result type from <id> 9"}},
    {"a replicated composite has a composite type",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpSpecConstantCompositeReplicateEXT, kUint, 12u, kSpec);
     },
     {"result type from <id> is not a composite type2"}},
    {"a replicated normal constant is refused",
     [](WordBuilder &b) {
       // The replicated form accepts only a specialization constant, unlike
       // OpSpecConstantComposite, which takes kOne as an inline value.
       b.instruction(Opcode::OpSpecConstantCompositeReplicateEXT, kPair, 12u, kOne);
     },
     {"OpSpecConstantCompositeReplicateEXT constituent <id> 5 must be a scalar specialization "
      "constant"}},
    {"an operation needs a type, a result and an opcode",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantOp, kUint, 12u); },
     {"OpConstantOperation must have type <id>, result <id>, and operand opcode"}},
    {"an operation needs its type",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantOp, 9u, 12u, Opcode::OpIAdd); },
     {"undefined result type from <id> 9"}},
    {"an operation is defined once",
     [](WordBuilder &b) {
       // The second definition encloses a different opcode, so the refusal rests on the repeated
       // id alone. Neither operation is used, which shows that the check is made at the
       // definition.
       b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpIAdd, kSpec, kOne)
           .instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpISub, kSpec, kOne);
     },
     {"value with <id>: 12 is probably defined before."}},
    {"a label would open a block wherever the operation is used",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpLabel); },
     {"OpSpecConstantOp cannot enclose OpLabel"}},
    {"an entry point would be queued with words that die with the use",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpEntryPoint, 5u, kFunction,
                     "main");
     },
     {"OpSpecConstantOp cannot enclose OpEntryPoint"}},
    {"an opcode without a name",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, 0xFFFFu); },
     {"OpSpecConstantOp cannot enclose opcode 65535"}},
    {"a specialization constant is defined at module level",
     [](WordBuilder &b) {
       // The function is left open because decoding stops at the constant. Its result type is an
       // integer and not a boolean, yet the only message concerns the level, so the level is
       // checked before the type.
       b.instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
           .instruction(Opcode::OpLabel, kLabel)
           .instruction(Opcode::OpSpecConstantTrue, kUint, 12u);
     },
     {"a specialization constant must appear at module level"}},
    {"so is a composite",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
           .instruction(Opcode::OpLabel, kLabel)
           .instruction(Opcode::OpSpecConstantComposite, kPair, 12u, kSpec, kSpec);
     },
     {"OpSpecConstantComposite must appear at module level"}},
    // Failures at a use: the enclosed instruction's message, then the user's.
    {"an operation that names itself",
     [](WordBuilder &b) {
       // The definition alone is accepted. At the use, resolving operand 12 leads back to the
       // operation being decoded, which gives the first message; the enclosed addition then lacks
       // its operand, and the user lacks its own, so id 12 is reported as unknown twice.
       use(b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpIAdd, 12u, kOne), 12u);
     },
     {"OpSpecConstantOp <id> 12 depends on itself", "unknown result <id>: 12",
      "unknown result <id>: 12"}},
    {"a value of the function does not resolve inside",
     [](WordBuilder &b) {
       // By the time 12 is used, kLocal (22) is already defined in the same function. The enclosed
       // instruction still may not see it, so 22 is reported first and then 12 by the user.
       use(b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpIAdd, kLocal, kOne), 12u);
     },
     {"unknown result <id>: 22", "unknown result <id>: 12"}},
    {"the enclosed instruction is checked as any other",
     [](WordBuilder &b) {
       // Only one operand follows the opcode where an addition needs two. The definition passes,
       // and the count is checked when the use decodes it.
       use(b.instruction(Opcode::OpSpecConstantOp, kUint, 12u, Opcode::OpIAdd, kOne), 12u);
     },
     {"found less operands than expected when deserializing for spirv.IAdd; only 1 of 2 processed",
      "unknown result <id>: 12"}},
    {"a scope must be known when decoding, so a specialization constant is none",
     [](WordBuilder &b) {
       // The scope becomes part of the operation and is not an operand value, so a ReferenceOf
       // cannot stand in for it. The id 6 in the message is kSpec; kOne after it is the memory
       // semantics, which decoding never reaches.
       b.instruction(Opcode::OpTypePointer, 12u, spirv::StorageClass::Workgroup, kUint)
           .instruction(Opcode::OpVariable, 12u, 13u, spirv::StorageClass::Workgroup)
           .instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
           .instruction(Opcode::OpLabel, kLabel)
           .instruction(Opcode::OpAtomicLoad, kUint, kUse, 13u, kSpec, kOne);
     },
     {"expected an integer constant <id> for memory_scope while deserializing "
      "::vesk::spirv::AtomicLoadOp, got 6"}},
};

TEST(SpecConstants, Refusals) {
  // Each case gets a new builder, so ids such as 12 can be defined afresh in every module. The
  // trace names the failing row, as all rows share the same two expectations.
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    WordBuilder builder;
    declarations(builder);
    r.body(builder);
    Decoded decoded = decode(builder.words());
    // A refused module gives no text at all, not the part decoded before the error.
    EXPECT_EQ(decoded.ir, "");
    EXPECT_EQ(decoded.diagnostics, r.diagnostics);
  }
}

// `count` operations, each over the one before: once (a chain) or twice (doubling at each level).
std::vector<uint32_t> nestedOperations(uint32_t count, bool twice) {
  // The ids run from kFirstFreeId upwards and the last one is handed to use(). With three chained
  // operations, 30 is 1 + 1, 31 is 30 + 1 and 32 is 31 + 1, so one use expands to three
  // operations. With `twice`, 31 is 30 + 30 and 32 is 31 + 31, and the same use expands to 1 + 2 +
  // 4 = 7; in general `count` levels give 2^count - 1.
  WordBuilder b;
  declarations(b);
  uint32_t previous = kOne;
  // `previous = id++` stores the id just defined before moving on, so after the loop `previous` is
  // the outermost operation. With a count of zero it stays kOne.
  for (uint32_t id = kFirstFreeId; id < kFirstFreeId + count; previous = id++)
    b.instruction(Opcode::OpSpecConstantOp, kUint, id, Opcode::OpIAdd, previous,
                  twice ? previous : kOne);
  use(b, previous);
  return b.take();
}

size_t countOf(const std::string &text, const std::string &what) {
  size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Every use decodes the whole expression it names: the depth and the total are bounded.
TEST(SpecConstants, NestingIsBounded) {
  // Exactly at the limit. The chain has a single use, so each of its 256 operations is printed
  // once.
  Decoded deep = decode(nestedOperations(256, false));
  EXPECT_EQ(countOf(deep.ir, "spirv.SpecConstantOperation"), 256u);

  Decoded deeper = decode(nestedOperations(257, false));
  EXPECT_EQ(deeper.ir, "");
  // Stops the test before front() would be called on an empty vector.
  ASSERT_FALSE(deeper.diagnostics.empty());
  // Decoding starts at the outermost operation, 286, and works down through the operands, so the
  // innermost, 30, is the 257th level and the one named. Only the first message is compared,
  // unlike the budget refusal below.
  EXPECT_EQ(deeper.diagnostics.front(),
            "OpSpecConstantOp <id> 30 nests more than 256 specialization-constant operations");

  // The first operation over the budget stops the run, wherever it stands in the expression, and
  // its refusal is the only diagnostic.
  Decoded doubled = decode(nestedOperations(64, true));
  // With 64 levels the depth limit of 256 plays no part; the total does, since one use would
  // expand to 2^64 - 1 operations.
  EXPECT_EQ(doubled.ir, "");
  // The module has 26 words of declarations, 64 operations of 6 words and 19 words of use(), which
  // makes 429. The expected limit equals 1048576 + 2 * 429 = 1049434, so it moves with the
  // module's size, and any change to the builders above alters both numbers.
  EXPECT_EQ(doubled.diagnostics,
            std::vector<std::string>{"OpSpecConstantOp <id> 30 would make decoding derive more "
                                     "than 1049434 operations and values from a module of 429 "
                                     "words"});
}

// The refusal keeps the rest of the run from the context, and only the rest of the run.
TEST(SpecConstants, RefusedRunGivesTheHandlerBack) {
  // The context is set up here and not through decode(), because the test must still hold it, and
  // its handler, once the run has ended.
  VeskContext context;
  spirv::registerSPIRVDialect(context);
  std::vector<std::string> messages;
  context.setDiagnosticHandler(
      [&](const Diagnostic &diagnostic) { messages.push_back(diagnostic.str()); });
  std::vector<uint32_t> words = nestedOperations(64, true);
  EXPECT_FALSE(spirv::deserialize(words, &context, spirv::DeserializationOptions()));
  emitError(UnknownLoc::get(&context), "after the run");
  // The first message is the refusal and the second is the one emitted above. A count of two shows
  // both that nothing else from the run got through and that the handler receives messages again;
  // it also guards the index below.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "after the run");
}

// A decoration of the enclosed instruction's placeholder result keeps every use decoding the
// literals, so every use is charged for them: a shuffle of many literals used many times is
// refused, where shared literals cost each use its two operands alone.
TEST(SpecConstants, LiteralsDecodedAtEveryUseAreCharged) {
  // These sizes decide the outcome. The decorated module is refused only if its 600 uses together
  // pass 1056682, which is an average charge above 1761 per use, so lowering either number may let
  // it decode.
  constexpr uint32_t kLiterals = 1000, kUses = 600, kWide = 13, kShuffle = 14;
  // The result id that the enclosed instruction is decoded under.
  constexpr uint32_t kPlaceholderResult = 4294967293u;
  // The two modules differ only in the decoration, so a different result can come only from how
  // the literals are treated.
  auto module = [&](bool decorated) {
    WordBuilder b;
    declarations(b);
    if (decorated)
      b.instruction(Opcode::OpDecorate, kPlaceholderResult, spirv::Decoration::RelaxedPrecision);
    // Both shuffle inputs are the two-component vector 12, so the valid component numbers are 0 to
    // 3. Each of the 1000 literals is 1, the second component of the first input.
    b.instruction(Opcode::OpSpecConstantComposite, kPair, 12u, kSpec, kOne)
        .instruction(Opcode::OpTypeVector, kWide, kUint, kLiterals)
        .instruction(Opcode::OpSpecConstantOp, kWide, kShuffle, Opcode::OpVectorShuffle, 12u, 12u,
                     std::vector<uint32_t>(kLiterals, 1u))
        .instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
        .instruction(Opcode::OpLabel, kLabel);
    // Each extraction is a separate user of the shuffle, with result ids 30 to 629, so the
    // enclosed instruction is derived 600 times.
    for (uint32_t u = 0; u < kUses; ++u)
      b.instruction(Opcode::OpCompositeExtract, kUint, kFirstFreeId + u, kShuffle, 0u);
    b.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
    return b.take();
  };
  Decoded shared = decode(module(false));
  EXPECT_TRUE(shared.diagnostics.empty()) << testing::PrintToString(shared.diagnostics);
  EXPECT_EQ(countOf(shared.ir, "spirv.VectorShuffle"), kUses);

  Decoded decorated = decode(module(true));
  EXPECT_TRUE(decorated.ir.empty());
  // The 4053 words are 26 of declarations, 3 for the decoration, 5 for the composite, 4 for the
  // wide vector type, 1006 for the shuffle, 3000 for the 600 extractions and 9 for the rest of the
  // function. The limit again fits 1048576 + 2 * 4053 = 1056682.
  EXPECT_EQ(decorated.diagnostics,
            std::vector<std::string>{"OpSpecConstantOp <id> 14 would make decoding derive more "
                                     "than 1056682 operations and values from a module of 4053 "
                                     "words"});
}

// The literals of a shuffle or an extraction are decoded at the first use; every use shows them,
// the ones nested in other operations too.
TEST(SpecConstants, LiteralsAtEveryUse) {
  // Value 14 is used twice by one addition and reaches the shuffle 13 through nesting, while the
  // last extraction uses 13 directly, so the shuffle is derived three times. The literals 3 and 0
  // differ, so a lost or swapped one would show. Over the inputs (8, 1) and (8, 1) they select (1,
  // 8).
  WordBuilder b;
  declarations(b)
      .instruction(Opcode::OpSpecConstantComposite, kPair, 12u, kSpec, kOne)
      .instruction(Opcode::OpSpecConstantOp, kPair, 13u, Opcode::OpVectorShuffle, 12u, 12u, 3u, 0u)
      .instruction(Opcode::OpSpecConstantOp, kUint, 14u, Opcode::OpCompositeExtract, 13u, 1u)
      .instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
      .instruction(Opcode::OpLabel, kLabel)
      .instruction(Opcode::OpIAdd, kUint, kLocal, 14u, 14u)
      .instruction(Opcode::OpCompositeExtract, kUint, kUse, 13u, 0u)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  // The components [3, 0] must appear in all three shuffles, not only in the first one decoded.
  // The final extraction, %17, belongs to the function itself and so is not wrapped in a
  // SpecConstantOperation, unlike the two made from value 14.
  EXPECT_EQ(decode(b.words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.SpecConstant {sym_name = "spirv_spec_const_6", default_value = 8: i32}
    spirv.SpecConstantComposite {type = vector<2xi32>, sym_name = "spirv_spec_const_12", constituents = [@"spirv_spec_const_6", 1: i32]}
    spirv.Func {sym_name = "spirv_fn_20", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %1: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %2: vector<2xi32> = spirv.SpecConstantOperation
          block2:
            %3: vector<2xi32> = spirv.VectorShuffle %0, %1 {components = [3: i32, 0: i32]}
            spirv.Yield %3
        %4: i32 = spirv.SpecConstantOperation
          block3:
            %5: i32 = spirv.CompositeExtract %2 {indices = [1: i32]}
            spirv.Yield %5
        %6: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %7: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %8: vector<2xi32> = spirv.SpecConstantOperation
          block4:
            %9: vector<2xi32> = spirv.VectorShuffle %6, %7 {components = [3: i32, 0: i32]}
            spirv.Yield %9
        %10: i32 = spirv.SpecConstantOperation
          block5:
            %11: i32 = spirv.CompositeExtract %8 {indices = [1: i32]}
            spirv.Yield %11
        %12: i32 = spirv.IAdd %4, %10
        %13: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %14: vector<2xi32> = spirv.ReferenceOf {spec_const = @"spirv_spec_const_12"}
        %15: vector<2xi32> = spirv.SpecConstantOperation
          block6:
            %16: vector<2xi32> = spirv.VectorShuffle %13, %14 {components = [3: i32, 0: i32]}
            spirv.Yield %16
        %17: i32 = spirv.CompositeExtract %15 {indices = [0: i32]}
        spirv.Return
)");
}

}  // namespace
}  // namespace vesk::test

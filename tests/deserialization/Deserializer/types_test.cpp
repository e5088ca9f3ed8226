/*
 * Checks what the decoder makes of each type instruction other than structs: the printed type for
 * good operands, or the exact message for bad ones. Every case runs behind a shared prelude of
 * types and constants and defines the type under test as kT. outcome then adds a private variable
 * of a pointer to kT, decodes the module and cuts the type out of the line printed for that
 * variable. Cases of one instruction are built with define, longer ones as lambdas. A last test
 * compares the whole printed module of an assembled shader.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::Opcode;
using spirv::StorageClass;

// Ids that every case below may use: types, then constants of them.
constexpr uint32_t kU32 = 1, kF32 = 2, kVec4 = 3, kVoid = 4, kU64 = 5, kF16 = 6;
// The name tells the value and the number is the id: kSixteen is id 14 and holds 16. Messages
// quote ids, so `<id> 14` in an expected text means kSixteen.
constexpr uint32_t kZero = 10, kOne = 11, kTwo = 12, kThree = 13, kSixteen = 14, kAllOnes = 15;
// kWide and kNarrowU64 are 64-bit constants with the same low word, 5; only kWide has a high word,
// 1. A decoder that dropped the high word could not tell them apart. Note that kWide is id 16 and
// has nothing to do with kSixteen.
constexpr uint32_t kWide = 16, kNarrowU64 = 17, kFloatOne = 18, kRank1025 = 19;
// The type under test, and an id nothing defines.
constexpr uint32_t kT = 50, kUndefined = 77;
// The pointer and variable through which the type shows in the printed module.
constexpr uint32_t kObserver = 90, kVariable = 91;

// The Subgroup scope and the uses of a cooperative matrix.
constexpr uint32_t kSubgroup = kThree;
// A use is passed as the id of a constant, not as a literal: kZero gives use 0 and kTwo gives use
// 2, which prints as MatrixAccumulatorKHR. The scope works the same way, through the constant 3.
constexpr uint32_t kMatrixA = kZero, kAccumulator = kTwo;

// OpTypeFloat encodings.
constexpr uint32_t kBFloat16 = 0, kFloat8E4M3 = 4214, kFloat8E5M2 = 4215;

// The size of the prelude is part of a test. Together with the 5 words of the module header it
// takes 67 words, and the case that bounds tensor dimensions expects a module of 399 words and a
// limit of 67132 derived from that. Each word added here raises the first number by 1 and the
// second by 4, and the type refused may change too.
void prelude(WordBuilder &b) {
  // Types come before the constants that use them. A 64-bit constant is written low word first, so
  // `5u, 1u` is 1 * 2^32 + 5 = 4294967301, the number that several messages quote. 0x3F800000 is
  // the bit pattern of the float 1.0.
  b.instruction(Opcode::OpTypeInt, kU32, 32u, 0u)
      .instruction(Opcode::OpTypeFloat, kF32, 32u)
      .instruction(Opcode::OpTypeVector, kVec4, kF32, 4u)
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeInt, kU64, 64u, 0u)
      .instruction(Opcode::OpTypeFloat, kF16, 16u)
      .instruction(Opcode::OpConstant, kU32, kZero, 0u)
      .instruction(Opcode::OpConstant, kU32, kOne, 1u)
      .instruction(Opcode::OpConstant, kU32, kTwo, 2u)
      .instruction(Opcode::OpConstant, kU32, kThree, 3u)
      .instruction(Opcode::OpConstant, kU32, kSixteen, 16u)
      .instruction(Opcode::OpConstant, kU32, kAllOnes, 0xFFFFFFFFu)
      .instruction(Opcode::OpConstant, kU64, kWide, 5u, 1u)  // 2^32 + 5
      .instruction(Opcode::OpConstant, kU64, kNarrowU64, 5u, 0u)
      .instruction(Opcode::OpConstant, kF32, kFloatOne, 0x3F800000u)
      .instruction(Opcode::OpConstant, kU32, kRank1025, 1025u);
}

// Decodes the prelude, the case's instructions and a private variable of a pointer to kT. The
// outcome is the printed pointee type of that variable, or the diagnostics of the refusal.
std::string outcome(const std::function<void(WordBuilder &)> &body) {
  WordBuilder b;
  b.header();
  prelude(b);
  // The body may use the ids of the prelude but not define them again, which is refused as a
  // duplicate. It must also keep off 90 and 91, which are used just below, and leave 77 undefined.
  // The cases take 30 and 31 for their helper types and constants.
  body(b);
  // Needs kT from the body. Where a refused body leaves kT undefined, this pointer would be
  // refused as well, with an unknown pointee <id> 50. The single message those cases expect
  // therefore also shows that decoding ends at the first refusal.
  b.instruction(Opcode::OpTypePointer, kObserver, StorageClass::Private, kT)
      .instruction(Opcode::OpVariable, kObserver, kVariable, StorageClass::Private);
  Decoded decoded = decode(b.words());
  if (!decoded.decoded()) {
    std::string messages;
    // All messages go into the outcome, so a case that expects one fails when the decoder reports
    // two.
    for (const std::string &message : decoded.diagnostics)
      messages += (messages.empty() ? "" : " | ") + message;
    // Gives a silent refusal a text of its own, which matches no expected string in the table.
    return messages.empty() ? "refused without a diagnostic" : messages;
  }
  std::smatch match;
  // The 91 is kVariable written out, because a variable without an OpName prints as spirv_var_ and
  // its id; the two must change together. The dot does not match a line end in this regex grammar,
  // so the capture stays on the line of that variable. It is greedy and so keeps any inner commas
  // and brackets of the type.
  static const std::regex kVariableType(R"(type = ptr<(.*), Private>, sym_name = "spirv_var_91")");
  // Returns the module as the outcome, so the failed comparison shows what was printed in place of
  // the variable.
  if (!std::regex_search(decoded.ir, match, kVariableType)) return "no variable in:\n" + decoded.ir;
  // `match` refers to the characters of decoded.ir, so the capture is copied into the returned
  // string while `decoded` still lives.
  return match[1];
}

struct Case {
  // Appended to the failure output, as it is the only thing that tells which row went wrong.
  const char *what;
  // Comes from define when one instruction is enough, or from a lambda when the row needs helper
  // types, a decoration or a result id other than kT.
  std::function<void(WordBuilder &)> body;
  // The printed type, or the one message of the refusal.
  const char *expected;
};

// `operands` are the words after the result id. Called with the opcode alone, it gives an
// instruction that has its id and nothing else, which is how the rows on missing operands are
// made.
template <typename... Operands>
std::function<void(WordBuilder &)> define(Opcode opcode, Operands... operands) {
  // Captures by value, because the function runs when the table is walked, after the parameters of
  // define are gone. kT goes first, which suits type instructions: they have a result id but no
  // result type in front of it.
  return [=](WordBuilder &b) { b.instruction(opcode, kT, operands...); };
}

// Operand counts in the messages include the result id, so an OpTypeFloat with nothing after it
// `got 1`. In the row on duplicates, OpTypeVoid also carries two parameters that it may not have;
// expecting the duplicate message alone fixes which check comes first. Where a limit is tested,
// rows often sit on both sides of it, such as integer widths 0 and 1.
const Case kCases[] = {
    // Common checks.
    {"a type instruction needs its result <id>",
     [](WordBuilder &b) { b.instruction(Opcode::OpTypeInt); },
     "type instruction with opcode OpTypeInt needs at least one <id>"},
    {"a result <id> defines one type, checked before the operands",
     [](WordBuilder &b) { b.instruction(Opcode::OpTypeVoid, kU32, 1u, 2u); },
     "duplicate definition for result <id> 1"},
    {"ids 0, 0xFFFFFFFE and 0xFFFFFFFF are ids like any other",
     [](WordBuilder &b) {
       // Each type is built on the one before, so a single lost id breaks the chain: 0xFFFFFFFF is
       // si16, 0 is a vector of 2 of those, 0xFFFFFFFE an array of 3 of the vectors, and kT a
       // runtime array of that. The expected text shows all four levels.
       b.instruction(Opcode::OpTypeInt, 0xFFFFFFFFu, 16u, 1u)
           .instruction(Opcode::OpTypeVector, 0u, 0xFFFFFFFFu, 2u)
           .instruction(Opcode::OpTypeArray, 0xFFFFFFFEu, 0u, kThree)
           .instruction(Opcode::OpTypeRuntimeArray, kT, 0xFFFFFFFEu);
     },
     "rtarray<array<3 x vector<2xsi16>>>"},

    // Scalar types.
    {"void", define(Opcode::OpTypeVoid), "none"},
    {"void takes no parameters", define(Opcode::OpTypeVoid, 0u),
     "OpTypeVoid must have no parameters"},
    {"bool", define(Opcode::OpTypeBool), "i1"},
    {"bool takes no parameters", define(Opcode::OpTypeBool, 0u),
     "OpTypeBool must have no parameters"},
    {"signedness 1 is signed", define(Opcode::OpTypeInt, 32u, 1u), "si32"},
    {"signedness 0 is signless", define(Opcode::OpTypeInt, 8u, 0u), "i8"},
    {"any other signedness is signless", define(Opcode::OpTypeInt, 64u, 2u), "i64"},
    {"the narrowest integer", define(Opcode::OpTypeInt, 1u, 1u), "si1"},
    {"an integer of width 0 is refused", define(Opcode::OpTypeInt, 0u, 0u),
     "unsupported OpTypeInt bitwidth: 0 (1 to 64 bits are supported)"},
    {"an integer wider than 64 bits is refused", define(Opcode::OpTypeInt, 65u, 1u),
     "unsupported OpTypeInt bitwidth: 65 (1 to 64 bits are supported)"},
    {"an integer needs width and signedness", define(Opcode::OpTypeInt, 32u),
     "OpTypeInt must have bitwidth and signedness parameters"},
    {"f16", define(Opcode::OpTypeFloat, 16u), "f16"},
    {"f64", define(Opcode::OpTypeFloat, 64u), "f64"},
    {"bf16", define(Opcode::OpTypeFloat, 16u, kBFloat16), "bf16"},
    {"f8 E4M3", define(Opcode::OpTypeFloat, 8u, kFloat8E4M3), "f8E4M3FN"},
    {"f8 E5M2", define(Opcode::OpTypeFloat, 8u, kFloat8E5M2), "f8E5M2"},
    {"an 8-bit float needs its encoding", define(Opcode::OpTypeFloat, 8u),
     "unsupported OpTypeFloat bitwidth: 8"},
    {"an encoding for another width is refused", define(Opcode::OpTypeFloat, 8u, kBFloat16),
     "unsupported OpTypeFloat FP encoding: 0 and bitWidth 8"},
    {"an 8-bit encoding at 32 bits is refused", define(Opcode::OpTypeFloat, 32u, kFloat8E4M3),
     "unsupported OpTypeFloat FP encoding: 4214 and bitWidth 32"},
    {"a float needs its width", define(Opcode::OpTypeFloat),
     "OpTypeFloat expects either 2 operands (type, bitwidth) or 3 operands (type, bitwidth, "
     "encoding), but got 1"},

    // Vector types.
    {"vector of bool",
     [](WordBuilder &b) {
       // The prelude has no bool, so the row defines one under a helper id. It counts as a scalar
       // component, while the vector kVec4 is refused as one in a row below.
       b.instruction(Opcode::OpTypeBool, 30u).instruction(Opcode::OpTypeVector, kT, 30u, 2u);
     },
     "vector<2xi1>"},
    {"a vector's count is taken whole", define(Opcode::OpTypeVector, kF16, 0xFFFFFFFFu),
     "vector<4294967295xf16>"},
    {"a vector of 0 components is refused", define(Opcode::OpTypeVector, kF32, 0u),
     "OpTypeVector must have at least 1 component"},
    {"a vector's component is a scalar", define(Opcode::OpTypeVector, kVec4, 2u),
     "OpTypeVector component type must be a scalar, not vector<4xf32>"},
    {"a vector's component must be defined", define(Opcode::OpTypeVector, kUndefined, 2u),
     "OpTypeVector references undefined <id> 77"},
    {"a vector needs component type and count", define(Opcode::OpTypeVector, kF32),
     "OpTypeVector must have element type and count parameters"},

    // Matrix types.
    {"matrix", define(Opcode::OpTypeMatrix, kVec4, 3u), "matrix<3 x vector<4xf32>>"},
    {"a matrix of 0 columns is refused", define(Opcode::OpTypeMatrix, kVec4, 0u),
     "OpTypeMatrix must have at least 1 column"},
    {"a matrix's column type must be defined", define(Opcode::OpTypeMatrix, kUndefined, 2u),
     "OpTypeMatrix references undefined column type.77"},
    {"a matrix needs column type and count", define(Opcode::OpTypeMatrix, kVec4),
     "OpTypeMatrix must have 3 operands (result_id, column_type, and column_count)"},

    // Image, sampler and sampled image types.
    {"image", define(Opcode::OpTypeImage, kF32, 1u, 0u, 1u, 0u, 2u, 4u),
     "image<f32, 2D, NoDepth, Arrayed, SingleSampled, NoSampler, Rgba8>"},
    {"an access qualifier is not supported",
     define(Opcode::OpTypeImage, kF32, 1u, 0u, 0u, 0u, 1u, 0u, 0u),
     "OpTypeImage with non-eight operands are not supported yet"},
    {"an image's sampled type must be defined",
     define(Opcode::OpTypeImage, kUndefined, 1u, 0u, 0u, 0u, 1u, 0u),
     "OpTypeImage references undefined <id>: 77"},
    {"unknown Dim", define(Opcode::OpTypeImage, kF32, 99u, 0u, 0u, 0u, 1u, 0u),
     "unknown Dim for OpTypeImage: 99"},
    {"unknown Depth", define(Opcode::OpTypeImage, kF32, 1u, 3u, 0u, 0u, 1u, 0u),
     "unknown Depth for OpTypeImage: 3"},
    {"unknown Arrayed", define(Opcode::OpTypeImage, kF32, 1u, 0u, 2u, 0u, 1u, 0u),
     "unknown Arrayed for OpTypeImage: 2"},
    {"unknown MS", define(Opcode::OpTypeImage, kF32, 1u, 0u, 0u, 2u, 1u, 0u),
     "unknown MS for OpTypeImage: 2"},
    {"unknown Sampled", define(Opcode::OpTypeImage, kF32, 1u, 0u, 0u, 0u, 3u, 0u),
     "unknown Sampled for OpTypeImage: 3"},
    {"unknown Format", define(Opcode::OpTypeImage, kF32, 1u, 0u, 0u, 0u, 1u, 1000u),
     "unknown Format for OpTypeImage: 1000"},
    {"sampler", define(Opcode::OpTypeSampler), "sampler"},
    {"a sampler takes no parameters", define(Opcode::OpTypeSampler, 0u),
     "OpTypeSampler must have no parameters"},
    {"sampled image of an image",
     [](WordBuilder &b) {
       // The operands after the sampled type print in their order: Dim 1 is 2D, then 0, 0 and 0
       // give NoDepth, NonArrayed and SingleSampled, Sampled 1 gives NeedSampler, and Format 0
       // gives Unknown. The rows above put a bad value in one of these places at a time.
       b.instruction(Opcode::OpTypeImage, 30u, kF32, 1u, 0u, 0u, 0u, 1u, 0u)
           .instruction(Opcode::OpTypeSampledImage, kT, 30u);
     },
     "sampled_image<image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NeedSampler, "
     "Unknown>>"},
    {"a sampled image of any type is taken", define(Opcode::OpTypeSampledImage, kF32),
     "sampled_image<f32>"},
    {"a sampled image's image must be defined", define(Opcode::OpTypeSampledImage, kUndefined),
     "OpTypeSampledImage references undefined <id>: 77"},
    {"a sampled image needs its image", define(Opcode::OpTypeSampledImage),
     "OpTypeSampledImage must have two operands"},

    // Pointer types.
    {"pointer", define(Opcode::OpTypePointer, StorageClass::Function, kF32), "ptr<f32, Function>"},
    {"a storage class is taken as it comes", define(Opcode::OpTypePointer, 999u, kF32),
     "ptr<f32, 999>"},
    {"a pointee must be defined", define(Opcode::OpTypePointer, StorageClass::Function, kUndefined),
     "unknown OpTypePointer pointee type <id> 77"},
    {"a pointer needs storage class and pointee", define(Opcode::OpTypePointer, kF32),
     "OpTypePointer must have two parameters"},

    // Array types.
    {"array", define(Opcode::OpTypeArray, kF32, kThree), "array<3 x f32>"},
    {"an ArrayStride before the array gives its stride",
     [](WordBuilder &b) {
       // The decoration names kT before any instruction defines it, so the decoder has to keep it
       // until the array arrives. 16 bytes is the size of one vector of four 32-bit floats.
       b.instruction(Opcode::OpDecorate, kT, Decoration::ArrayStride, 16u)
           .instruction(Opcode::OpTypeArray, kT, kVec4, kTwo);
     },
     "array<2 x vector<4xf32>, stride=16>"},
    {"an ArrayStride after the array changes nothing",
     [](WordBuilder &b) {
       // The same two instructions the other way round. The array is built when its instruction is
       // read, so the later stride is neither applied nor refused.
       b.instruction(Opcode::OpTypeArray, kT, kVec4, kTwo)
           .instruction(Opcode::OpDecorate, kT, Decoration::ArrayStride, 16u);
     },
     "array<2 x vector<4xf32>>"},
    {"a length in a 64-bit constant that fits", define(Opcode::OpTypeArray, kF32, kNarrowU64),
     "array<5 x f32>"},
    {"a length over 32 bits is refused, not cut to its low word",
     define(Opcode::OpTypeArray, kF32, kWide),
     "OpTypeArray count <id> 16 holds 4294967301, which exceeds 32 bits"},
    {"the longest array", define(Opcode::OpTypeArray, kF32, kAllOnes), "array<4294967295 x f32>"},
    {"an array of 0 elements is refused", define(Opcode::OpTypeArray, kF32, kZero),
     "OpTypeArray must have at least 1 element"},
    {"a length must come from a normal constant",
     [](WordBuilder &b) {
       // Id 30 is a defined value of type i32, but OpUndef gives it no number to use as a length.
       // This is a different refusal from kFloatOne in the next row, which is a constant of the
       // wrong type.
       b.instruction(Opcode::OpUndef, kU32, 30u)
           .instruction(Opcode::OpTypeArray, kT, kF32, 30u);
     },
     "OpTypeArray count <id> 30can only come from normal constant right now"},
    {"a length must be an integer", define(Opcode::OpTypeArray, kF32, kFloatOne),
     "OpTypeArray count must come from a scalar integer constant instruction"},
    {"an array's element type must be defined", define(Opcode::OpTypeArray, kUndefined, kOne),
     "OpTypeArray references undefined <id> 77"},
    {"an array needs element type and length", define(Opcode::OpTypeArray, kF32),
     "OpTypeArray must have element type and count parameters"},
    {"runtime array", define(Opcode::OpTypeRuntimeArray, kU32), "rtarray<i32>"},
    {"an ArrayStride before the runtime array gives its stride",
     [](WordBuilder &b) {
       // Runtime arrays take their stride the same way as sized ones, from a decoration already
       // read. 4 bytes is the size of one i32.
       b.instruction(Opcode::OpDecorate, kT, Decoration::ArrayStride, 4u)
           .instruction(Opcode::OpTypeRuntimeArray, kT, kU32);
     },
     "rtarray<i32, stride=4>"},
    {"a runtime array's element type must be defined",
     define(Opcode::OpTypeRuntimeArray, kUndefined), "OpTypeRuntimeArray references undefined <id> 77"},
    {"a runtime array has one operand", define(Opcode::OpTypeRuntimeArray, kU32, kU32),
     "OpTypeRuntimeArray must have two operands"},

    // Function types.
    {"a void function without parameters", define(Opcode::OpTypeFunction, kVoid), "fn<(), ()>"},
    {"parameters and a result", define(Opcode::OpTypeFunction, kU32, kF32, kF32),
     "fn<(f32, f32), (i32)>"},
    {"a function needs its return type", define(Opcode::OpTypeFunction),
     "missing return type for OpTypeFunction"},
    {"a return type must be defined", define(Opcode::OpTypeFunction, kUndefined),
     "unknown return type in OpTypeFunction"},
    {"a parameter type must be defined", define(Opcode::OpTypeFunction, kVoid, kF32, kUndefined),
     "unknown argument type in OpTypeFunction"},

    {"named barrier", define(Opcode::OpTypeNamedBarrier), "named_barrier"},
    {"a named barrier takes no parameters", define(Opcode::OpTypeNamedBarrier, 0u),
     "OpTypeNamedBarrier must have no parameters"},

    // Cooperative matrix types.
    {"cooperative matrix",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kSixteen, kTwo, kAccumulator),
     "coopmatrix<16x2xf16, Subgroup, MatrixAccumulatorKHR>"},
    {"a cooperative matrix of 0 rows is refused",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kZero, kTwo, kMatrixA),
     "OpTypeCooperativeMatrixKHR must have at least 1 row and 1 column, not 0x2"},
    {"a cooperative matrix of 0 columns is refused",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kTwo, kZero, kMatrixA),
     "OpTypeCooperativeMatrixKHR must have at least 1 row and 1 column, not 2x0"},
    {"rows over 32 bits are refused",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kWide, kTwo, kMatrixA),
     "OpTypeCooperativeMatrixKHR `Rows` holds 4294967301, which exceeds 32 bits"},
    {"rows must be an integer constant, even when the id is a constant",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kFloatOne, kTwo, kMatrixA),
     "OpTypeCooperativeMatrixKHR `Rows` references undefined constant <id> 18"},
    {"columns must be an integer constant",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kTwo, kUndefined, kMatrixA),
     "OpTypeCooperativeMatrixKHR `Columns` references undefined constant <id> 77"},
    {"use must be an integer constant",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kTwo, kTwo, kF32),
     "OpTypeCooperativeMatrixKHR `Use` references undefined constant <id> 2"},
    {"use must name a use",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kTwo, kTwo, kSixteen),
     "OpTypeCooperativeMatrixKHR references undefined use <id> 14"},
    {"scope must name a scope",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSixteen, kTwo, kTwo, kMatrixA),
     "OpTypeCooperativeMatrixKHR references undefined scope <id> 14"},
    {"scope must be an integer constant",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kFloatOne, kTwo, kTwo, kMatrixA),
     "OpTypeCooperativeMatrixKHR references undefined scope <id> 18"},
    {"a cooperative matrix's component type must be defined",
     define(Opcode::OpTypeCooperativeMatrixKHR, kUndefined, kSubgroup, kTwo, kTwo, kMatrixA),
     "OpTypeCooperativeMatrixKHR references undefined <id> 77"},
    {"a cooperative matrix has six operands",
     define(Opcode::OpTypeCooperativeMatrixKHR, kF16, kSubgroup, kTwo, kTwo),
     "OpTypeCooperativeMatrixKHR must have element type, scope, row and column parameters, and "
     "use"},

    // Tensor types.
    {"an unranked tensor", define(Opcode::OpTypeTensorARM, kU32), "tensor_arm<*xi32>"},
    {"a rank-only tensor has dynamic dimensions", define(Opcode::OpTypeTensorARM, kU32, kThree),
     "tensor_arm<?x?x?xi32>"},
    {"rank 0 is the unranked tensor", define(Opcode::OpTypeTensorARM, kU32, kZero),
     "tensor_arm<*xi32>"},
    {"a shape, whatever the rank says",
     [](WordBuilder &b) {
       // The rank operand is the constant 16, yet the shape has two entries and the result two
       // dimensions, so the shape decides. Its entries are 2 and 0xFFFFFFFF; the second still fits
       // in 32 bits and prints as ?, a dynamic dimension.
       b.instruction(Opcode::OpTypeArray, 30u, kU32, kTwo)
           .instruction(Opcode::OpConstantComposite, 30u, 31u, kTwo, kAllOnes)
           .instruction(Opcode::OpTypeTensorARM, kT, kF32, kSixteen, 31u);
     },
     "tensor_arm<2x?xf32>"},
    {"a rank above the limit is refused, with no allocation",
     define(Opcode::OpTypeTensorARM, kU32, kAllOnes),
     "OpTypeTensorARM rank 4294967295 exceeds the limit of 1024"},
    {"the limit holds for the rank-only form", define(Opcode::OpTypeTensorARM, kU32, kRank1025),
     "OpTypeTensorARM rank 1025 exceeds the limit of 1024"},
    {"tensor dimensions are bounded over the run: a chain of types at the rank bound, each a new "
     "type of 8 KiB from 4 words, is refused once past 64 of them and 4 dimensions a word",
     [](WordBuilder &b) {
       // The module has 399 words: 67 for header and prelude, 4 for the constant, 80 * 4 for the
       // tensors and 8 for the pointer and variable that outcome adds. The limit is 64 * 1024 + 4
       // * 399 = 67132 dimensions. 65 tensors hold 66560 and pass; the 66th would make 67584, and
       // with k = 65 its id is 165.
       constexpr uint32_t kRank1024 = 30, kChain = 100, kTypes = 80;
       // 1024 is the highest rank allowed for one tensor, so each type passes the check on its own
       // rank and only the sum can be refused.
       b.instruction(Opcode::OpConstant, kU32, kRank1024, 1024u);
       // The first tensor holds i32, as id 99 is not defined, and each later one holds the tensor
       // before it. That makes every type different; equal types would be one type and add nothing
       // to the sum. kT is never defined here, which does not matter because the loop is refused
       // before it ends.
       for (uint32_t k = 0; k < kTypes; ++k)
         b.instruction(Opcode::OpTypeTensorARM, kChain + k, k == 0 ? kU32 : kChain + k - 1,
                       kRank1024);
     },
     "OpTypeTensorARM <id> 165 would make decoding hold more than 67132 tensor dimensions from a "
     "module of 399 words"},
    {"a dimension over 32 bits is refused, not cut to its low word",
     [](WordBuilder &b) {
       // Both entries are 64-bit constants. The first holds 5 and is fine; the second holds 2^32 +
       // 5, and cutting it to its low word would quietly give a tensor of 5x5.
       b.instruction(Opcode::OpTypeArray, 30u, kU64, kTwo)
           .instruction(Opcode::OpConstantComposite, 30u, 31u, kNarrowU64, kWide)
           .instruction(Opcode::OpTypeTensorARM, kT, kF32, kTwo, 31u);
     },
     "OpTypeTensorARM shape has a dimension size of 4294967301, which exceeds 32 bits"},
    {"a rank must be an integer constant", define(Opcode::OpTypeTensorARM, kU32, kFloatOne),
     "OpTypeTensorARM rank must come from a scalar integer constant instruction"},
    {"a rank must be an integer constant also with a shape",
     define(Opcode::OpTypeTensorARM, kU32, kUndefined, kThree),
     "OpTypeTensorARM rank must come from a scalar integer constant instruction"},
    {"a shape must be an array constant", define(Opcode::OpTypeTensorARM, kU32, kOne, kThree),
     "OpTypeTensorARM shape must come from a constant instruction of type OpTypeArray"},
    {"a shape's dimensions must be integers",
     [](WordBuilder &b) {
       // The shape is a constant of an array type, as required, and its length agrees with the
       // rank of 1. Only its entry, the float 1.0, is wrong, so the message must come from the
       // check on the entries.
       b.instruction(Opcode::OpTypeArray, 30u, kF32, kOne)
           .instruction(Opcode::OpConstantComposite, 30u, 31u, kFloatOne)
           .instruction(Opcode::OpTypeTensorARM, kT, kF32, kOne, 31u);
     },
     "OpTypeTensorARM shape has an invalid dimension size"},
    {"a tensor's element type must be defined", define(Opcode::OpTypeTensorARM, kUndefined),
     "OpTypeTensorARM references undefined element type 77"},
    {"a tensor has at most four operands",
     define(Opcode::OpTypeTensorARM, kU32, kOne, kOne, kOne),
     "OpTypeTensorARM must have 2-4 operands (result_id, element_type, (rank), (shape)) 5"},

    // Graph types.
    {"inputs then results", define(Opcode::OpTypeGraphARM, 1u, kU32, kF32),
     "graph<(i32), (f32)>"},
    {"an input count past the types makes them all inputs",
     define(Opcode::OpTypeGraphARM, 5u, kU32), "graph<(i32), ()>"},
    {"a graph of nothing", define(Opcode::OpTypeGraphARM, 0u), "graph<(), ()>"},
    {"a graph's types must be defined", define(Opcode::OpTypeGraphARM, 1u, kU32, kUndefined),
     "OpTypeGraphARM references undefined element type.77"},
    {"a graph needs its input count", define(Opcode::OpTypeGraphARM),
     "OpTypeGraphARM must have at least 2 operands (result_id, num_inputs, (inout0_type, "
     "inout1_type, ...))1"},

    // Forward pointers.
    {"a forward pointer given twice, and for a defined type, is no redefinition",
     [](WordBuilder &b) {
       // A forward pointer announces kT without defining it, so neither the repeat nor the one
       // after the definition is a duplicate. The OpTypePointer in between is the single
       // definition and gives the printed type.
       b.instruction(Opcode::OpTypeForwardPointer, kT, StorageClass::Function)
           .instruction(Opcode::OpTypeForwardPointer, kT, StorageClass::Function)
           .instruction(Opcode::OpTypePointer, kT, StorageClass::Function, kU32)
           .instruction(Opcode::OpTypeForwardPointer, kT, StorageClass::Function);
     },
     "ptr<i32, Function>"},
    {"a forward pointer has two operands",
     [](WordBuilder &b) { b.instruction(Opcode::OpTypeForwardPointer, kT); },
     "OpTypeForwardPointer instruction must have two operands"},
};

TEST(Types, Table) {
  // A mismatch does not stop the loop, so one run reports every row that fails, each with its
  // `what`.
  for (const Case &c : kCases) EXPECT_EQ(outcome(c.body), c.expected) << c.what;
}

// The types a fragment shader declares, as the assembler writes them; equal types under two ids
// are one type.
TEST(Types, OfAShaderFromAssembly) {
  // The comparison covers the whole module with its line breaks, so a change to the printer shows
  // up here as well as in the table. The strides come from decorations in the file: 4 for the
  // array of f32 and 16 for the runtime array of vectors. Types that have no variable of their
  // own, such as the image, appear inside the types that use them.
  EXPECT_EQ(
      decodeFile("types_shader").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.3, [Shader, Linkage], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i1, Private>, sym_name = "flag"}
    spirv.GlobalVariable {type = ptr<si32, Private>, sym_name = "index"}
    spirv.GlobalVariable {type = ptr<vector<4xf32>, Output>, sym_name = "colour"}
    spirv.GlobalVariable {type = ptr<matrix<4 x vector<4xf32>>, Private>, sym_name = "transform"}
    spirv.GlobalVariable {type = ptr<sampled_image<image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NeedSampler, Unknown>>, UniformConstant>, sym_name = "texture"}
    spirv.GlobalVariable {type = ptr<array<4 x f32, stride=4>, Private>, sym_name = "weights"}
    spirv.GlobalVariable {type = ptr<rtarray<vector<4xf32>, stride=16>, StorageBuffer>, sym_name = "samples"}
    spirv.GlobalVariable {type = ptr<f32, Private>, sym_name = "again"}
)");
}

}  // namespace
}  // namespace vesk::test

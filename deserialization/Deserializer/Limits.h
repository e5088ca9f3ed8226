#ifndef VESK_DESERIALIZATION_LIMITS_H
#define VESK_DESERIALIZATION_LIMITS_H

#include <cstdint>

// Every bound the reader puts on its input, each with its reason.
namespace vesk::spirv::limits {

// Word offsets are 32-bit; a longer module would wrap the cursor.
inline constexpr uint64_t kMaxModuleWords = UINT32_MAX;

// Elements of one dense constant once nested tensor constants are flattened: each costs an
// attribute handle, and a few composites of huge splats would otherwise ask for 2^32 of them.
// Constants that repeat one value stay a single splat element and are not bound by this.
inline constexpr uint64_t kMaxConstantElements = uint64_t{1} << 22;

// Elements copied when tensor constants are flattened, over a run: enough for a constant at the
// bound above with the halving chain of constants it is built from, then so many per word. Each
// element costs an attribute handle in the dense constant, and without a total a few words each
// would copy a constant at the bound from two others.
inline constexpr uint64_t kFlattenedElementsAllowance = 2 * kMaxConstantElements;
inline constexpr uint64_t kFlattenedElementsPerWord = 8;

// Cache-control elements copied out of earlier arrays, per word of the module. A cache-control
// array attribute is immutable, so a run of these decorations that other instructions split
// rebuilds it; without a bound, a decoration between each two definitions makes that quadratic.
// Runs of decorations are folded into one array and copy nothing.
inline constexpr uint64_t kCacheControlCopiesPerWord = 4;

// Dimensions of a tensor type. Each costs 8 bytes in the type, and a rank-only tensor states its
// rank in one word: 2^32 dynamic dimensions would ask for 32 GiB. Tensors in use have a handful.
inline constexpr uint64_t kMaxTensorRank = 1024;

// Dimensions of tensor types over a run: enough for 64 types at the rank bound, then so many per
// word. Each distinct type keeps its own, and a type of 4 words (a rank, or a shape that many
// types share) would otherwise hold 8 KiB for its 16 bytes: one of each of a chain of element
// types is a new type.
inline constexpr uint64_t kTensorDimensionsAllowance = 64 * kMaxTensorRank;
inline constexpr uint64_t kTensorDimensionsPerWord = 4;

// Selection and loop constructs nested in one another, which the SPIR-V standard's universal
// limits cap at 1023. Each level is one region inside the last, and printing, walking or erasing
// such a module visits them all; deeper input is hostile, not a shader.
inline constexpr uint32_t kMaxConstructNestingDepth = 1023;

// OpSpecConstantOp operations nested within one use. Each use materialises the enclosed
// instruction afresh, and with it every OpSpecConstantOp it names, one level of the stack per
// level of the expression; the expressions of specialization constants in shaders are a few
// levels deep. How much a use makes in all is for the derived budget below.
inline constexpr uint32_t kMaxSpecConstantOperationDepth = 256;

// Operations and values that decoding derives from instructions on behalf of others, over a run:
// a fixed allowance, then so many per word of the module. Materialising a specialization constant
// at each use, passing a value out of every construct it leaves and giving every edge into a
// block its phi values each multiply two counts of the input; shaders stay far below. What is
// derived costs up to 75 bytes an operation or value, so a run that spends the budget stays within
// 256 MiB and 64 bytes per byte of input, beside what the words decode to themselves (as much as
// 130 bytes a word, when every operand word is a constant's use).
inline constexpr uint64_t kDerivedAllowance = uint64_t{1} << 20;
inline constexpr uint64_t kDerivedPerWord = 2;

}  // namespace vesk::spirv::limits

#endif  // VESK_DESERIALIZATION_LIMITS_H

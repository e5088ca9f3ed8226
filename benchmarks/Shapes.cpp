#include "Shapes.h"

#include <array>

#include "support/WordBuilder.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::bench {
namespace {

using spirv::Opcode;
using test::WordBuilder;

constexpr uint32_t kMinorVersion = 6;
constexpr uint32_t kHeaderWords = 5;

// Source and processing notes that the decoder accepts and drops: the measure of the walk over
// the words, the slicing and the routing switch alone.
std::vector<uint32_t> buildIgnoredInstructions(size_t instructions) {
  WordBuilder words;
  words.header(kMinorVersion, 1);
  for (size_t i = 0; i < instructions; ++i) {
    switch (i % 5) {
      case 0:
        words.instruction(Opcode::OpSource, spirv::SourceLanguage::GLSL, 450);
        break;
      case 1:
        words.instruction(Opcode::OpSourceExtension, "GL_GOOGLE_include_directive");
        break;
      case 2:
        words.instruction(Opcode::OpSourceContinued, "void main() {}");
        break;
      case 3:
        words.instruction(Opcode::OpModuleProcessed, "merge-blocks");
        break;
      default:
        words.instruction(Opcode::OpNoLine);
        break;
    }
  }
  return words.take();
}

// One compute entry point whose single block is a chain of integer arithmetic, each instruction
// using the one before it and a constant.
std::vector<uint32_t> buildStraightLine(size_t instructions) {
  enum : uint32_t { kVoid = 1, kVoidFunction, kInt, kOne, kSeven, kMain, kEntry, kFirstValue };
  constexpr std::array kArithmetic = {Opcode::OpIAdd, Opcode::OpIMul, Opcode::OpISub,
                                      Opcode::OpBitwiseXor};
  constexpr size_t kFixedInstructions = 14;
  size_t chain = instructions > kFixedInstructions ? instructions - kFixedInstructions : 1;

  WordBuilder words;
  words.header(kMinorVersion, static_cast<uint32_t>(kFirstValue + chain));
  words.instruction(Opcode::OpCapability, spirv::Capability::Shader)
      .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                   spirv::MemoryModel::GLSL450)
      .instruction(Opcode::OpEntryPoint, spirv::ExecutionModel::GLCompute, kMain, "main")
      .instruction(Opcode::OpExecutionMode, kMain, spirv::ExecutionMode::LocalSize, 1, 1, 1)
      .instruction(Opcode::OpName, kMain, "main")
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeFunction, kVoidFunction, kVoid)
      .instruction(Opcode::OpTypeInt, kInt, 32, 1)
      .instruction(Opcode::OpConstant, kInt, kOne, 1)
      .instruction(Opcode::OpConstant, kInt, kSeven, 7)
      .instruction(Opcode::OpFunction, kVoid, kMain, spirv::FunctionControl::None, kVoidFunction)
      .instruction(Opcode::OpLabel, kEntry);
  uint32_t previous = kSeven;
  for (size_t i = 0; i < chain; ++i) {
    uint32_t value = static_cast<uint32_t>(kFirstValue + i);
    uint32_t constant = i % 2 == 0 ? kOne : kSeven;
    words.instruction(kArithmetic[i % kArithmetic.size()], kInt, value, previous, constant);
    previous = value;
  }
  words.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  return words.take();
}

// One function of constructs in sequence, as compilers write them: an if-else whose merge block
// has a phi, then a loop whose header has a phi and whose body holds another such if-else. Each
// loop's merge block is the next if-else's header.
class NestedConstructs {
 public:
  explicit NestedConstructs(size_t instructions) {
    constexpr size_t kFixedInstructions = 16;
    size_t units = instructions > kFixedInstructions + kUnitInstructions
                       ? (instructions - kFixedInstructions) / kUnitInstructions
                       : 1;
    words_.header(kMinorVersion, static_cast<uint32_t>(kFirstId + units * kUnitIds));
    words_.instruction(Opcode::OpCapability, spirv::Capability::Shader)
        .instruction(Opcode::OpCapability, spirv::Capability::Linkage)
        .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                     spirv::MemoryModel::GLSL450)
        .instruction(Opcode::OpName, kFunction, "constructs")
        .instruction(Opcode::OpTypeVoid, kVoid)
        .instruction(Opcode::OpTypeFunction, kVoidFunction, kVoid)
        .instruction(Opcode::OpTypeInt, kInt, 32, 0)
        .instruction(Opcode::OpTypeBool, kBool)
        .instruction(Opcode::OpTypePointer, kPointer, spirv::StorageClass::Private, kInt)
        .instruction(Opcode::OpVariable, kPointer, kCell, spirv::StorageClass::Private)
        .instruction(Opcode::OpConstant, kInt, kOne, 1)
        .instruction(Opcode::OpFunction, kVoid, kFunction, spirv::FunctionControl::None,
                     kVoidFunction)
        .instruction(Opcode::OpLabel, kEntry);
    uint32_t value = kOne;
    uint32_t block = kEntry;
    for (size_t i = 0; i < units; ++i) {
      uint32_t merged = selection(value, block);
      value = loop(merged, block);
    }
    words_.instruction(Opcode::OpStore, kCell, value)
        .instruction(Opcode::OpReturn)
        .instruction(Opcode::OpFunctionEnd);
  }

  std::vector<uint32_t> take() { return words_.take(); }

 private:
  enum : uint32_t {
    kVoid = 1,
    kVoidFunction,
    kInt,
    kBool,
    kPointer,
    kCell,
    kOne,
    kFunction,
    kEntry,
    kFirstId
  };
  // A selection's instructions and ids, and a loop's besides the selection in its body.
  static constexpr size_t kUnitInstructions = 12 + 14 + 12;
  static constexpr size_t kUnitIds = 10 + 10 + 10;

  uint32_t fresh() { return next_++; }

  // An if-else in `block` (which it leaves in its merge block) whose phi merges `value` added to
  // and multiplied by itself.
  uint32_t selection(uint32_t value, uint32_t &block) {
    uint32_t loaded = fresh(), condition = fresh(), then = fresh(), otherwise = fresh();
    uint32_t merge = fresh(), sum = fresh(), product = fresh(), phi = fresh();
    fresh(), fresh();  // keeps the id count of a unit fixed
    words_.instruction(Opcode::OpLoad, kInt, loaded, kCell)
        .instruction(Opcode::OpULessThan, kBool, condition, loaded, value)
        .instruction(Opcode::OpSelectionMerge, merge, spirv::SelectionControl::None)
        .instruction(Opcode::OpBranchConditional, condition, then, otherwise)
        .instruction(Opcode::OpLabel, then)
        .instruction(Opcode::OpIAdd, kInt, sum, value, value)
        .instruction(Opcode::OpBranch, merge)
        .instruction(Opcode::OpLabel, otherwise)
        .instruction(Opcode::OpIMul, kInt, product, value, value)
        .instruction(Opcode::OpBranch, merge)
        .instruction(Opcode::OpLabel, merge)
        .instruction(Opcode::OpPhi, kInt, phi, sum, then, product, otherwise);
    block = merge;
    return phi;
  }

  // A counting loop entered from `block`, left in its merge block; returns the counter.
  uint32_t loop(uint32_t start, uint32_t &block) {
    uint32_t header = fresh(), body = fresh(), back = fresh(), merge = fresh();
    uint32_t counter = fresh(), loaded = fresh(), condition = fresh(), following = fresh();
    fresh(), fresh();
    words_.instruction(Opcode::OpBranch, header)
        .instruction(Opcode::OpLabel, header)
        .instruction(Opcode::OpPhi, kInt, counter, start, block, following, back)
        .instruction(Opcode::OpLoad, kInt, loaded, kCell)
        .instruction(Opcode::OpULessThan, kBool, condition, counter, loaded)
        .instruction(Opcode::OpLoopMerge, merge, back, spirv::LoopControl::None)
        .instruction(Opcode::OpBranchConditional, condition, body, merge)
        .instruction(Opcode::OpLabel, body);
    uint32_t inner = body;
    words_.instruction(Opcode::OpStore, kCell, selection(counter, inner))
        .instruction(Opcode::OpBranch, back)
        .instruction(Opcode::OpLabel, back)
        .instruction(Opcode::OpIAdd, kInt, following, counter, kOne)
        .instruction(Opcode::OpBranch, header)
        .instruction(Opcode::OpLabel, merge);
    block = merge;
    return counter;
  }

  WordBuilder words_;
  uint32_t next_ = kFirstId;
};

std::vector<uint32_t> buildNestedConstructs(size_t instructions) {
  return NestedConstructs(instructions).take();
}

constexpr std::array kShapes = {
    Shape{"ignored", buildIgnoredInstructions, false},
    Shape{"straight_line", buildStraightLine, true},
    Shape{"nested_constructs", buildNestedConstructs, true},
};

}  // namespace

std::span<const Shape> allShapes() { return kShapes; }

size_t countInstructions(std::span<const uint32_t> words) {
  size_t count = 0;
  for (size_t offset = kHeaderWords; offset < words.size(); ++count) {
    uint32_t wordCount = words[offset] >> 16;
    if (wordCount == 0) break;
    offset += wordCount;
  }
  return count;
}

}  // namespace vesk::bench

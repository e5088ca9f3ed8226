#include "Shapes.h"

#include <algorithm>
#include <array>
#include <string>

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

// The declarations that the shapes below share: void, bool, a 32-bit unsigned integer, a private
// pointer to it with one variable, a void function type, and the constant 1.
struct Library {
  enum : uint32_t { kVoid = 1, kBool, kUint, kPointer, kVoidFunction, kOne, kCell, kFirstFree };

  // The capabilities and memory model; then, after whatever debug and annotation instructions
  // the caller adds, `declare` gives the types.
  static void begin(WordBuilder &words, uint32_t idBound) {
    words.header(kMinorVersion, idBound);
    words.instruction(Opcode::OpCapability, spirv::Capability::Shader)
        .instruction(Opcode::OpCapability, spirv::Capability::Linkage)
        .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                     spirv::MemoryModel::GLSL450);
  }
  static void declare(WordBuilder &words) {
    words.instruction(Opcode::OpTypeVoid, kVoid)
        .instruction(Opcode::OpTypeBool, kBool)
        .instruction(Opcode::OpTypeInt, kUint, 32, 0)
        .instruction(Opcode::OpTypePointer, kPointer, spirv::StorageClass::Private, kUint)
        .instruction(Opcode::OpTypeFunction, kVoidFunction, kVoid)
        .instruction(Opcode::OpConstant, kUint, kOne, 1)
        .instruction(Opcode::OpVariable, kPointer, kCell, spirv::StorageClass::Private);
  }
  static constexpr size_t kInstructions = 10;
};

// Many small functions, each a counting loop around an if-else whose merge block has a phi.
std::vector<uint32_t> buildManyFunctions(size_t instructions) {
  using L = Library;
  // The instructions and ids of one function, as written below.
  constexpr size_t kFunctionInstructions = 28;
  constexpr uint32_t kFunctionIds = 16;
  size_t count = std::max<size_t>(1, (instructions - L::kInstructions) / kFunctionInstructions);

  WordBuilder words;
  L::begin(words, static_cast<uint32_t>(L::kFirstFree + count * kFunctionIds));
  L::declare(words);
  for (size_t f = 0; f < count; ++f) {
    uint32_t id = static_cast<uint32_t>(L::kFirstFree + f * kFunctionIds);
    uint32_t function = id, entry = id + 1, header = id + 2, body = id + 3, then = id + 4,
             otherwise = id + 5, selected = id + 6, back = id + 7, merge = id + 8;
    uint32_t counter = id + 9, loaded = id + 10, condition = id + 11, sum = id + 12,
             product = id + 13, phi = id + 14, following = id + 15;
    words
        .instruction(Opcode::OpFunction, L::kVoid, function, spirv::FunctionControl::None,
                     L::kVoidFunction)
        .instruction(Opcode::OpLabel, entry)
        .instruction(Opcode::OpBranch, header)
        .instruction(Opcode::OpLabel, header)
        .instruction(Opcode::OpPhi, L::kUint, counter, L::kOne, entry, following, back)
        .instruction(Opcode::OpLoad, L::kUint, loaded, L::kCell)
        .instruction(Opcode::OpULessThan, L::kBool, condition, counter, loaded)
        .instruction(Opcode::OpLoopMerge, merge, back, spirv::LoopControl::None)
        .instruction(Opcode::OpBranchConditional, condition, body, merge)
        .instruction(Opcode::OpLabel, body)
        .instruction(Opcode::OpSelectionMerge, selected, spirv::SelectionControl::None)
        .instruction(Opcode::OpBranchConditional, condition, then, otherwise)
        .instruction(Opcode::OpLabel, then)
        .instruction(Opcode::OpIAdd, L::kUint, sum, counter, counter)
        .instruction(Opcode::OpBranch, selected)
        .instruction(Opcode::OpLabel, otherwise)
        .instruction(Opcode::OpIMul, L::kUint, product, counter, counter)
        .instruction(Opcode::OpBranch, selected)
        .instruction(Opcode::OpLabel, selected)
        .instruction(Opcode::OpPhi, L::kUint, phi, sum, then, product, otherwise)
        .instruction(Opcode::OpStore, L::kCell, phi)
        .instruction(Opcode::OpBranch, back)
        .instruction(Opcode::OpLabel, back)
        .instruction(Opcode::OpIAdd, L::kUint, following, counter, L::kOne)
        .instruction(Opcode::OpBranch, header)
        .instruction(Opcode::OpLabel, merge)
        .instruction(Opcode::OpReturn)
        .instruction(Opcode::OpFunctionEnd);
  }
  return words.take();
}

// Wide switches in sequence, each case block with a phi of its own and an edge to the merge
// block, whose phi takes a value from every case. The width grows with the size until the word
// count of an OpSwitch would not hold it.
std::vector<uint32_t> buildSwitches(size_t instructions) {
  using L = Library;
  constexpr size_t kInstructionsPerCase = 3;  // label, phi, branch
  constexpr size_t kMinSwitches = 8;
  constexpr size_t kMaxCases = 16'000;  // 2 words each, within an instruction's 65,535
  size_t cases =
      std::clamp<size_t>(instructions / (kMinSwitches * kInstructionsPerCase), 1, kMaxCases);
  size_t switches = std::max<size_t>(1, instructions / (cases * kInstructionsPerCase));
  // Each switch: its selector, its merge block and merged value, and two ids per case.
  size_t idsPerSwitch = 3 + 2 * cases;
  uint32_t function = L::kFirstFree, entry = L::kFirstFree + 1;

  WordBuilder words;
  L::begin(words, static_cast<uint32_t>(L::kFirstFree + 2 + switches * idsPerSwitch));
  L::declare(words);
  words
      .instruction(Opcode::OpFunction, L::kVoid, function, spirv::FunctionControl::None,
                   L::kVoidFunction)
      .instruction(Opcode::OpLabel, entry);
  uint32_t block = entry;
  uint32_t next = entry + 1;
  std::vector<uint32_t> operands;
  for (size_t s = 0; s < switches; ++s) {
    uint32_t selector = next++, merge = next++, merged = next++;
    uint32_t firstCase = next;
    next += static_cast<uint32_t>(2 * cases);
    operands = {selector, merge};
    for (size_t c = 0; c < cases; ++c) {
      operands.push_back(static_cast<uint32_t>(c));
      operands.push_back(static_cast<uint32_t>(firstCase + 2 * c));
    }
    words.instruction(Opcode::OpLoad, L::kUint, selector, L::kCell)
        .instruction(Opcode::OpSelectionMerge, merge, spirv::SelectionControl::None)
        .instruction(Opcode::OpSwitch, operands);
    operands = {L::kUint, merged, selector, block};
    for (size_t c = 0; c < cases; ++c) {
      uint32_t label = static_cast<uint32_t>(firstCase + 2 * c), phi = label + 1;
      words.instruction(Opcode::OpLabel, label)
          .instruction(Opcode::OpPhi, L::kUint, phi, selector, block)
          .instruction(Opcode::OpBranch, merge);
      operands.push_back(phi);
      operands.push_back(label);
    }
    words.instruction(Opcode::OpLabel, merge)
        .instruction(Opcode::OpPhi, operands)
        .instruction(Opcode::OpStore, L::kCell, merged);
    block = merge;
  }
  words.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  return words.take();
}

// Declarations: distinct integer constants, array types of those lengths, pointers to them and
// named, decorated private variables of those types; then one function that stores into each.
std::vector<uint32_t> buildDeclarations(size_t instructions) {
  using L = Library;
  // Per variable: name, decoration, constant, array, pointer, variable, access chain, store.
  constexpr size_t kUnitInstructions = 8;
  constexpr uint32_t kUnitIds = 5;
  size_t units = std::max<size_t>(1, (instructions - L::kInstructions) / kUnitInstructions);
  auto idOf = [](size_t unit, uint32_t which) {
    return static_cast<uint32_t>(L::kFirstFree + 2 + unit * kUnitIds + which);
  };
  enum : uint32_t { kLength, kArray, kArrayPointer, kVariable, kElement };
  uint32_t function = L::kFirstFree, entry = L::kFirstFree + 1;

  WordBuilder words;
  L::begin(words, idOf(units, 0));
  for (size_t n = 0; n < units; ++n)
    words.instruction(Opcode::OpName, idOf(n, kVariable), "table" + std::to_string(n));
  for (size_t n = 0; n < units; ++n)
    words.instruction(Opcode::OpDecorate, idOf(n, kVariable), spirv::Decoration::RelaxedPrecision);
  L::declare(words);
  for (size_t n = 0; n < units; ++n) {
    words.instruction(Opcode::OpConstant, L::kUint, idOf(n, kLength), static_cast<uint32_t>(n + 2))
        .instruction(Opcode::OpTypeArray, idOf(n, kArray), L::kUint, idOf(n, kLength))
        .instruction(Opcode::OpTypePointer, idOf(n, kArrayPointer), spirv::StorageClass::Private,
                     idOf(n, kArray))
        .instruction(Opcode::OpVariable, idOf(n, kArrayPointer), idOf(n, kVariable),
                     spirv::StorageClass::Private);
  }
  words
      .instruction(Opcode::OpFunction, L::kVoid, function, spirv::FunctionControl::None,
                   L::kVoidFunction)
      .instruction(Opcode::OpLabel, entry);
  for (size_t n = 0; n < units; ++n) {
    words
        .instruction(Opcode::OpAccessChain, L::kPointer, idOf(n, kElement), idOf(n, kVariable),
                     L::kOne)
        .instruction(Opcode::OpStore, idOf(n, kElement), idOf(n, kLength));
  }
  words.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  return words.take();
}

constexpr std::array kShapes = {
    Shape{"ignored", buildIgnoredInstructions, false},
    Shape{"straight_line", buildStraightLine, true},
    Shape{"nested_constructs", buildNestedConstructs, true},
    Shape{"many_functions", buildManyFunctions, true},
    Shape{"switches", buildSwitches, true},
    Shape{"declarations", buildDeclarations, false},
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

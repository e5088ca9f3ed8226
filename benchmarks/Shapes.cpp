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

// What the shapes share: the capabilities, the memory model and an empty compute entry point
// (without one SPIRV-Cross refuses a module), and the declarations void, bool, a 32-bit unsigned
// integer, a private pointer to it with one variable, a void function type and the constant 1.
struct Library {
  enum : uint32_t {
    kVoid = 1,
    kBool,
    kUint,
    kPointer,
    kVoidFunction,
    kOne,
    kCell,
    kMain,
    kMainEntry,
    kFirstFree
  };

  // The capabilities, memory model and entry point; then, after whatever debug and annotation
  // instructions the caller adds, `declare` gives the types, and after the caller's functions
  // `end` gives the entry point's.
  static void begin(WordBuilder &words, uint32_t idBound) {
    words.header(kMinorVersion, idBound);
    words.instruction(Opcode::OpCapability, spirv::Capability::Shader)
        .instruction(Opcode::OpCapability, spirv::Capability::Linkage)
        .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                     spirv::MemoryModel::GLSL450)
        .instruction(Opcode::OpEntryPoint, spirv::ExecutionModel::GLCompute, kMain, "main")
        .instruction(Opcode::OpExecutionMode, kMain, spirv::ExecutionMode::LocalSize, 1, 1, 1);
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
  static void end(WordBuilder &words) {
    words.instruction(Opcode::OpFunction, kVoid, kMain, spirv::FunctionControl::None, kVoidFunction)
        .instruction(Opcode::OpLabel, kMainEntry)
        .instruction(Opcode::OpReturn)
        .instruction(Opcode::OpFunctionEnd);
  }
  static constexpr size_t kInstructions = 16;
};

// Source and processing notes that the decoder accepts and drops, in the library's few
// instructions: the measure of the walk over the words, the slicing and the routing switch alone.
std::vector<uint32_t> buildIgnoredInstructions(size_t instructions) {
  using L = Library;
  size_t notes = instructions > L::kInstructions ? instructions - L::kInstructions : 0;
  WordBuilder words;
  L::begin(words, L::kFirstFree);
  for (size_t i = 0; i < notes; ++i) {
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
  L::declare(words);
  L::end(words);
  return words.take();
}

// One function of constructs in sequence, as compilers write them: an if-else whose merge block
// has a phi, then a loop whose header has a phi and whose body holds another such if-else. Each
// loop's merge block is the next if-else's header.
class NestedConstructs {
 public:
  explicit NestedConstructs(size_t instructions) {
    // Besides the library's: the name, and the function around the constructs with its store.
    constexpr size_t kFixedInstructions = L::kInstructions + 6;
    size_t units = instructions > kFixedInstructions + kUnitInstructions
                       ? (instructions - kFixedInstructions) / kUnitInstructions
                       : 1;
    L::begin(words_, static_cast<uint32_t>(kFirstId + units * kUnitIds));
    words_.instruction(Opcode::OpName, kFunction, "constructs");
    L::declare(words_);
    words_
        .instruction(Opcode::OpFunction, L::kVoid, kFunction, spirv::FunctionControl::None,
                     L::kVoidFunction)
        .instruction(Opcode::OpLabel, kEntry);
    uint32_t value = L::kOne;
    uint32_t block = kEntry;
    for (size_t i = 0; i < units; ++i) {
      uint32_t merged = selection(value, block);
      value = loop(merged, block);
    }
    words_.instruction(Opcode::OpStore, L::kCell, value)
        .instruction(Opcode::OpReturn)
        .instruction(Opcode::OpFunctionEnd);
    L::end(words_);
  }

  std::vector<uint32_t> take() { return words_.take(); }

 private:
  using L = Library;
  enum : uint32_t { kFunction = L::kFirstFree, kEntry, kFirstId };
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
    words_.instruction(Opcode::OpLoad, L::kUint, loaded, L::kCell)
        .instruction(Opcode::OpULessThan, L::kBool, condition, loaded, value)
        .instruction(Opcode::OpSelectionMerge, merge, spirv::SelectionControl::None)
        .instruction(Opcode::OpBranchConditional, condition, then, otherwise)
        .instruction(Opcode::OpLabel, then)
        .instruction(Opcode::OpIAdd, L::kUint, sum, value, value)
        .instruction(Opcode::OpBranch, merge)
        .instruction(Opcode::OpLabel, otherwise)
        .instruction(Opcode::OpIMul, L::kUint, product, value, value)
        .instruction(Opcode::OpBranch, merge)
        .instruction(Opcode::OpLabel, merge)
        .instruction(Opcode::OpPhi, L::kUint, phi, sum, then, product, otherwise);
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
        .instruction(Opcode::OpPhi, L::kUint, counter, start, block, following, back)
        .instruction(Opcode::OpLoad, L::kUint, loaded, L::kCell)
        .instruction(Opcode::OpULessThan, L::kBool, condition, counter, loaded)
        .instruction(Opcode::OpLoopMerge, merge, back, spirv::LoopControl::None)
        .instruction(Opcode::OpBranchConditional, condition, body, merge)
        .instruction(Opcode::OpLabel, body);
    uint32_t inner = body;
    words_.instruction(Opcode::OpStore, L::kCell, selection(counter, inner))
        .instruction(Opcode::OpBranch, back)
        .instruction(Opcode::OpLabel, back)
        .instruction(Opcode::OpIAdd, L::kUint, following, counter, L::kOne)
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

// One function whose single block is a chain of steps, each loading the cell, combining it with
// the step before by arithmetic and storing the result.
std::vector<uint32_t> buildStraightLine(size_t instructions) {
  using L = Library;
  // Besides the library's: the function around the block.
  constexpr size_t kFixedInstructions = L::kInstructions + 4;
  constexpr size_t kStepInstructions = 5;  // load, multiply, add, xor, store
  constexpr uint32_t kStepIds = 4;
  size_t steps = instructions > kFixedInstructions + kStepInstructions
                     ? (instructions - kFixedInstructions) / kStepInstructions
                     : 1;
  uint32_t function = L::kFirstFree, entry = L::kFirstFree + 1;

  WordBuilder words;
  L::begin(words, static_cast<uint32_t>(L::kFirstFree + 2 + steps * kStepIds));
  L::declare(words);
  words
      .instruction(Opcode::OpFunction, L::kVoid, function, spirv::FunctionControl::None,
                   L::kVoidFunction)
      .instruction(Opcode::OpLabel, entry);
  uint32_t previous = L::kOne;
  for (size_t i = 0; i < steps; ++i) {
    uint32_t loaded = static_cast<uint32_t>(entry + 1 + i * kStepIds), product = loaded + 1,
             sum = loaded + 2, mixed = loaded + 3;
    words.instruction(Opcode::OpLoad, L::kUint, loaded, L::kCell)
        .instruction(Opcode::OpIMul, L::kUint, product, loaded, previous)
        .instruction(Opcode::OpIAdd, L::kUint, sum, product, L::kOne)
        .instruction(Opcode::OpBitwiseXor, L::kUint, mixed, sum, loaded)
        .instruction(Opcode::OpStore, L::kCell, mixed);
    previous = mixed;
  }
  words.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  L::end(words);
  return words.take();
}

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
  L::end(words);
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
  L::end(words);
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
  L::end(words);
  return words.take();
}

constexpr std::array kShapes = {
    Shape{"ignored", "ignored", buildIgnoredInstructions, false},
    Shape{"straight_line", "straight", buildStraightLine, true},
    Shape{"nested_constructs", "constructs", buildNestedConstructs, true},
    Shape{"many_functions", "functions", buildManyFunctions, true},
    Shape{"switches", "switches", buildSwitches, true},
    Shape{"declarations", "declarations", buildDeclarations, false},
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

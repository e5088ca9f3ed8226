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

constexpr std::array kShapes = {
    Shape{"ignored", buildIgnoredInstructions, false},
    Shape{"straight_line", buildStraightLine, true},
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

// OpExtInst and the extended-set dispatcher, whose switch is made from the tables, a case per row.
// OpExtInst stays beside it so that its call to the dispatcher is direct, not through the PLT.
#include "DeserializeOps/GenericRows.h"
#include "Deserializer/State.h"
#include "decoders/Decoders.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// The words of an OpExtInst before the instruction's own operands.
constexpr size_t kExtInstHeaderWords = 4;
constexpr size_t kSetWord = 2;
constexpr size_t kNumberWord = 3;

enum class ExtendedSet { GLSLstd450, OpenCLstd, TOSA, ArmML, Unknown };

ExtendedSet extendedSetNamed(zarn::StringRef name) {
  if (name == "GLSL.std.450") return ExtendedSet::GLSLstd450;
  if (name == "OpenCL.std") return ExtendedSet::OpenCLstd;
  if (name == "TOSA.001000.1") return ExtendedSet::TOSA;
  if (name == "Arm.ExperimentalMLOperations.1") return ExtendedSet::ArmML;
  return ExtendedSet::Unknown;
}

// One number per (set, instruction) pair, so one switch covers every set.
constexpr uint64_t key(ExtendedSet set, uint32_t number) {
  return (static_cast<uint64_t>(set) << 32) | number;
}
}  // namespace

zarn::LogicalResult Deserializer::processExtInst(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < kExtInstHeaderWords)
    return emitError(unknownLoc,
                     "OpExtInst must have at least 4 operands, result type <id>, result <id>, "
                     "set <id> and instruction opcode");
  auto set = extendedInstSets.find(operands[kSetWord]);
  if (set == extendedInstSets.end())
    return emitError(unknownLoc, "undefined set <id> in OpExtInst");

  zarn::SmallVector<uint32_t, 4> words;
  words.reserve(operands.size() - 2);
  words.push_back(operands[0]);
  words.push_back(operands[1]);
  words.append(operands.begin() + kExtInstHeaderWords, operands.end());
  return dispatchToExtensionSetAutogenDeserialization(set->second, operands[kNumberWord], words);
}

zarn::LogicalResult Deserializer::dispatchToExtensionSetAutogenDeserialization(
    zarn::StringRef extensionSetName, uint32_t instructionID, zarn::ArrayRef<uint32_t> words) {
  ExtendedSet set = extendedSetNamed(extensionSetName);
  if (set == ExtendedSet::Unknown)
    return emitError(unknownLoc, "unhandled deserialization of extended instruction set ")
           << extensionSetName;
  switch (key(set, instructionID)) {
#define EXT_OP(CLASS, SET, NUMBER, OPERANDS) \
  case key(ExtendedSet::SET, NUMBER):        \
    return state->processGenericRow(words, generic::k##CLASS);
#include "DeserializeOps/GenericInstructions.def"
#define EXT_DECODER(CLASS, SET, NUMBER, ...) \
  case key(ExtendedSet::SET, NUMBER):        \
    return processOp<CLASS>(words);
#include "decoders/Decoders.def"
    default:
      return emitError(unknownLoc, "unhandled deserializations of ")
             << instructionID << " from extension set " << extensionSetName;
  }
}

}  // namespace vesk::spirv

#include <optional>

#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
constexpr zarn::StringRef kGraphDebugInfoSet = "NonSemantic.Graph.DebugInfo.1";
// Set <id> position and least operand count of an OpExtInst that can name the set.
constexpr size_t kExtInstSetWord = 2;
constexpr size_t kExtInstMinWords = 4;

uint32_t wordCountOf(uint32_t firstWord) { return firstWord >> 16; }
Opcode opcodeOf(uint32_t firstWord) { return static_cast<Opcode>(firstWord & 0xFFFF); }

// The continuation instruction that is joined to a base instruction too long for one word count.
std::optional<Opcode> continuationOf(Opcode base) {
  switch (base) {
    case Opcode::OpTypeStruct:
      return Opcode::OpTypeStructContinuedINTEL;
    case Opcode::OpConstantComposite:
      return Opcode::OpConstantCompositeContinuedINTEL;
    case Opcode::OpSpecConstantComposite:
      return Opcode::OpSpecConstantCompositeContinuedINTEL;
    case Opcode::OpCompositeConstruct:
      return Opcode::OpCompositeConstructContinuedINTEL;
    default:
      return std::nullopt;
  }
}
}  // namespace

zarn::LogicalResult Deserializer::sliceInstruction(Opcode &opcode,
                                                   zarn::ArrayRef<uint32_t> &operands,
                                                   const std::optional<Opcode> &expectedOpcode) {
  if (sliceWhole(opcode, operands)) return zarn::success();
  if (curOffset >= binary.size())
    return emitError(unknownLoc, "expected ")
           << (expectedOpcode ? stringifyOpcode(*expectedOpcode) : zarn::StringRef("more"))
           << " instruction";
  if (wordCountOf(binary[curOffset]) == 0)
    return emitError(unknownLoc, "word count cannot be zero");
  return emitError(unknownLoc, "insufficient words for the last instruction");
}

bool Deserializer::continuationFollows(Opcode continuation) const {
  if (curOffset >= binary.size()) return false;
  uint32_t wordCount = wordCountOf(binary[curOffset]);
  return wordCount != 0 && opcodeOf(binary[curOffset]) == continuation &&
         wordCount <= binary.size() - curOffset;
}

void Deserializer::mergeLongCompositeContinuations(Opcode opcode,
                                                   zarn::ArrayRef<uint32_t> &operands,
                                                   zarn::SmallVectorImpl<uint32_t> &buffer) {
  std::optional<Opcode> continuation = continuationOf(opcode);
  if (!continuation) return;
  // Only an instruction just cut from the stream has its continuations at the cursor; one that
  // a specialization constant encloses must not swallow whatever happens to follow.
  if (operands.data() + operands.size() != binary.data() + curOffset) return;
  if (!continuationFollows(*continuation)) return;

  buffer.assign(operands.begin(), operands.end());
  do {
    Opcode sliced;
    zarn::ArrayRef<uint32_t> more;
    (void)sliceInstruction(sliced, more, continuation);
    buffer.append(more.begin(), more.end());
  } while (continuationFollows(*continuation));
  operands = zarn::ArrayRef<uint32_t>(buffer.data(), buffer.size());
}

bool Deserializer::isGraphDebugInfo(zarn::ArrayRef<uint32_t> operands) const {
  if (operands.size() < kExtInstMinWords) return false;
  auto set = extendedInstSets.find(operands[kExtInstSetWord]);
  return set != extendedInstSets.end() && set->second == kGraphDebugInfoSet;
}

bool Deserializer::isAtModuleLevel() const {
  Block *block = opBuilder.getInsertionBlock();
  return block && block->getParentOp() && zarn::isa<ModuleOp>(block->getParentOp());
}

zarn::LogicalResult Deserializer::processInstruction(Opcode opcode,
                                                     zarn::ArrayRef<uint32_t> operands,
                                                     bool deferInstructions) {
  if (continuationOf(opcode)) [[unlikely]] {
    zarn::SmallVector<uint32_t, 0> buffer;
    mergeLongCompositeContinuations(opcode, operands, buffer);
    return routeInstruction(opcode, operands, deferInstructions);
  }
  return routeInstruction(opcode, operands, deferInstructions);
}

zarn::LogicalResult Deserializer::routeInstruction(Opcode opcode, zarn::ArrayRef<uint32_t> operands,
                                                   bool deferInstructions) {
  switch (opcode) {
    case Opcode::OpUndef:
      return processUndef(operands);
    case Opcode::OpSourceContinued:
    case Opcode::OpSource:
    case Opcode::OpSourceExtension:
    case Opcode::OpModuleProcessed:
      return zarn::success();
    case Opcode::OpName:
      return processName(operands);
    case Opcode::OpMemberName:
      return processMemberName(operands);
    case Opcode::OpString:
      return processDebugString(operands);
    case Opcode::OpLine:
      return processDebugLine(operands);
    case Opcode::OpExtension:
      return processExtension(operands);
    case Opcode::OpExtInstImport:
      return processExtInstImport(operands);
    case Opcode::OpExtInst:
      if (isGraphDebugInfo(operands)) return processDebugInfoExtInst(operands, deferInstructions);
      return processExtInst(operands);
    case Opcode::OpMemoryModel:
      return processMemoryModel(operands);
    case Opcode::OpEntryPoint:
    case Opcode::OpExecutionMode:
    case Opcode::OpExecutionModeId:
      if (deferInstructions) {
        deferredInstructions.emplace_back(opcode, operands);
        return zarn::success();
      }
      return dispatchToAutogenDeserialization(opcode, operands);
    case Opcode::OpCapability:
      return processCapability(operands);
    case Opcode::OpTypeVoid:
    case Opcode::OpTypeBool:
    case Opcode::OpTypeInt:
    case Opcode::OpTypeFloat:
    case Opcode::OpTypeVector:
    case Opcode::OpTypeMatrix:
    case Opcode::OpTypeImage:
    case Opcode::OpTypeSampler:
    case Opcode::OpTypeSampledImage:
    case Opcode::OpTypeArray:
    case Opcode::OpTypeRuntimeArray:
    case Opcode::OpTypeStruct:
    case Opcode::OpTypePointer:
    case Opcode::OpTypeFunction:
    case Opcode::OpTypeNamedBarrier:
    case Opcode::OpTypeTensorARM:
    case Opcode::OpTypeGraphARM:
    case Opcode::OpTypeCooperativeMatrixKHR:
      return processType(opcode, operands);
    case Opcode::OpTypeForwardPointer:
      return processTypeForwardPointer(operands);
    case Opcode::OpConstantTrue:
      return processConstantBool(true, operands, /*isSpec=*/false);
    case Opcode::OpConstantFalse:
      return processConstantBool(false, operands, /*isSpec=*/false);
    case Opcode::OpConstant:
      return processConstant(operands, /*isSpec=*/false);
    case Opcode::OpConstantComposite:
      return processConstantComposite(operands);
    case Opcode::OpConstantNull:
      return processConstantNull(operands);
    case Opcode::OpSpecConstantTrue:
      return processConstantBool(true, operands, /*isSpec=*/true);
    case Opcode::OpSpecConstantFalse:
      return processConstantBool(false, operands, /*isSpec=*/true);
    case Opcode::OpSpecConstant:
      return processConstant(operands, /*isSpec=*/true);
    case Opcode::OpSpecConstantComposite:
      return processSpecConstantComposite(operands);
    case Opcode::OpSpecConstantOp:
      return processSpecConstantOperation(operands);
    case Opcode::OpFunction:
      return processFunction(operands);
    case Opcode::OpVariable:
      if (isAtModuleLevel()) return processGlobalVariable(operands);
      return dispatchToAutogenDeserialization(opcode, operands);
    case Opcode::OpDecorate:
    case Opcode::OpDecorateId:
      return processDecoration(operands);
    case Opcode::OpMemberDecorate:
      return processMemberDecoration(operands);
    case Opcode::OpPhi:
      return processPhi(operands);
    case Opcode::OpLoopMerge:
      return processLoopMerge(operands);
    case Opcode::OpSelectionMerge:
      return processSelectionMerge(operands);
    case Opcode::OpLabel:
      return processLabel(operands);
    case Opcode::OpBranch:
      return processBranch(operands);
    case Opcode::OpBranchConditional:
      return processBranchConditional(operands);
    case Opcode::OpSwitch:
      return processSwitch(operands);
    case Opcode::OpNoLine:
      clearDebugLine();
      return zarn::success();
    case Opcode::OpGraphConstantARM:
      return processGraphConstantARM(operands);
    case Opcode::OpGraphEntryPointARM:
      if (deferInstructions) {
        deferredInstructions.emplace_back(opcode, operands);
        return zarn::success();
      }
      return processGraphEntryPointARM(operands);
    case Opcode::OpGraphARM:
      return processGraphARM(operands);
    case Opcode::OpGraphSetOutputARM:
      return processOpGraphSetOutputARM(operands);
    case Opcode::OpGraphEndARM:
      return processGraphEndARM(operands);
    case Opcode::OpConstantCompositeReplicateEXT:
      return processConstantCompositeReplicateEXT(operands);
    case Opcode::OpSpecConstantCompositeReplicateEXT:
      return processSpecConstantCompositeReplicateEXT(operands);
    default:
      return dispatchToAutogenDeserialization(opcode, operands);
  }
}

}  // namespace vesk::spirv

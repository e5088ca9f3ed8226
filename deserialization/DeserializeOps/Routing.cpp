/*
 * Cuts the next instruction from the word stream and sends it to the decoder for its opcode.
 * sliceInstruction fills in an opcode and its operand words, which processInstruction then takes.
 * Four composite opcodes first pass through routeMergedInstruction, which joins their continuation
 * words, and the rest go straight to the switch in routeInstruction. The switch also depends on
 * decoding state: known extended instruction sets, the current insertion block and the caller's
 * deferral flag. Opcodes without a case go to dispatchToAutogenDeserialization.
 */
#include <optional>

#include "Deserializer/State.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// Matched as a whole string, so a set name ending in another version number is not taken for this
// one.
constexpr zarn::StringRef kGraphDebugInfoSet = "NonSemantic.Graph.DebugInfo.1";
// Set <id> position and least operand count of an OpExtInst that can name the set.
constexpr size_t kExtInstSetWord = 2;
// Counted without the leading opcode word: result type, result <id>, set <id> and instruction
// number, at positions 0 to 3.
constexpr size_t kExtInstMinWords = 4;

// The continuation instruction that is joined to a base instruction too long for one word count.
std::optional<Opcode> continuationOf(Opcode base) {
  // An empty result also tells processInstruction that no merging is needed, so adding a base
  // opcode here is enough to send it through the merging path.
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

// On success the opcode and operands are written through the references. expectedOpcode is not
// checked against what was read; it only words the error at the end of the stream, which says
// "expected more instruction" when none is given.
zarn::LogicalResult Deserializer::sliceInstruction(Opcode &opcode,
                                                   zarn::ArrayRef<uint32_t> &operands,
                                                   const std::optional<Opcode> &expectedOpcode) {
  InstructionStream &stream = state->stream;
  if (stream.next(opcode, operands)) return zarn::success();
  // The gap explains why next() just failed, so it is asked for only after that failure.
  switch (stream.gap()) {
    case InstructionStream::Gap::End:
      return emitError(unknownLoc, "expected ")
             << (expectedOpcode ? stringifyOpcode(*expectedOpcode) : zarn::StringRef("more"))
             << " instruction";
    case InstructionStream::Gap::ZeroWordCount:
      return emitError(unknownLoc, "word count cannot be zero");
    default:
      return emitError(unknownLoc, "insufficient words for the last instruction");
  }
}

// May change operands, so a caller must go on with the updated view. The buffer comes from the
// caller because joined words have to outlive this call.
void Deserializer::mergeLongCompositeContinuations(Opcode opcode,
                                                   zarn::ArrayRef<uint32_t> &operands,
                                                   zarn::SmallVectorImpl<uint32_t> &buffer) {
  std::optional<Opcode> continuation = continuationOf(opcode);
  if (!continuation) return;
  // Only an instruction just cut from the stream has its continuations at the cursor; one that
  // a specialization constant encloses must not swallow whatever happens to follow.
  if (!state->stream.cutLast(operands)) return;
  state->stream.joinContinuations(*continuation, operands, buffer);
}

// The length test comes first because position 2 is read next. Three operands give false, as does
// a set <id> that was never registered, and routeInstruction then uses processExtInst.
bool Deserializer::State::isGraphDebugInfo(zarn::ArrayRef<uint32_t> operands) const {
  if (operands.size() < kExtInstMinWords) return false;
  auto set = d.extendedInstSets.find(operands[kExtInstSetWord]);
  return set != d.extendedInstSets.end() && set->second == kGraphDebugInfoSet;
}

// Either the insertion block or its parent operation may be null, and both count as not being at
// module level.
bool Deserializer::State::isAtModuleLevel() const {
  Block *block = d.opBuilder.getInsertionBlock();
  return block && block->getParentOp() && zarn::isa<ModuleOp>(block->getParentOp());
}

// The buffer lives in this frame until routing returns, since operands may then refer to it. None
// of the opcodes that can be joined is among those routeInstruction defers, so no deferred entry
// is made from this buffer.
zarn::LogicalResult Deserializer::State::routeMergedInstruction(Opcode opcode,
                                                                zarn::ArrayRef<uint32_t> operands,
                                                                bool deferInstructions) {
  zarn::SmallVector<uint32_t, 0> buffer;
  d.mergeLongCompositeContinuations(opcode, operands, buffer);
  return routeInstruction(opcode, operands, deferInstructions);
}

// Ordinary instructions skip the buffer altogether; the merging path is marked unlikely to keep
// this one short.
zarn::LogicalResult Deserializer::processInstruction(Opcode opcode,
                                                     zarn::ArrayRef<uint32_t> operands,
                                                     bool deferInstructions) {
  if (continuationOf(opcode)) [[unlikely]]
    return state->routeMergedInstruction(opcode, operands, deferInstructions);
  return state->routeInstruction(opcode, operands, deferInstructions);
}

zarn::LogicalResult Deserializer::State::routeInstruction(Opcode opcode,
                                                          zarn::ArrayRef<uint32_t> operands,
                                                          bool deferInstructions) {
  switch (opcode) {
    case Opcode::OpUndef:
      return d.processUndef(operands);
    case Opcode::OpSourceContinued:
    case Opcode::OpSource:
    case Opcode::OpSourceExtension:
    case Opcode::OpModuleProcessed:
      // Accepted without creating anything, so these source and tool records leave no trace in the
      // result.
      return zarn::success();
    case Opcode::OpName:
      return d.processName(operands);
    case Opcode::OpMemberName:
      return d.processMemberName(operands);
    case Opcode::OpString:
      return d.processDebugString(operands);
    case Opcode::OpLine:
      return d.processDebugLine(operands);
    case Opcode::OpExtension:
      return d.processExtension(operands);
    case Opcode::OpExtInstImport:
      return d.processExtInstImport(operands);
    case Opcode::OpExtInst:
      // The set's import must have been handled before this point, or the lookup finds nothing and
      // the instruction is treated as an ordinary extended one.
      if (isGraphDebugInfo(operands)) return d.processDebugInfoExtInst(operands, deferInstructions);
      return d.processExtInst(operands);
    case Opcode::OpMemoryModel:
      return d.processMemoryModel(operands);
    case Opcode::OpEntryPoint:
    case Opcode::OpExecutionMode:
    case Opcode::OpExecutionModeId:
      // Entry points and execution modes name functions that a module defines later, so they can
      // be set aside. Whoever replays the list must pass false, or each entry would be appended
      // again instead of decoded.
      if (deferInstructions) {
        d.deferredInstructions.emplace_back(opcode, operands);
        return zarn::success();
      }
      return d.dispatchToAutogenDeserialization(opcode, operands);
    case Opcode::OpCapability:
      return d.processCapability(operands);
// Each row of the table becomes a case label, all sharing the processType call below, which gets
// the opcode to tell them apart. An opcode listed there cannot also have its own case in this
// switch, as duplicate labels do not compile.
#define TYPE(name, handler) case Opcode::name:
#include "Deserializer/TypeOpcodes.def"
      return d.processType(opcode, operands);
    case Opcode::OpTypeForwardPointer:
      return d.processTypeForwardPointer(operands);
    case Opcode::OpConstantTrue:
      return d.processConstantBool(true, operands, /*isSpec=*/false);
    case Opcode::OpConstantFalse:
      return d.processConstantBool(false, operands, /*isSpec=*/false);
    case Opcode::OpConstant:
      return d.processConstant(operands, /*isSpec=*/false);
    case Opcode::OpConstantComposite:
      return d.processConstantComposite(operands);
    case Opcode::OpConstantNull:
      return d.processConstantNull(operands);
    case Opcode::OpSpecConstantTrue:
      return d.processConstantBool(true, operands, /*isSpec=*/true);
    case Opcode::OpSpecConstantFalse:
      return d.processConstantBool(false, operands, /*isSpec=*/true);
    case Opcode::OpSpecConstant:
      return d.processConstant(operands, /*isSpec=*/true);
    case Opcode::OpSpecConstantComposite:
      return d.processSpecConstantComposite(operands);
    case Opcode::OpSpecConstantOp:
      return d.processSpecConstantOperation(operands);
    case Opcode::OpFunction:
      return d.processFunction(operands);
    case Opcode::OpVariable:
      // The same opcode declares module-wide and function-local variables, and the current
      // insertion point decides which is meant.
      if (isAtModuleLevel()) return d.processGlobalVariable(operands);
      return d.dispatchToAutogenDeserialization(opcode, operands);
    case Opcode::OpDecorate:
    case Opcode::OpDecorateId:
      return d.processDecoration(operands);
    case Opcode::OpMemberDecorate:
      return d.processMemberDecoration(operands);
    case Opcode::OpPhi:
      return d.processPhi(operands);
    case Opcode::OpLoopMerge:
      return d.processLoopMerge(operands);
    case Opcode::OpSelectionMerge:
      return d.processSelectionMerge(operands);
    case Opcode::OpLabel:
      return d.processLabel(operands);
    case Opcode::OpBranch:
      return d.processBranch(operands);
    case Opcode::OpBranchConditional:
      return d.processBranchConditional(operands);
    case Opcode::OpSwitch:
      return d.processSwitch(operands);
    case Opcode::OpNoLine:
      d.clearDebugLine();
      return zarn::success();
    case Opcode::OpGraphConstantARM:
      return d.processGraphConstantARM(operands);
    case Opcode::OpGraphEntryPointARM:
      // Deferred on the same flag as OpEntryPoint, but decoded by its own handler rather than the
      // generated dispatcher.
      if (deferInstructions) {
        d.deferredInstructions.emplace_back(opcode, operands);
        return zarn::success();
      }
      return d.processGraphEntryPointARM(operands);
    case Opcode::OpGraphARM:
      return d.processGraphARM(operands);
    case Opcode::OpGraphSetOutputARM:
      return d.processOpGraphSetOutputARM(operands);
    case Opcode::OpGraphEndARM:
      return d.processGraphEndARM(operands);
    case Opcode::OpConstantCompositeReplicateEXT:
      return d.processConstantCompositeReplicateEXT(operands);
    case Opcode::OpSpecConstantCompositeReplicateEXT:
      return d.processSpecConstantCompositeReplicateEXT(operands);
    default:
      // Opcodes with neither a case above nor a row in the type table end here, including a
      // continuation instruction that was not joined to its base.
      return d.dispatchToAutogenDeserialization(opcode, operands);
  }
}

}  // namespace vesk::spirv

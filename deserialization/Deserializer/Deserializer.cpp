#include "vesk/spirv/Deserializer.h"

#include <algorithm>
#include <memory>

#include "Deserializer/Limits.h"
#include "Deserializer/State.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"

namespace vesk::spirv {

namespace {
constexpr uint32_t kMagicNumber = 0x07230203;
constexpr uint32_t kHeaderWords = 5;
// The header word that bounds the module's ids.
constexpr size_t kIdBoundWord = 3;
constexpr uint32_t kSupportedMajorVersion = 1;
constexpr uint32_t kMaxMinorVersion = 6;
// An instruction that defines a result takes at least two words, so a module has fewer result
// ids than half its words: ids numbered from 1, as compilers number them, all stay below that.
constexpr size_t kWordsPerResult = 2;

uint32_t denseIdBound(size_t words) {
  return static_cast<uint32_t>(std::min<size_t>(words / kWordsPerResult, UINT32_MAX));
}
}  // namespace

Deserializer::Deserializer(zarn::ArrayRef<uint32_t> binary, VeskContext *context,
                           const DeserializationOptions &options)
    : binary(binary),
      context(context),
      unknownLoc(UnknownLoc::get(context)),
      memory(context),
      module([this] {
        ModuleMemory::Use use(memory);
        return createModuleOp();
      }()),
      opBuilder(module->getOperation()->getRegion(0)),
      options(options),
      state(std::make_unique<State>(*this)) {
  // Id tables index their dense part by the id. The word count bounds it, whatever the header
  // claims; the header's bound only stops growth short of slots that no id would take.
  uint32_t bound = denseIdBound(binary.size());
  uint32_t expected = binary.size() > kIdBoundWord ? binary[kIdBoundWord] : UINT32_MAX;
  valueMap.setDenseBound(bound, expected);
  typeMap.setDenseBound(bound, expected);
  blockMap.setDenseBound(bound, expected);
  state->blockNumbers.setDenseBound(bound, expected);
  state->caseLiterals.setDenseBound(bound, expected);
  constantMap.setDenseBound(bound, expected);
  globalVariableMap.setDenseBound(bound, expected);
  nameMap.setDenseBound(bound, expected);
  decorations.setDenseBound(bound, expected);
  state->idKinds.setDenseBound(bound, expected);
  state->constantUses.setDenseBound(bound, expected);
  state->symbolUseForms.setDenseBound(bound, expected);
  state->initMaterializedNames();
}

Deserializer::~Deserializer() = default;

OwningOpRef<ModuleOp> Deserializer::createModuleOp() {
  OpBuilder builder(context);
  OperationState state(unknownLoc, ModuleOp::getOperationName());
  ModuleOp::build(builder, state);
  return OwningOpRef<ModuleOp>(ModuleOp(Operation::create(state)));
}

OwningOpRef<ModuleOp> Deserializer::collect() { return std::move(module); }

zarn::LogicalResult Deserializer::processHeader() {
  if (binary.size() < kHeaderWords)
    return emitError(unknownLoc, "SPIR-V binary module must have a 5-word header");
  if (binary.size() > limits::kMaxModuleWords)
    return emitError(unknownLoc, "SPIR-V binary module is too large: ") << binary.size();
  if (binary[0] != kMagicNumber) return emitError(unknownLoc, "incorrect magic number");
  uint32_t major = (binary[1] >> 16) & 0xFF;
  uint32_t minor = (binary[1] >> 8) & 0xFF;
  if (major != kSupportedMajorVersion)
    return emitError(unknownLoc, "unsupported SPIR-V major version: ") << major;
  if (minor > kMaxMinorVersion)
    return emitError(unknownLoc, "unsupported SPIR-V minor version: ") << minor;
  version = static_cast<Version>(minor);
  state->stream.seek(kHeaderWords);
  return zarn::success();
}

zarn::LogicalResult Deserializer::deserialize() {
  ModuleMemory::Use use(memory);
  if (zarn::failed(processHeader())) return zarn::failure();

  Opcode opcode;
  zarn::ArrayRef<uint32_t> operands;
  while (!state->stream.atEnd()) {
    if ((!state->stream.next(opcode, operands) &&
         zarn::failed(sliceInstruction(opcode, operands))) ||
        zarn::failed(processInstruction(opcode, operands)))
      return zarn::failure();
  }

  if (zarn::failed(state->diagnoseIncompleteStructTypes())) return zarn::failure();

  // Entry points and the like were only queued: they name functions that may come later.
  size_t queued = deferredInstructions.size();
  for (size_t i = 0; i < queued; ++i) {
    auto [deferredOpcode, deferredOperands] = deferredInstructions[i];
    if (zarn::failed(processInstruction(deferredOpcode, deferredOperands,
                                        /*deferInstructions=*/false)))
      return zarn::failure();
  }
  state->settleFunctionReferences();

  if (zarn::failed(resolveDeferredIdDecorations())) return zarn::failure();
  attachVCETriple();
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::refuseDerived(zarn::StringRef instruction) {
  (void)refuseRunBound(emitError(d.unknownLoc, instruction), derived, "derive",
                       "operations and values");
  // The run is over: what the instructions on the way out would add says nothing new.
  if (!mutedDiagnostics.context) {
    mutedDiagnostics.handler = d.context->getDiagnosticHandler();
    mutedDiagnostics.context = d.context;
    d.context->setDiagnosticHandler([](const Diagnostic &) {});
  }
  return zarn::failure();
}

}  // namespace vesk::spirv

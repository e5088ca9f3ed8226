/*
 * Decodes the instructions that describe the module as a whole: its capabilities, extensions,
 * imported instruction sets and memory model. The memory model goes straight onto the module
 * operation as attributes, while capabilities and extensions gather in sets until attachVCETriple
 * writes them out together with the version. Imported set names are kept by result <id>.
 */
#include "Deserializer/Strings.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

zarn::LogicalResult Deserializer::processCapability(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 1) return emitError(unknownLoc, "OpCapability must have one parameter");
  std::optional<Capability> capability = symbolizeCapability(operands[0]);
  if (!capability) return emitError(unknownLoc, "unknown capability: ") << operands[0];
  capabilities.insert(*capability);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processExtension(zarn::ArrayRef<uint32_t> operands) {
  if (operands.empty())
    return emitError(unknownLoc, "OpExtension must have a literal string for the extension name");
  std::optional<LiteralString> name = readLiteralString(operands, 0);
  if (!name) return emitError(unknownLoc, "unterminated string in OpExtension instruction");
  // The name must fill the instruction exactly: 8 characters and the NUL take 3 words, so a fourth
  // operand is refused.
  if (name->wordCount != operands.size())
    return emitError(unknownLoc, "unexpected trailing words in OpExtension instruction");
  std::optional<Extension> extension = symbolizeExtension(name->text);
  if (!extension) return emitError(unknownLoc, "unknown extension: ") << name->text;
  extensions.insert(*extension);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processExtInstImport(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < 2)
    return emitError(unknownLoc,
                     "OpExtInstImport must have a result <id> and a literal string for the "
                     "extended instruction set name");
  std::optional<LiteralString> name = readLiteralString(operands, 1);
  if (!name) return emitError(unknownLoc, "unterminated string in OpExtInstImport instruction");
  extendedInstSets[operands[0]] = name->text;
  // The result <id> takes the first word, so the name's own count falls one short of the total.
  if (1 + name->wordCount != operands.size())
    return emitError(unknownLoc, "unexpected trailing words in OpExtInstImport");
  return zarn::success();
}

zarn::LogicalResult Deserializer::processMemoryModel(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 2) return emitError(unknownLoc, "OpMemoryModel must have two operands");
  // Both models are attributes of the module operation, so a second OpMemoryModel would replace
  // the values of the first.
  Operation *op = module->getOperation();
  op->setAttr("addressing_model",
              AddressingModelAttr::get(context, static_cast<AddressingModel>(operands[0])));
  op->setAttr("memory_model", MemoryModelAttr::get(context, static_cast<MemoryModel>(operands[1])));
  return zarn::success();
}

void Deserializer::attachVCETriple() {
  // Must run after the last OpCapability and OpExtension: the attribute is built from the sets as
  // they are now, and later insertions would not reach it.
  module->getOperation()->setAttr(
      "vce_triple",
      VerCapExtAttr::get(version, capabilities.getArrayRef(), extensions.getArrayRef(), context));
}

}  // namespace vesk::spirv

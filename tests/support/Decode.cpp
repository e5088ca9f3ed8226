/*
 * Decodes the words in a context local to the call and returns only strings and a flag, so the
 * result outlives the context. The diagnostic handler writes straight into the result and is
 * installed before decoding starts, so messages from a failed run are kept.
 */
#include "support/Decode.h"

#include <sstream>

#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::test {

Decoded decode(std::span<const uint32_t> words, bool structurize) {
  Decoded result;
  VeskContext context;
  spirv::registerSPIRVDialect(context);
  context.setDiagnosticHandler(
      [&](const Diagnostic &diagnostic) { result.diagnostics.push_back(diagnostic.str()); });
  spirv::DeserializationOptions options;
  options.structurizeControlFlowEnabled = structurize;
  spirv::Deserializer deserializer(zarn::ArrayRef<uint32_t>(words.data(), words.size()), &context,
                                   options);
  // Leaves the text empty, which decoded() reports as failure.
  if (failed(deserializer.deserialize())) return result;
  result.ownMemory = deserializer.getModuleMemory().freesWhole();
  if (auto module = deserializer.collect()) {
    std::ostringstream printed;
    printOperation(printed, module->getOperation());
    result.ir = printed.str();
  }
  return result;
}

}  // namespace vesk::test

#include "support/Decode.h"

#include <sstream>

#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

namespace vesk::test {

Decoded decode(std::span<const uint32_t> words, bool structurize) {
  Decoded result;
  VeskContext context;
  spirv::registerSPIRVDialect(context);
  context.setDiagnosticHandler(
      [&](const Diagnostic &diagnostic) { result.diagnostics.push_back(diagnostic.str()); });
  spirv::DeserializationOptions options;
  options.structurizeControlFlowEnabled = structurize;
  auto module =
      spirv::deserialize(zarn::ArrayRef<uint32_t>(words.data(), words.size()), &context, options);
  if (module) {
    std::ostringstream printed;
    printOperation(printed, module->getOperation());
    result.ir = printed.str();
  }
  return result;
}

}  // namespace vesk::test

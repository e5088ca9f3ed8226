// The example of the README's "Calling it", as another project writes it: decodes the module
// named on the command line and prints it. Built against the installed library by the test
// install.consumer, through the CMake package and through pkg-config.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: print-module FILE.spv\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file || bytes.size() % sizeof(uint32_t) != 0) {
    std::cerr << argv[1] << ": cannot read the file as words\n";
    return 2;
  }
  std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
  std::memcpy(words.data(), bytes.data(), bytes.size());

  vesk::VeskContext context;
  vesk::spirv::registerSPIRVDialect(context);
  context.setDiagnosticHandler([](const vesk::Diagnostic &diagnostic) {
    std::cerr << "error: " << diagnostic.str() << '\n';
  });

  vesk::spirv::DeserializationOptions options;
  options.structurizeControlFlowEnabled = true;
  vesk::OwningOpRef<vesk::spirv::ModuleOp> module =
      vesk::spirv::deserialize(words, &context, options);
  if (!module) return 1;  // refused: the handler has the reason
  vesk::printOperation(std::cout, module->getOperation());
  return 0;
}

// Fuzzing harness over vesk::spirv::deserialize.
//
// Built with afl-clang-fast++, it runs in persistent mode on inputs from the fuzzer's shared
// memory. Built with any other compiler, it decodes each file named on its command line, so that
// a saved crash replays under a debugger: fuzz_deserialize CRASH-FILE... (The fuzzing build
// replays one input from standard input: fuzz_deserialize < CRASH-FILE.)

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <streambuf>
#include <vector>

#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

namespace {

// The decoder never reads the header's generator word, so its low bits choose how an input runs
// and the fuzzer reaches every mode by mutating them.
constexpr size_t kGeneratorWordIndex = 2;
constexpr uint32_t kPlainModeBit = 1;  // decode without structurizing
constexpr uint32_t kPrintModeBit = 2;  // print the decoded module

// Throws away what is printed: the printer runs in full while memory stays flat.
class DiscardingBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char *, std::streamsize count) override { return count; }
};

// Decodes the bytes as little-endian words (a last partial word is dropped, as no reader of
// words can take it); returns whether a module came out.
bool decodeBytes(const uint8_t *data, size_t size) {
  std::vector<uint32_t> words(size / sizeof(uint32_t));
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * sizeof(uint32_t));
  uint32_t mode = words.size() > kGeneratorWordIndex ? words[kGeneratorWordIndex] : 0;

  vesk::VeskContext context;
  vesk::spirv::registerSPIRVDialect(context);
  // The message is built, as a caller would see it, and dropped.
  context.setDiagnosticHandler(
      [](const vesk::Diagnostic &diagnostic) { static_cast<void>(diagnostic.str()); });

  vesk::spirv::DeserializationOptions options;
  options.structurizeControlFlowEnabled = (mode & kPlainModeBit) == 0;
  auto module = vesk::spirv::deserialize(words, &context, options);
  if (module && (mode & kPrintModeBit) != 0) {
    DiscardingBuffer buffer;
    std::ostream discard(&buffer);
    vesk::printOperation(discard, module->getOperation());
  }
  return static_cast<bool>(module);
}

}  // namespace

#ifdef __AFL_FUZZ_TESTCASE_LEN

__AFL_FUZZ_INIT();

int main() {
  // Inputs per process before the fuzzer starts a fresh one, bounding what a slow leak can do.
  constexpr unsigned kInputsPerProcess = 10000;
  __AFL_INIT();
  const uint8_t *data = __AFL_FUZZ_TESTCASE_BUF;
  while (__AFL_LOOP(kInputsPerProcess)) {
    decodeBytes(data, static_cast<size_t>(__AFL_FUZZ_TESTCASE_LEN));
  }
  return 0;
}

#else

int main(int argc, char **argv) {
  if (argc < 2) {
    std::cerr << "usage: fuzz_deserialize FILE...\n";
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::cerr << argv[i] << ": cannot open the file\n";
      return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    bool decoded = decodeBytes(bytes.data(), bytes.size());
    std::cerr << argv[i] << ": " << (decoded ? "decoded" : "refused") << '\n';
  }
  return 0;
}

#endif

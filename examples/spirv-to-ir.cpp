// spirv-to-ir: decodes one SPIR-V binary module and prints it as IR.
//
//   spirv-to-ir [--no-structurize] [--quiet] FILE.spv
//
// Exit status: 0 decoded, 1 refused by the decoder, 2 wrong usage or a file that cannot be read
// as 32-bit words. Diagnostics go to stderr as "FILE: error: MESSAGE".

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

namespace {

constexpr int kExitDecoded = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage = "usage: spirv-to-ir [--no-structurize] [--quiet] FILE.spv\n";

struct Arguments {
  std::string path;
  bool structurize = true;
  bool quiet = false;
};

std::optional<Arguments> parseArguments(int argc, char **argv) {
  Arguments arguments;
  bool havePath = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--no-structurize") {
      arguments.structurize = false;
    } else if (argument == "--quiet") {
      arguments.quiet = true;
    } else if (argument.starts_with("-")) {
      return std::nullopt;
    } else if (havePath) {
      return std::nullopt;
    } else {
      arguments.path = argument;
      havePath = true;
    }
  }
  if (!havePath) return std::nullopt;
  return arguments;
}

void reportError(const std::string &path, std::string_view message) {
  std::cerr << path << ": error: " << message << '\n';
}

bool reportBadSize(const std::string &path, uintmax_t size) {
  if (size % sizeof(uint32_t) == 0) return false;
  reportError(path, "size of " + std::to_string(size) + " bytes is not a whole number of words");
  return true;
}

// Reads the whole file as words in the host's byte order; the decoder checks the magic number,
// so a module written in the other byte order is refused there, not here.
std::optional<std::vector<uint32_t>> readWords(const std::string &path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    reportError(path, "is a directory");
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    reportError(path, "cannot open the file");
    return std::nullopt;
  }
  // Read straight into the word buffer, sized up front for a regular file so that a large module
  // is read once; a pipe has no size and grows by chunks.
  std::vector<uint32_t> words;
  if (std::filesystem::is_regular_file(path, error)) {
    words.reserve(std::filesystem::file_size(path, error) / sizeof(uint32_t) + 1);
  }
  constexpr size_t kChunkWords = size_t{1} << 14;
  size_t bytesRead = 0;
  while (file) {
    words.resize(std::max(words.capacity(), bytesRead / sizeof(uint32_t) + kChunkWords));
    char *buffer = reinterpret_cast<char *>(words.data());
    size_t room = words.size() * sizeof(uint32_t) - bytesRead;
    file.read(buffer + bytesRead, static_cast<std::streamsize>(room));
    bytesRead += static_cast<size_t>(file.gcount());
  }
  if (file.bad()) {
    reportError(path, "cannot read the file");
    return std::nullopt;
  }
  if (reportBadSize(path, bytesRead)) return std::nullopt;
  words.resize(bytesRead / sizeof(uint32_t));
  return words;
}

std::string_view severityName(vesk::DiagnosticSeverity severity) {
  switch (severity) {
    case vesk::DiagnosticSeverity::Error:
      return "error";
    case vesk::DiagnosticSeverity::Warning:
      return "warning";
    case vesk::DiagnosticSeverity::Note:
      return "note";
    case vesk::DiagnosticSeverity::Remark:
      return "remark";
  }
  return "error";
}

int decode(const Arguments &arguments, const std::vector<uint32_t> &words) {
  vesk::VeskContext context;
  vesk::spirv::registerSPIRVDialect(context);
  context.setDiagnosticHandler([&](const vesk::Diagnostic &diagnostic) {
    std::cerr << arguments.path << ": " << severityName(diagnostic.getSeverity()) << ": "
              << diagnostic.str() << '\n';
  });

  vesk::spirv::DeserializationOptions options;
  options.structurizeControlFlowEnabled = arguments.structurize;
  auto module = vesk::spirv::deserialize(words, &context, options);
  if (!module) return kExitRefused;
  if (!arguments.quiet) {
    vesk::printOperation(std::cout, module->getOperation());
    std::cout.flush();
  }
  return kExitDecoded;
}

}  // namespace

int main(int argc, char **argv) {
  std::ios::sync_with_stdio(false);
  std::optional<Arguments> arguments = parseArguments(argc, argv);
  if (!arguments) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  std::optional<std::vector<uint32_t>> words = readWords(arguments->path);
  if (!words) return kExitUsage;
  return decode(*arguments, *words);
}

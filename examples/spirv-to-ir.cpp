// spirv-to-ir: decodes one SPIR-V binary module and prints it as IR.
//
//   spirv-to-ir [--no-structurize] [--quiet] [-o OUT] FILE.spv
//
// FILE "-" reads standard input; -o writes the IR to OUT instead of standard output. --help prints
// the usage, --version the version. Exit status: 0 decoded, 1 refused by the decoder, 2 wrong
// usage, a file that cannot be read as 32-bit words, an output that cannot be written, or too
// little memory. Diagnostics go to stderr as "FILE: error: MESSAGE".

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

#ifndef VESK_SPIRV_TO_IR_VERSION
#error "the build passes VESK_SPIRV_TO_IR_VERSION, the project's version"
#endif

namespace {

constexpr int kExitDecoded = 0;
constexpr int kExitRefused = 1;
constexpr int kExitFailed = 2;

constexpr std::string_view kUsage =
    "usage: spirv-to-ir [--no-structurize] [--quiet] [-o OUT] FILE.spv\n"
    "       spirv-to-ir --help | --version\n"
    "Decodes a SPIR-V binary module (FILE - reads standard input) and prints it as IR.\n"
    "  --no-structurize  keep the branches as they are, without structured regions\n"
    "  --quiet           decode, but print nothing\n"
    "  -o OUT            write the IR to OUT instead of standard output\n"
    "Exit status: 0 decoded, 1 refused, 2 wrong usage, unreadable input or unwritable output.\n";

// The decoder takes at most 2^32 - 1 words, since its offsets into the module are 32-bit. The
// program reads no more than that, the same bound: a lower one would turn away modules the decoder
// accepts. Reading stops one byte past it, so a stream without end is refused there.
constexpr uint64_t kMaxModuleWords = UINT32_MAX;
constexpr uint64_t kMaxModuleBytes = kMaxModuleWords * sizeof(uint32_t);

// Large reads keep the system calls few; a pipe hands over what it holds in any case.
constexpr uint64_t kChunkBytes = uint64_t{1} << 20;

// Every module starts with its five header words, the first of them the magic number, which the
// decoder requires in the host's byte order.
constexpr uint64_t kHeaderBytes = 5 * sizeof(uint32_t);
constexpr uint32_t kMagicNumber = 0x07230203;

// A real module prints in under ten times its size, but a long type or name that every line
// repeats prints far more: a few kilobytes can ask for gigabytes, enough to fill a disk. Printing
// stops past so many bytes for each byte of input, and an allowance for small modules.
constexpr uint64_t kPrintedBytesPerInputByte = 1024;
constexpr uint64_t kPrintedBytesAllowance = uint64_t{64} << 20;

constexpr std::string_view kStandardInputName = "<stdin>";
constexpr std::string_view kStandardOutputName = "<stdout>";

enum class Action { Decode, Help, Version };

struct Arguments {
  Action action = Action::Decode;
  std::string input;  // "-" is standard input
  std::optional<std::string> output;
  bool structurize = true;
  bool quiet = false;
};

std::optional<Arguments> parseArguments(int argc, char **argv) {
  Arguments arguments;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "--version") {
      arguments.action = argument == "--help" ? Action::Help : Action::Version;
      return arguments;
    }
    if (argument == "--no-structurize") {
      arguments.structurize = false;
    } else if (argument == "--quiet") {
      arguments.quiet = true;
    } else if (argument == "-o") {
      if (i + 1 == argc || arguments.output) return std::nullopt;
      arguments.output = argv[++i];
    } else if ((argument.starts_with("-") && argument != "-") || haveInput) {
      return std::nullopt;
    } else {
      arguments.input = argument;
      haveInput = true;
    }
  }
  if (!haveInput) return std::nullopt;
  return arguments;
}

std::string_view displayName(const std::string &path) {
  return path == "-" ? kStandardInputName : std::string_view(path);
}

void reportError(std::string_view name, std::string_view message) {
  std::cerr << name << ": error: " << message << '\n';
}

void reportTooLarge(std::string_view name) {
  reportError(name, "is larger than the " + std::to_string(kMaxModuleBytes) + " bytes (" +
                        std::to_string(kMaxModuleWords) + " words) a module can have");
}

// Opens FILE, or gives standard input for "-"; reports why not and gives null otherwise.
std::istream *openInput(const std::string &path, std::ifstream &file) {
  if (path == "-") return &std::cin;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    reportError(path, "is a directory");
    return nullptr;
  }
  file.open(path, std::ios::binary);
  if (!file) {
    reportError(path, "cannot open the file");
    return nullptr;
  }
  return &file;
}

// A regular file states its size, so that one too large is refused unread and one that fits is
// read at once; a stream has no size.
std::optional<uint64_t> statedSize(const std::string &path) {
  std::error_code error;
  if (path == "-" || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
  uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// Reads the stream into `words`, whose first `size` bytes are filled, until it ends or `words`
// holds `limit` bytes; gives the bytes `words` then holds.
uint64_t appendBytes(std::istream &stream, std::vector<uint32_t> &words, uint64_t size,
                     uint64_t limit) {
  while (stream && size < limit) {
    uint64_t wantWords =
        (std::min(limit, size + kChunkBytes) + sizeof(uint32_t) - 1) / sizeof(uint32_t);
    if (words.size() < wantWords) words.resize(std::max<uint64_t>(words.capacity(), wantWords));
    uint64_t room = std::min<uint64_t>(words.size() * sizeof(uint32_t), limit) - size;
    stream.read(reinterpret_cast<char *>(words.data()) + size, static_cast<std::streamsize>(room));
    size += static_cast<uint64_t>(stream.gcount());
  }
  return size;
}

// Reads and drops bytes until the stream ends or `size`, the bytes read so far, reaches `limit`;
// gives the new count.
uint64_t skipBytes(std::istream &stream, uint64_t size, uint64_t limit) {
  std::vector<char> scratch(kChunkBytes);
  while (stream && size < limit) {
    stream.read(scratch.data(), static_cast<std::streamsize>(std::min(kChunkBytes, limit - size)));
    size += static_cast<uint64_t>(stream.gcount());
  }
  return size;
}

struct Input {
  std::vector<uint32_t> words;  // what the decoder is given
  uint64_t bytes = 0;           // what the stream had, up to one byte past the bound
};

// Reads the stream as words in the host's byte order, stopping one byte past the bound, which is
// enough to tell that it is too large.
Input readBounded(std::istream &stream, std::optional<uint64_t> statedSize) {
  constexpr uint64_t kReadLimit = kMaxModuleBytes + 1;
  Input input;
  input.bytes = appendBytes(stream, input.words, 0, kHeaderBytes);
  if (input.bytes != kHeaderBytes || input.words[0] != kMagicNumber) {
    // The decoder refuses such input on its header alone, whatever follows, so only the header
    // is kept and the rest is read for its size: /dev/zero costs a read, not memory.
    input.words.resize(input.bytes / sizeof(uint32_t));
    input.bytes = skipBytes(stream, input.bytes, kReadLimit);
    return input;
  }
  if (statedSize) input.words.reserve(*statedSize / sizeof(uint32_t) + 1);
  input.bytes = appendBytes(stream, input.words, input.bytes, kReadLimit);
  input.words.resize(input.bytes / sizeof(uint32_t));
  return input;
}

// The decoder checks the magic number, so a module written in the other byte order is refused
// there, not here.
std::optional<std::vector<uint32_t>> readWords(const std::string &path) {
  std::string_view name = displayName(path);
  std::optional<uint64_t> size = statedSize(path);
  if (size && *size > kMaxModuleBytes) {
    reportTooLarge(name);
    return std::nullopt;
  }
  std::ifstream file;
  std::istream *stream = openInput(path, file);
  if (!stream) return std::nullopt;

  Input input = readBounded(*stream, size);
  if (stream->bad()) {
    reportError(name, "cannot read the file");
    return std::nullopt;
  }
  if (input.bytes > kMaxModuleBytes) {
    reportTooLarge(name);
    return std::nullopt;
  }
  if (input.bytes % sizeof(uint32_t) != 0) {
    reportError(name,
                "size of " + std::to_string(input.bytes) + " bytes is not a whole number of words");
    return std::nullopt;
  }
  return std::move(input.words);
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

// Passes what is written on to `target` up to `bound` bytes, then fails, and so does the stream
// that writes through it: the printer stops there.
class BoundedOutput : public std::streambuf {
 public:
  BoundedOutput(std::streambuf *target, uint64_t bound) : target(target), left(bound) {}
  bool exceeded() const { return over; }

 protected:
  std::streamsize xsputn(const char *text, std::streamsize count) override {
    auto fits = static_cast<std::streamsize>(std::min<uint64_t>(left, count));
    over = over || fits < count;
    std::streamsize written = target->sputn(text, fits);
    left -= static_cast<uint64_t>(written);
    return written;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override { return target->pubsync(); }

 private:
  std::streambuf *target;
  uint64_t left;
  bool over = false;
};

// Prints the module to OUT, or to standard output without -o or with "-o -".
int printModule(const Arguments &arguments, vesk::Operation *module, uint64_t inputBytes) {
  std::ofstream file;
  bool toFile = arguments.output && *arguments.output != "-";
  std::string_view name = toFile ? std::string_view(*arguments.output) : kStandardOutputName;
  if (toFile) file.open(*arguments.output);
  std::ostream &out = toFile ? file : std::cout;
  uint64_t bound = kPrintedBytesAllowance + kPrintedBytesPerInputByte * inputBytes;
  BoundedOutput bounded(out.rdbuf(), bound);
  std::ostream printed(&bounded);
  if (out) {
    vesk::printOperation(printed, module);
    printed.flush();
  }
  if (bounded.exceeded()) {
    reportError(name,
                "the module prints more than " + std::to_string(bound) + " bytes (" +
                    std::to_string(kPrintedBytesPerInputByte) + " for each byte of input and " +
                    std::to_string(kPrintedBytesAllowance >> 20) + " MiB): printing stops there");
    return kExitFailed;
  }
  if (!out || !printed) {
    reportError(name, "cannot write the output");
    return kExitFailed;
  }
  return kExitDecoded;
}

int decode(const Arguments &arguments, const std::vector<uint32_t> &words) {
  vesk::VeskContext context;
  vesk::spirv::registerSPIRVDialect(context);
  std::string_view name = displayName(arguments.input);
  context.setDiagnosticHandler([&](const vesk::Diagnostic &diagnostic) {
    std::cerr << name << ": " << severityName(diagnostic.getSeverity()) << ": " << diagnostic.str()
              << '\n';
  });

  vesk::spirv::DeserializationOptions options;
  options.structurizeControlFlowEnabled = arguments.structurize;
  auto module = vesk::spirv::deserialize(words, &context, options);
  if (!module) return kExitRefused;
  if (arguments.quiet) return kExitDecoded;
  return printModule(arguments, module->getOperation(), words.size() * sizeof(uint32_t));
}

int run(const Arguments &arguments) {
  switch (arguments.action) {
    case Action::Help:
      std::cout << kUsage;
      return kExitDecoded;
    case Action::Version:
      std::cout << "spirv-to-ir " VESK_SPIRV_TO_IR_VERSION "\n";
      return kExitDecoded;
    case Action::Decode:
      break;
  }
  std::optional<std::vector<uint32_t>> words = readWords(arguments.input);
  if (!words) return kExitFailed;
  return decode(arguments, *words);
}

// The name errors are reported under: the input's, once the arguments are read.
std::string_view errorName(const std::optional<Arguments> &arguments) {
  return arguments ? displayName(arguments->input) : "spirv-to-ir";
}

}  // namespace

int main(int argc, char **argv) {
  std::ios::sync_with_stdio(false);
  // No exception leaves main: a module that needs more memory than there is gets an error and a
  // status like any other failure, not an abort.
  std::optional<Arguments> arguments;
  try {
    arguments = parseArguments(argc, argv);
    if (!arguments) {
      std::cerr << kUsage;
      return kExitFailed;
    }
    return run(*arguments);
  } catch (const std::bad_alloc &) {
    reportError(errorName(arguments), "out of memory");
  } catch (const std::exception &exception) {
    reportError(errorName(arguments), exception.what());
  } catch (...) {
    reportError(errorName(arguments), "failed with an unknown exception");
  }
  return kExitFailed;
}

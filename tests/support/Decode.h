#ifndef VESK_TESTS_SUPPORT_DECODE_H
#define VESK_TESTS_SUPPORT_DECODE_H

// Runs the decoder on words in a fresh context and keeps what a test compares: the printed
// module and the diagnostics.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesk::test {

struct Decoded {
  // The printed module; empty when the decoder refused the words.
  std::string ir;
  // Every diagnostic's message, in the order reported.
  std::vector<std::string> diagnostics;
  // The decoded module kept to its own memory, so that its erasure freed it at once.
  bool ownMemory = false;

  bool decoded() const { return !ir.empty(); }
};

Decoded decode(std::span<const uint32_t> words, bool structurize = true);

}  // namespace vesk::test

#endif  // VESK_TESTS_SUPPORT_DECODE_H

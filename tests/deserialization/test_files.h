#ifndef VESK_TESTS_DESERIALIZATION_TEST_FILES_H
#define VESK_TESTS_DESERIALIZATION_TEST_FILES_H

// The modules assembled from this folder's .spvasm files at build time, decoded.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"

namespace vesk::test {

// The words of NAME.spv; a file that cannot be read fails the test and gives no words.
inline std::vector<uint32_t> readAssembled(const std::string &name) {
  auto words = readWordFile(VESK_DESERIALIZATION_TEST_DIR "/" + name + ".spv");
  if (!words) ADD_FAILURE() << "cannot read " << name << ".spv";
  return words ? *words : std::vector<uint32_t>{};
}

// Decodes NAME.spv, structurized unless STRUCTURIZE is false; a file that cannot be read fails the
// test and decodes to nothing.
inline Decoded decodeFile(const std::string &name, bool structurize = true) {
  std::vector<uint32_t> words = readAssembled(name);
  return words.empty() ? Decoded{} : decode(words, structurize);
}

}  // namespace vesk::test

#endif  // VESK_TESTS_DESERIALIZATION_TEST_FILES_H

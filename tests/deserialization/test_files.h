#ifndef VESK_TESTS_DESERIALIZATION_TEST_FILES_H
#define VESK_TESTS_DESERIALIZATION_TEST_FILES_H

// The modules assembled from this folder's .spvasm files at build time, decoded.

#include <gtest/gtest.h>

#include <string>

#include "support/Decode.h"
#include "support/WordBuilder.h"

namespace vesk::test {

// Decodes NAME.spv, structurized unless STRUCTURIZE is false; a file that cannot be read fails the
// test and decodes to nothing.
inline Decoded decodeFile(const std::string &name, bool structurize = true) {
  auto words = readWordFile(VESK_DESERIALIZATION_TEST_DIR "/" + name + ".spv");
  if (!words) ADD_FAILURE() << "cannot read " << name << ".spv";
  return words ? decode(*words, structurize) : Decoded{};
}

}  // namespace vesk::test

#endif  // VESK_TESTS_DESERIALIZATION_TEST_FILES_H

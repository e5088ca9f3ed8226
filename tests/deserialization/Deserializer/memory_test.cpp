// Decoding keeps a module to its own memory, so that erasing it frees that memory at once: every
// assembled test module, in both modes, links nothing of its IR with memory elsewhere.

#include <gtest/gtest.h>

#include <filesystem>

#include "test_files.h"

namespace vesk::test {
namespace {

TEST(ModuleMemory, EveryDecodedModuleKeepsToItsOwnMemory) {
  size_t decoded = 0;
  for (const auto &entry : std::filesystem::directory_iterator(VESK_DESERIALIZATION_TEST_DIR)) {
    if (entry.path().extension() != ".spv") continue;
    std::string name = entry.path().stem().string();
    for (bool structurize : {false, true}) {
      Decoded result = decodeFile(name, structurize);
      if (!result.decoded()) continue;
      ++decoded;
      EXPECT_TRUE(result.ownMemory) << name << (structurize ? ", structurized" : ", plain");
    }
  }
  // The folder's modules were found.
  EXPECT_GT(decoded, 0u);
}

}  // namespace
}  // namespace vesk::test

// Decodes one generated module once, for instruction counts under callgrind, where wall
// time is not stable: `deserialize_counts.sh` runs it with collection toggled on `countedDecode`
// (and `countedTeardown` for the module's destruction) and divides by the instructions decoded.
//
// Usage: decode_counts SHAPE SCALE plain|structurized (SHAPE: a run name or summary label)

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Shapes.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

namespace vesk::bench {

// Out of line and not inlined, so that callgrind can toggle collection on each.
[[gnu::noinline]] OwningOpRef<spirv::ModuleOp> countedDecode(
    const std::vector<uint32_t> &words, VeskContext *context,
    const spirv::DeserializationOptions &options) {
  return spirv::deserialize(words, context, options);
}

[[gnu::noinline]] void countedTeardown(OwningOpRef<spirv::ModuleOp> &module) { module = {}; }

int run(std::string_view shapeName, size_t scale, bool structurize) {
  constexpr size_t kBaseInstructions = 100'000;
  for (const Shape &shape : allShapes()) {
    if (shapeName != shape.name && shapeName != shape.label) continue;
    std::vector<uint32_t> words = shape.build(kBaseInstructions * scale);
    spirv::DeserializationOptions options;
    options.structurizeControlFlowEnabled = structurize;
    VeskContext context;
    spirv::registerSPIRVDialect(context);
    auto module = countedDecode(words, &context, options);
    if (!module) {
      std::fprintf(stderr, "refused\n");
      return 1;
    }
    countedTeardown(module);
    std::printf("%zu\n", countInstructions(words));
    return 0;
  }
  std::fprintf(stderr, "no shape %.*s\n", static_cast<int>(shapeName.size()), shapeName.data());
  return 2;
}

}  // namespace vesk::bench

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: decode_counts SHAPE SCALE plain|structurized\n");
    return 2;
  }
  return vesk::bench::run(argv[1], std::strtoul(argv[2], nullptr, 10),
                          std::string_view(argv[3]) == "structurized");
}

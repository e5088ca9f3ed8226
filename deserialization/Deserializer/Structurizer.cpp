#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

// Functions keep their plain branch graph for now: the merge information stays recorded in
// `mergeInfoByHeader`, untouched, whether or not the options ask for structured regions.
zarn::LogicalResult Deserializer::structurizeControlFlow() {
  if (!options.structurizeControlFlowEnabled) return zarn::success();
  return splitSelectionHeader();
}

zarn::LogicalResult Deserializer::splitSelectionHeader() { return zarn::success(); }

}  // namespace vesk::spirv

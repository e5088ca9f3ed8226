#ifndef VESK_DESERIALIZATION_BRANCHES_H
#define VESK_DESERIALIZATION_BRANCHES_H

#include <cstdint>

#include "vesk/IR/Builders.h"
#include "vesk/IR/Operation.h"
#include "zarn/ArrayRef.h"
#include "zarn/SmallVector.h"

namespace vesk::spirv {

// Replaces the branch `terminator` by one to `successors`, the k-th passing `values` from the end
// of the group before it up to `ends[k]`; its other operands, attributes and location stay. A
// branch is built once with all its operands, so giving edges values means building it again.
// `builder` is left before the erased branch: set it again before using it.
inline void rebuildBranch(OpBuilder &builder, Operation *terminator, BlockRange successors,
                          zarn::ArrayRef<Value> values, zarn::ArrayRef<uint32_t> ends) {
  zarn::SmallVector<ValueRange, 8> groups;
  uint32_t start = 0;
  for (uint32_t end : ends) {
    groups.push_back(ValueRange(values.slice(start, end - start)));
    start = end;
  }
  Operation *rebuilt =
      Operation::create(terminator->getLoc(), terminator->getName(), TypeRange(),
                        terminator->getNonSuccessorOperands(), terminator->getAttrDictionary(),
                        successors, groups, /*numRegions=*/0);
  builder.setInsertionPoint(terminator);
  builder.insert(rebuilt);
  terminator->erase();
}

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_BRANCHES_H

/*
 * Gathers successors and regions, keeping the operands of all successors in one flat list that the
 * per-successor counts cut back into groups.
 */
#include <algorithm>

#include "vesk/IR/OperationSupport.h"
#include "vesk/IR/Region.h"
#include "vesk/IR/VeskContext.h"

namespace vesk {

void OperationState::addSuccessors(Block* successor, ValueRange successorOperandGroup) {
  // Successors pushed without a group get an empty one first.
  successorOperandCounts.resize(successors.size(), 0);
  successors.push_back(successor);
  successorOperands.append(successorOperandGroup.begin(), successorOperandGroup.end());
  successorOperandCounts.push_back(static_cast<unsigned>(successorOperandGroup.size()));
}

void OperationState::addSuccessors(BlockRange newSuccessors) {
  for (Block* successor : newSuccessors) addSuccessors(successor);
}

Region* OperationState::addRegion() {
  regions.push_back(std::make_unique<Region>());
  // A numRegions already larger than the list is kept: if it was 3, adding the first region leaves
  // it at 3.
  numRegions = std::max(numRegions, static_cast<unsigned>(regions.size()));
  return regions.back().get();
}

void OperationState::addRegion(std::unique_ptr<Region>&& region) {
  regions.push_back(std::move(region));
  numRegions = std::max(numRegions, static_cast<unsigned>(regions.size()));
}

ValueRange OperationState::getSuccessorOperands(unsigned i) const {
  size_t start = 0;
  // With counts 2, 0, 3, group 2 starts at 2 + 0 = 2 and takes 3 operands.
  for (unsigned j = 0; j < i && j < successorOperandCounts.size(); ++j)
    start += successorOperandCounts[j];
  // A successor with no count recorded yet, such as one pushed directly after the last group, gets
  // an empty range.
  size_t count = i < successorOperandCounts.size() ? successorOperandCounts[i] : 0;
  return ValueRange(zarn::ArrayRef<Value>(successorOperands.data() + start, count));
}

}  // namespace vesk

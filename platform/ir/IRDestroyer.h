// Frees operations and blocks whose values and blocks may still be used anywhere, and which may
// still use anything. Every object leaves every use list (its own uses of others, and others'
// uses of it) before its memory goes, so a half-built module is freed safely. Iterative.
#ifndef VESK_IR_IRDESTROYER_H
#define VESK_IR_IRDESTROYER_H

#include <vector>

#include "vesk/IR/Operation.h"

namespace vesk::detail {

class IRDestroyer {
 public:
  // An operation in no block.
  void addOperation(Operation* op) { opChains.push_back(op); }
  // Empties the block (its uses, arguments and operations) but leaves the block itself.
  void addBlockContents(Block* block);
  // Takes every block of the region.
  void addRegionBlocks(Region& region);
  void run();

  static bool blockIsBare(const Block* block) {
    return block->use_empty() && block->arguments.empty() && block->operations.empty();
  }

 private:
  void destroyOperation(Operation* op);

  // Heads of chains of unlinked nodes (see IList::takeAll).
  std::vector<Operation*> opChains;
  std::vector<Block*> blockChains;
};

}  // namespace vesk::detail

#endif  // VESK_IR_IRDESTROYER_H

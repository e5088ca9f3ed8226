#include "vesk/IR/Walk.h"

#include <vector>

#include "vesk/IR/Operation.h"

namespace vesk::detail {

namespace {

// Where the walk stands inside one operation (or inside the root block or region). Each
// position is read before its item is handed to a callback, so the callback may erase the item.
struct WalkFrame {
  Operation* op;
  unsigned nextRegion;
  Block* block;
  Block* nextBlock;
  Operation* nextOp;
  bool singleBlock;
};

class Walker {
 public:
  Walker(WalkOrder order, OpWalkFn opFn, BlockWalkFn blockFn)
      : pre(order == WalkOrder::PreOrder), opFn(opFn), blockFn(blockFn) {}

  WalkResult run(WalkFrame root) {
    stack.push_back(root);
    while (!stack.empty()) {
      WalkFrame& frame = stack.back();
      if (frame.block) {
        if (!stepInBlock(frame)) return WalkResult::interrupt();
      } else if (Block* block = frame.nextBlock) {
        frame.nextBlock = frame.singleBlock ? nullptr : block->getNextNode();
        WalkResult result = pre ? callBlock(block) : WalkResult::advance();
        if (result.wasInterrupted()) return result;
        if (result.wasSkipped()) continue;
        frame.block = block;
        frame.nextOp = block->empty() ? nullptr : &block->front();
      } else if (frame.op && frame.nextRegion < frame.op->getNumRegions()) {
        Region& region = frame.op->getRegion(frame.nextRegion++);
        frame.nextBlock = region.empty() ? nullptr : &region.front();
      } else {
        Operation* finished = frame.op;
        stack.pop_back();
        if (finished && !pre && callOp(finished).wasInterrupted()) return WalkResult::interrupt();
      }
    }
    return WalkResult::advance();
  }

 private:
  // One operation of the current block, or the end of the block. False when interrupted.
  bool stepInBlock(WalkFrame& frame) {
    Operation* op = frame.nextOp;
    if (!op) {
      Block* done = frame.block;
      frame.block = nullptr;
      return pre || !callBlock(done).wasInterrupted();
    }
    frame.nextOp = op->getNextNode();
    if (pre) {
      WalkResult result = callOp(op);
      if (result.wasInterrupted()) return false;
      if (result.wasSkipped()) return true;
    }
    if (op->getNumRegions() != 0) {
      // Invalidates `frame`.
      stack.push_back(WalkFrame{op, 0, nullptr, nullptr, nullptr, false});
      return true;
    }
    return pre || !callOp(op).wasInterrupted();
  }

  WalkResult callOp(Operation* op) { return opFn ? opFn(op) : WalkResult::advance(); }
  WalkResult callBlock(Block* block) { return blockFn ? blockFn(block) : WalkResult::advance(); }

  bool pre;
  OpWalkFn opFn;
  BlockWalkFn blockFn;
  std::vector<WalkFrame> stack;
};

}  // namespace

WalkResult walkOperation(Operation* root, WalkOrder order, OpWalkFn opFn, BlockWalkFn blockFn) {
  Walker walker(order, opFn, blockFn);
  if (order == WalkOrder::PreOrder && opFn) {
    WalkResult result = opFn(root);
    if (result.wasInterrupted()) return result;
    if (result.wasSkipped()) return WalkResult::advance();
  }
  return walker.run(WalkFrame{root, 0, nullptr, nullptr, nullptr, false});
}

WalkResult walkBlock(Block* root, WalkOrder order, OpWalkFn opFn, BlockWalkFn blockFn) {
  Walker walker(order, opFn, blockFn);
  return walker.run(WalkFrame{nullptr, 0, nullptr, root, nullptr, true});
}

WalkResult walkRegion(Region* root, WalkOrder order, OpWalkFn opFn, BlockWalkFn blockFn) {
  Walker walker(order, opFn, blockFn);
  Block* first = root->empty() ? nullptr : &root->front();
  return walker.run(WalkFrame{nullptr, 0, nullptr, first, nullptr, false});
}

}  // namespace vesk::detail

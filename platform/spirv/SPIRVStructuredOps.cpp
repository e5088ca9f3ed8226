/*
 * Implements the selection and loop operations, whose single region holds their control flow as
 * blocks, and the merge operation. Position gives a block its role: the first is the selection's
 * header or the loop's entry, the second is the loop's header, and the last is the merge block.
 * build leaves the region empty, so addMergeBlock or addEntryAndMergeBlock is called on the
 * created operation, and further blocks have to go before the merge block.
 */
#include "vesk/SPIRVDialect/SPIRVStructuredOps.h"

#include "vesk/IR/OperationSupport.h"
#include "zarn/SmallVector.h"

namespace vesk::spirv {

namespace {
constexpr zarn::StringRef kSelectionControlAttr = "selection_control";
constexpr zarn::StringRef kLoopControlAttr = "loop_control";

constexpr zarn::StringRef kSelectionAttributeNames[] = {kSelectionControlAttr};
constexpr zarn::StringRef kLoopAttributeNames[] = {kLoopControlAttr};

Block* firstBlock(Region& region) { return region.empty() ? nullptr : &region.front(); }
Block* lastBlock(Region& region) { return region.empty() ? nullptr : &region.back(); }

// Scans from the front and gives a null MergeOp for a null block or one without a merge, so
// getMergeOp can be called on an unfinished body.
MergeOp firstMergeOp(Block* block) {
  if (!block) return MergeOp();
  for (Operation& op : *block)
    if (MergeOp::classof(&op)) return MergeOp(&op);
  return MergeOp();
}

Block* appendMergeBlock(OpBuilder& builder, Region& region, Location loc) {
  // createBlock moves the builder into the new block, where the merge is then placed. The guard
  // puts the caller's insertion point back on return.
  OpBuilder::InsertionGuard guard(builder);
  Block* merge = builder.createBlock(&region, region.end());
  MergeOp::create(builder, loc);
  return merge;
}
}  // namespace

//===--- MergeOp ---===//

void MergeOp::build(OpBuilder&, OperationState& state, ValueRange operands) {
  state.addOperands(operands);
}

MergeOp MergeOp::create(OpBuilder& builder, Location loc, ValueRange operands) {
  OperationName name = builder.getContext()->getOperationName<MergeOp>();
  // A merge has no result, successor or region: the leaf path makes it with the least work.
  zarn::SmallVector<Value, 4> storage;
  // The view may point into storage, so storage has to stay alive until createLeaf has run.
  zarn::ArrayRef<Value> values = operands.gather(storage);
  return MergeOp(builder.insert(Operation::createLeaf(
      loc, name, Type(), values.data(), static_cast<unsigned>(values.size()), DictionaryAttr())));
}

//===--- SelectionOp ---===//

zarn::ArrayRef<zarn::StringRef> SelectionOp::getAttributeNames() {
  return kSelectionAttributeNames;
}

void SelectionOp::build(OpBuilder& builder, OperationState& state, SelectionControl control,
                        TypeRange resultTypes) {
  state.addAttribute(kSelectionControlAttr,
                     SelectionControlAttr::get(builder.getContext(), control));
  state.addTypes(resultTypes);
  state.numRegions = 1;
}

// A missing attribute reads as None, so callers cannot tell it from an explicit None.
SelectionControl SelectionOp::getSelectionControl() {
  auto control = getOperation()->getAttrOfType<SelectionControlAttr>(kSelectionControlAttr);
  return control ? control.getValue() : SelectionControl::None;
}

// With one block in the region the header and the merge block are the same; with none both are
// null.
Block* SelectionOp::getHeaderBlock() { return firstBlock(getBody()); }
Block* SelectionOp::getMergeBlock() { return lastBlock(getBody()); }
MergeOp SelectionOp::getMergeOp() { return firstMergeOp(getMergeBlock()); }

Block* SelectionOp::addMergeBlock(OpBuilder& builder) {
  return appendMergeBlock(builder, getBody(), getLoc());
}

//===--- LoopOp ---===//

zarn::ArrayRef<zarn::StringRef> LoopOp::getAttributeNames() { return kLoopAttributeNames; }

void LoopOp::build(OpBuilder& builder, OperationState& state, LoopControl control,
                   TypeRange resultTypes) {
  state.addAttribute(kLoopControlAttr, LoopControlAttr::get(builder.getContext(), control));
  state.addTypes(resultTypes);
  state.numRegions = 1;
}

LoopControl LoopOp::getLoopControl() {
  auto control = getOperation()->getAttrOfType<LoopControlAttr>(kLoopControlAttr);
  return control ? control.getValue() : LoopControl::None;
}

Block* LoopOp::getEntryBlock() { return firstBlock(getBody()); }

// The header is the block after the entry. Right after addEntryAndMergeBlock that is still the
// merge block, until another block is inserted between the two.
Block* LoopOp::getHeaderBlock() {
  Block* entry = getEntryBlock();
  return entry ? entry->getNextNode() : nullptr;
}

Block* LoopOp::getMergeBlock() { return lastBlock(getBody()); }
MergeOp LoopOp::getMergeOp() { return firstMergeOp(getMergeBlock()); }

// Both blocks are appended at the end, so the entry has to be made first.
void LoopOp::addEntryAndMergeBlock(OpBuilder& builder) {
  Region& body = getBody();
  {
    OpBuilder::InsertionGuard guard(builder);
    builder.createBlock(&body, body.end());
  }
  appendMergeBlock(builder, body, getLoc());
}

}  // namespace vesk::spirv

/*
 * Builds one selection and one loop in a module and compares the printed module with an exact
 * text. Blocks are added step by step, with the accessors checked between steps, so the order of
 * calls matters: the final text depends on where the builder stood at each creation.
 */
#include <gtest/gtest.h>

#include <string>

#include "vesk/IR/Builders.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"

namespace vesk::spirv {
namespace {

TEST(SPIRVStructuredOps, SelectionAndLoopBuiltAndPrinted) {
  VeskContext context;
  registerSPIRVDialect(context);
  OpBuilder builder(&context);
  Location loc = UnknownLoc::get(&context);
  OwningOpRef<ModuleOp> module = ModuleOp::create(builder, loc);
  builder.setInsertionPointToEnd(module->getBody());
  Type i32 = builder.getI32Type();

  auto selection = SelectionOp::create(builder, loc, SelectionControl::Flatten, TypeRange(i32));
  EXPECT_EQ(selection.getSelectionControl(), SelectionControl::Flatten);
  EXPECT_FALSE(selection.getMergeBlock());
  EXPECT_FALSE(selection.getMergeOp());
  Block* merge = selection.addMergeBlock(builder);
  EXPECT_EQ(builder.getInsertionBlock(), module->getBody());  // the builder's point is kept
  // With no other block added, the merge block is the only one and so also counts as the header.
  EXPECT_EQ(selection.getHeaderBlock(), merge);
  EXPECT_EQ(selection.getMergeBlock(), merge);
  ASSERT_TRUE(selection.getMergeOp());
  EXPECT_TRUE(selection.getMergeOp()->getName().isTerminator());
  EXPECT_EQ(selection.getMergeOp().getOperation(), &merge->back());
  // The selection yields an i32, so the merge put in by addMergeBlock is replaced by one that
  // passes on a new block argument.
  merge->getOperations().front().erase();
  builder.setInsertionPointToEnd(merge);
  MergeOp::create(builder, loc, ValueRange(merge->addArgument(i32, loc)));
  // Without this the loop would be created inside the selection's merge block.
  builder.setInsertionPointToEnd(module->getBody());

  // A control word without a name is kept as it came.
  auto loop = LoopOp::create(builder, loc, static_cast<LoopControl>(0x40000000));
  loop.addEntryAndMergeBlock(builder);
  ASSERT_EQ(loop.getBody().size(), 2u);
  EXPECT_TRUE(loop.getEntryBlock()->empty());
  // The loop has just an entry and a merge block, so the block after the entry is both header and
  // merge.
  EXPECT_EQ(loop.getHeaderBlock(), loop.getMergeBlock());
  // The same value appears in the printed text in decimal, as 1073741824.
  EXPECT_EQ(static_cast<uint32_t>(loop.getLoopControl()), 0x40000000u);
  EXPECT_EQ(loop.getMergeOp().getOperation(), &loop.getMergeBlock()->front());

  EXPECT_EQ(printToString(module->getOperation()),
            R"(spirv.module
  block0:
    %0: i32 = spirv.Selection {selection_control = Flatten}
      block1(%1: i32):
        spirv.Merge %1
    spirv.Loop {loop_control = 1073741824}
      block2:
      block3:
        spirv.Merge
)");
}

}  // namespace
}  // namespace vesk::spirv

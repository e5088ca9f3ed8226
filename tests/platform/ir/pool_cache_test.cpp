// The context's operation pool and the caches in front of its uniquing tables: memory comes
// back, sizes of every class work, and a cache never answers for a key it does not hold.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "vesk/IR/Builders.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/VeskContext.h"

namespace vesk {
namespace {

class PoolTest : public ::testing::Test {
 protected:
  PoolTest() : builder(&ctx) {}

  Operation* make(size_t numOperands, size_t numResults = 1, unsigned numRegions = 0) {
    std::vector<Value> operands(numOperands, arg);
    std::vector<Type> types(numResults, builder.getI32Type());
    return Operation::create(UnknownLoc::get(&ctx), ctx.getOperationName("test.op"), types,
                             operands, DictionaryAttr(), {}, numRegions);
  }

  // Frees `count` operations, begins a new slab with operations of another size, and tells
  // whether the next operation of the freed size takes the memory freed last.
  bool reusedAfterNewSlab(size_t count) {
    std::vector<Operation*> freed;
    for (size_t i = 0; i < count; ++i) freed.push_back(make(2));
    void* last = freed.back();
    for (Operation* op : freed) op->destroy();
    // More than a small slab.
    std::vector<Operation*> others;
    for (int i = 0; i < 1000; ++i) others.push_back(make(6));
    Operation* next = make(2);
    bool reused = static_cast<void*>(next) == last;
    next->destroy();
    for (Operation* op : others) op->destroy();
    return reused;
  }

  VeskContext ctx;
  OpBuilder builder;
  Block holder;
  Value arg = holder.addArgument(builder.getI32Type(), UnknownLoc::get(&ctx));
};

TEST_F(PoolTest, ErasedMemoryServesTheNextOperationOfItsSize) {
  Operation* first = make(2);
  void* where = first;
  first->destroy();
  Operation* second = make(2);
  EXPECT_EQ(static_cast<void*>(second), where);
  // Another size does not take it.
  Operation* other = make(5);
  EXPECT_NE(static_cast<void*>(other), where);
  second->destroy();
  other->destroy();
}

// Memory freed before the current slab began is left idle while there is little of it, so that
// new operations come from the slab, and handed out again once there is much.
TEST_F(PoolTest, LittleMemoryFreedLongAgoIsLeftIdle) { EXPECT_FALSE(reusedAfterNewSlab(1)); }
TEST_F(PoolTest, MuchMemoryFreedLongAgoIsHandedOutAgain) { EXPECT_TRUE(reusedAfterNewSlab(4000)); }

TEST_F(PoolTest, EverySizeClassAndBeyond) {
  // From no operand up past the largest pooled size, each with results and a region.
  std::vector<Operation*> ops;
  for (size_t n : {0, 1, 7, 30, 31, 32, 33, 64, 200}) ops.push_back(make(n, 3, 1));
  for (size_t round = 0; round < 2; ++round) {
    for (Operation* op : ops) {
      EXPECT_EQ(op->getNumResults(), 3u);
      for (Value operand : op->getOperands()) EXPECT_EQ(operand, arg);
      op->getRegion(0).emplaceBlock();
    }
    for (Operation*& op : ops) {
      size_t n = op->getNumOperands();
      op->destroy();
      op = make(n, 3, 1);
    }
  }
  size_t uses = 0;
  for (OpOperand& use : arg.getUses()) uses += use.getOwner() != nullptr;
  EXPECT_EQ(uses, 0u + 1 + 7 + 30 + 31 + 32 + 33 + 64 + 200);
  for (Operation* op : ops) op->destroy();
  EXPECT_TRUE(arg.use_empty());
}

TEST_F(PoolTest, BlockArgumentsComeBackToo) {
  auto* block = new Block();
  for (int i = 0; i < 40; ++i) block->addArgument(builder.getI32Type(), UnknownLoc::get(&ctx));
  block->eraseArguments(3, 30);
  EXPECT_EQ(block->getNumArguments(), 10u);
  EXPECT_EQ(block->getArgument(9).getArgNumber(), 9u);
  delete block;
}

// An operation whose operands were replaced, fewer or more, still gives back its whole
// allocation, to the class it came from.
TEST_F(PoolTest, ResizedOperandsGiveBackTheWholeAllocation) {
  for (size_t replaced : {1, 3, 9}) {
    Operation* op = make(3);
    void* where = op;
    op->setOperands(std::vector<Value>(replaced, arg));
    EXPECT_EQ(op->getNumOperands(), replaced);
    op->setOperands(std::vector<Value>(2, arg));
    EXPECT_EQ(op->getOperand(1), arg);
    op->destroy();
    Operation* same = make(3);
    EXPECT_EQ(static_cast<void*>(same), where) << replaced;
    same->destroy();
  }
  EXPECT_TRUE(arg.use_empty());
}

TEST_F(PoolTest, CountsBeyondTheHeaderAreRefused) {
  std::vector<Block*> successors(Operation::kMaxSuccessors + 1, &holder);
  EXPECT_THROW(Operation::create(UnknownLoc::get(&ctx), ctx.getOperationName("test.op"), {}, {},
                                 DictionaryAttr(), successors, 0),
               std::length_error);
  EXPECT_THROW(make(0, 0, Operation::kMaxRegions + 1), std::length_error);
  EXPECT_TRUE(holder.use_empty());
}

// Pooled and heap blocks are deleted alike, with what they hold; a pooled block's memory serves
// the next pooled block.
TEST_F(PoolTest, PooledBlocksComeBackToo) {
  Block* pooled = Block::create(&ctx);
  pooled->addArgument(builder.getI32Type(), UnknownLoc::get(&ctx));
  pooled->push_back(make(1));
  void* where = pooled;
  delete pooled;
  EXPECT_TRUE(arg.use_empty());
  Block* again = Block::create(&ctx);
  EXPECT_EQ(static_cast<void*>(again), where);
  Block* heap = Block::create(nullptr);
  heap->push_back(make(2));
  again->push_back(make(3));
  delete heap;
  delete again;
  EXPECT_TRUE(arg.use_empty());
}

// A name passed in a buffer that then holds other characters must not find the old entry.
TEST(LookupCache, ReusedBufferIsNotTakenForTheOldName) {
  VeskContext ctx;
  char buffer[] = "first.name.that.is.long";
  zarn::StringRef view(buffer, std::strlen(buffer));
  StringAttr before = StringAttr::get(&ctx, view);
  OperationName nameBefore = ctx.getOperationName(view);
  for (size_t at : {size_t(0), size_t(9), std::strlen(buffer) - 1}) {
    buffer[at] = '#';
    StringAttr after = StringAttr::get(&ctx, view);
    EXPECT_NE(after, before);
    EXPECT_EQ(after.getValue(), zarn::StringRef(buffer));
    OperationName nameAfter = ctx.getOperationName(view);
    EXPECT_NE(nameAfter, nameBefore);
    EXPECT_EQ(nameAfter.getStringRef(), zarn::StringRef(buffer));
    before = after;
    nameBefore = nameAfter;
  }
  // A prefix of the same characters is another name.
  EXPECT_EQ(StringAttr::get(&ctx, view.take_front(5)).getValue(), "#irst");
}

TEST(LookupCache, KeysThatShareBitsStayApart) {
  VeskContext ctx;
  Builder b(&ctx);
  Type i32 = b.getI32Type(), si32 = b.getIntegerType(32, true), i64 = b.getI64Type();
  EXPECT_NE(b.getIntegerAttr(i32, 7), b.getIntegerAttr(si32, 7));
  EXPECT_NE(b.getIntegerAttr(i32, -1), b.getIntegerAttr(i64, 0xFFFFFFFFll));
  EXPECT_EQ(b.getIntegerAttr(i32, -1), b.getIntegerAttr(i32, 0xFFFFFFFFll));
  EXPECT_EQ(b.getIntegerAttr(i32, -1).getInt(), -1);

  Type f32 = b.getF32Type(), f64 = b.getF64Type();
  EXPECT_NE(b.getFloatAttr(f32, 1.5), b.getFloatAttr(f64, 1.5));
  EXPECT_NE(b.getFloatAttr(f32, 0.0), b.getFloatAttr(f32, -0.0));
  EXPECT_EQ(b.getFloatAttr(f32, 1.5), b.getFloatAttr(f32, zarn::APFloat(1.5f)));

  NamedAttribute a(b.getStringAttr("a"), b.getI32IntegerAttr(1));
  NamedAttribute c(b.getStringAttr("c"), b.getI32IntegerAttr(2));
  DictionaryAttr one = b.getDictionaryAttr({a});
  DictionaryAttr two = b.getDictionaryAttr({a, c});
  DictionaryAttr swapped = b.getDictionaryAttr({c, a});
  EXPECT_NE(one, two);
  EXPECT_NE(two, swapped);
  EXPECT_EQ(two, b.getDictionaryAttr({a, c}));
  EXPECT_EQ(swapped.getValue().front().getName().getValue(), "c");
  // A null value is allowed and never confused with a shorter dictionary.
  NamedAttribute empty(b.getStringAttr("e"), Attribute());
  EXPECT_NE(b.getDictionaryAttr({a, empty}), one);
  EXPECT_EQ(b.getDictionaryAttr({a, empty}).size(), 2u);
}

}  // namespace
}  // namespace vesk

// Use lists of values and blocks, successor operand groups, block arguments and splitting.
#include <vector>

#include "ops_fixture.h"

namespace vesk::testing {
namespace {

// Builds small detached blocks and regions, rewires them through values, blocks and branches, and
// checks that operands and use lists still agree. A use is seen from two sides here: the operand
// that holds a value or block, and the list of uses reached from that value or block. Most checks
// change one side and read the other. Branch tests start from the same three-block scene, and a
// helper flattens a value's use list into operand numbers. The blocks or regions are locals of
// each test, declared ahead of the operations put into them.
class UsesTest : public IRTest {
 protected:
  struct BranchScene {
    Block *entry, *left, *right;
    Value a, b;
  };
  // Three blocks of `region`: the entry, which defines two values, and two to branch to.
  BranchScene branchScene(Region& region) {
    Type i32 = builder.getI32Type();
    Block* entry = region.emplaceBlock();
    Block* left = region.emplaceBlock();
    Block* right = region.emplaceBlock();
    Value a = make("test.a", {.results = {i32}}, entry)->getResult(0);
    Value b = make("test.b", {.results = {i32}}, entry)->getResult(0);
    return {entry, left, right, a, b};
  }
};

// Keeps the order of the use list, so comparing with a whole vector also pins that order, while
// callers that compare just the size leave it open.
std::vector<unsigned> operandNumbersOf(Value value) {
  std::vector<unsigned> numbers;
  for (OpOperand& use : value.getUses()) numbers.push_back(use.getOperandNumber());
  return numbers;
}

TEST_F(UsesTest, ReplacingUsesMovesThemBetweenLists) {
  Type i32 = builder.getI32Type();
  Block block;
  Value a = make("test.a", {.results = {i32}}, &block)->getResult(0);
  Value b = make("test.b", {.results = {i32}}, &block)->getResult(0);
  // Gives a three uses, two of them from the same operation, so a use list counts operands and not
  // users.
  Operation* twice = make("test.use", {.operands = {a, a}}, &block);
  Operation* once = make("test.use", {.operands = {b, a}}, &block);

  EXPECT_EQ(std::distance(a.getUses().begin(), a.getUses().end()), 3);
  EXPECT_TRUE(b.hasOneUse());
  EXPECT_EQ(a.getDefiningOp()->getName().getStringRef(), "test.a");

  // Only the second operand of each user.
  a.replaceUsesWithIf(b, [](OpOperand& use) { return use.getOperandNumber() == 1; });
  EXPECT_EQ(twice->getOperand(0), a);
  EXPECT_EQ(twice->getOperand(1), b);
  EXPECT_EQ(once->getOperand(1), b);
  // Now twice is (a, b) and once is (b, b): the use left to a is operand 0 of twice.
  EXPECT_TRUE(a.hasOneUse());

  // The exception is a user, not one operand: both operands of once stay b, while operand 1 of
  // twice goes back to a.
  b.replaceAllUsesExcept(a, once);
  EXPECT_EQ(twice->getOperand(1), a);
  EXPECT_EQ(once->getOperand(0), b);

  b.replaceAllUsesWith(a);
  EXPECT_TRUE(b.use_empty());
  EXPECT_EQ(operandNumbersOf(a).size(), 4u);
  for (Operation* user : a.getUsers()) EXPECT_TRUE(user == twice || user == once);

  // Replacing with itself, and with null, leave consistent lists.
  a.replaceAllUsesWith(a);
  EXPECT_EQ(operandNumbersOf(a).size(), 4u);
  a.replaceAllUsesWith(Value());
  EXPECT_TRUE(a.use_empty());
  // The operand slot stays in the operation and reads as null; replacing with null does not
  // shorten the operand list.
  EXPECT_FALSE(once->getOperand(0));
}

TEST_F(UsesTest, SuccessorOperandsFollowThePlainOperands) {
  Region region;
  auto [entry, left, right, a, b] = branchScene(region);
  // Operands lie flat as a | b, b | (none) | a: index 0 is plain, 1 and 2 go to the first
  // successor, none to the second, and 3 to the third. The block left is listed twice with
  // different operands, so a group belongs to a successor position, not to a block.
  Operation* br = make(
      "test.br",
      {.operands = {a}, .successors = {left, right, left}, .successorOperands = {{b, b}, {}, {a}}},
      entry);

  EXPECT_EQ(br->getNumOperands(), 4u);
  EXPECT_EQ(br->getNonSuccessorOperands().size(), 1u);
  EXPECT_EQ(br->getSuccessorOperands(0).size(), 2u);
  EXPECT_TRUE(br->getSuccessorOperands(1).empty());
  EXPECT_EQ(br->getSuccessorOperands(2)[0], a);
  EXPECT_EQ(br->getSuccessorOperands(2).getBeginOperandIndex(), 3u);
  // Block operands are numbered by successor position, apart from the value operands: this one is
  // 2 although its group begins at 3.
  EXPECT_EQ(br->getBlockOperands()[2].getOperandNumber(), 2u);

  // More plain operands than the allocation holds: the operand array moves, the groups and
  // the use lists follow it.
  br->setOperands({b, b, b, b, a});
  // Five new plain operands plus the three successor operands, which setOperands leaves alone. The
  // last group moves from index 3 to 7, and the new plain a sits at 4.
  EXPECT_EQ(br->getNumOperands(), 8u);
  EXPECT_EQ(br->getSuccessorOperands(0)[1], b);
  EXPECT_EQ(br->getSuccessorOperands(2)[0], a);
  EXPECT_EQ(operandNumbersOf(a), (std::vector<unsigned>{7, 4}));
  EXPECT_EQ(operandNumbersOf(b).size(), 6u);

  br->setOperands({});
  // With no plain operands the groups slide to the front as b, b, a, so the remaining use of a is
  // number 2.
  EXPECT_EQ(br->getNumOperands(), 3u);
  EXPECT_EQ(operandNumbersOf(a), (std::vector<unsigned>{2}));
}

TEST_F(UsesTest, ReplacedBranchPassesValuesAndKeepsTheRest) {
  Region region;
  auto [entry, left, right, a, b] = branchScene(region);
  NamedAttribute weight = builder.getNamedAttr("weight", builder.getI32IntegerAttr(7));
  Operation* br =
      make("test.br", {.operands = {a}, .attrs = {weight}, .successors = {left, right}}, entry);
  Operation* after = make("test.after", {}, entry);

  Value values[] = {b, a, b};
  // Each entry is the end of one successor's slice of values: right gets values 0 to 0, which is
  // empty, and left gets 0 to 3, that is b, a, b.
  uint32_t ends[] = {0, 3};
  Block* successors[] = {right, left};
  Operation* replaced =
      Operation::replaceBranch(br, BlockRange(zarn::ArrayRef<Block*>(successors)), values, ends);
  // The new branch takes the old one's place in the block instead of being appended; br is gone
  // from here on and must not be touched.
  EXPECT_EQ(replaced->getNextNode(), after);
  EXPECT_EQ(replaced->getName().getStringRef(), "test.br");
  EXPECT_EQ(replaced->getAttr("weight"), weight.getValue());
  EXPECT_EQ(replaced->getNonSuccessorOperands()[0], a);
  EXPECT_EQ(replaced->getSuccessor(0), right);
  EXPECT_TRUE(replaced->getSuccessorOperands(0).empty());
  EXPECT_EQ(replaced->getSuccessorOperands(1).size(), 3u);
  EXPECT_EQ(replaced->getSuccessorOperands(1)[1], a);
  // The erased branch left no uses behind.
  EXPECT_EQ(operandNumbersOf(a), (std::vector<unsigned>{2, 0}));
  // The new operand list is a | b, a, b, which puts b at 1 and 3 and a at 0 and 2.
  EXPECT_EQ(operandNumbersOf(b).size(), 2u);
  EXPECT_TRUE(left->hasOneUse());
  EXPECT_TRUE(right->hasOneUse());
}

TEST_F(UsesTest, PredecessorsComeFromTheBlockUseList) {
  Region region;
  Block* entry = region.emplaceBlock();
  Block* other = region.emplaceBlock();
  Block* target = region.emplaceBlock();
  Block* fresh = region.emplaceBlock();
  make("test.switch", {.successors = {target, target}}, entry);
  // Two edges from one block: "single" counts edges and gives null, while "unique" counts distinct
  // blocks and gives entry.
  EXPECT_EQ(target->getSinglePredecessor(), nullptr);
  EXPECT_EQ(target->getUniquePredecessor(), entry);
  EXPECT_EQ(entry->getSuccessors().size(), 2u);

  make("test.br", {.successors = {target}}, other);
  EXPECT_EQ(target->getUniquePredecessor(), nullptr);
  std::vector<Block*> preds(target->getPredecessors().begin(), target->getPredecessors().end());
  // One item per edge, so entry appears twice and other once.
  EXPECT_EQ(preds.size(), 3u);

  target->replaceAllUsesWith(fresh);
  EXPECT_TRUE(target->hasNoPredecessors());
  EXPECT_EQ(entry->getSuccessor(1), fresh);
  EXPECT_EQ(other->getSuccessor(0), fresh);
  // All three edges moved over, the doubled one included.
  EXPECT_FALSE(fresh->hasOneUse());
}

TEST_F(UsesTest, SplitBlockMovesTheTailAfterTheBlock) {
  Type i32 = builder.getI32Type();
  Region region;
  Block* block = region.emplaceBlock();
  Block* last = region.emplaceBlock();
  BlockArgument arg = block->addArgument(i32, builder.getUnknownLoc());
  Operation* first = make("test.first", {.operands = {arg}}, block);
  Operation* second = make("test.second", {}, block);
  Operation* third = make("test.third", {.successors = {last}}, block);
  EXPECT_TRUE(first->isBeforeInBlock(third));

  // The operation passed in becomes the first of the new block, so second and third move and first
  // stays.
  Block* tail = block->splitBlock(second);
  EXPECT_EQ(block->getNextNode(), tail);
  EXPECT_EQ(tail->getNextNode(), last);
  EXPECT_EQ(&block->back(), first);
  EXPECT_EQ(second->getBlock(), tail);
  EXPECT_EQ(third->getBlock(), tail);
  // The edge to last follows its terminator: third now sits in tail, so the predecessor changes
  // without touching the successor.
  EXPECT_EQ(last->getSinglePredecessor(), tail);
  EXPECT_EQ(block->getNumArguments(), 1u);
  EXPECT_TRUE(tail->args_empty());
  EXPECT_TRUE(second->isBeforeInBlock(third));
  EXPECT_FALSE(third->isBeforeInBlock(second));

  // At the end: an empty block.
  Block* empty = tail->splitBlock(tail->end());
  EXPECT_TRUE(empty->empty());
  // Block, tail, empty and last.
  EXPECT_EQ(region.size(), 4u);
}

TEST_F(UsesTest, BlockArgumentsRenumberOnInsertAndErase) {
  Type i32 = builder.getI32Type();
  Type f32 = builder.getF32Type();
  Location loc = builder.getUnknownLoc();
  Block block;
  BlockArgument a = block.addArgument(i32, loc);
  BlockArgument c = block.addArgument(i32, loc);
  // Inserting at 1 pushes c from 1 to 2; the handle c taken earlier reports the new number.
  BlockArgument b = block.insertArgument(1, f32, loc);
  EXPECT_EQ(b.getArgNumber(), 1u);
  EXPECT_EQ(c.getArgNumber(), 2u);
  EXPECT_EQ(block.getArgumentTypes()[1], f32);
  TypeRange types = block.getArgumentTypes();
  EXPECT_EQ(types[2], i32);

  Operation* user = make("test.use", {.operands = {b}}, &block);
  // Matches the two i32 arguments on either side of b, so b drops from 1 to 0 while user still
  // refers to it. The handles a and c must not be used after this.
  block.eraseArguments([](BlockArgument arg) { return arg.getType().isInteger(32); });
  ASSERT_EQ(block.getNumArguments(), 1u);
  EXPECT_EQ(block.getArgument(0), b);
  EXPECT_EQ(b.getArgNumber(), 0u);
  EXPECT_EQ(b.getOwner(), &block);
  (void)a;

  // An argument erased while still used leaves a null operand behind.
  block.eraseArgument(0);
  EXPECT_FALSE(user->getOperand(0));
}

}  // namespace
}  // namespace vesk::testing

// Memory of a module's own: a tree built in it and erased frees it at once, and any link with IR
// elsewhere (or an object left outside the tree) makes erasure take the usual path, which leaves
// the other IR sound. The sanitizer build catches what a wrong fast path would free or leak.

#include <vector>

#include "ops_fixture.h"
#include "vesk/IR/Block.h"
#include "vesk/IR/ModuleMemory.h"

namespace vesk {
namespace {

using testing::IRTest;

class ModuleMemoryTest : public IRTest {
 protected:
  // A root with one block holding an operation with a result, a user of it, and a second block
  // that the user branches to, all in `memory`.
  Operation* buildTree(ModuleMemory& memory) {
    ModuleMemory::Use use(memory);
    Operation* root = makeWithBody("test.root", nullptr, &body);
    Block* target = root->getRegion(0).emplaceBlock();
    Operation* def = make("test.def", {.results = i32}, body);
    value = def->getResult(0);
    make("test.use", {.operands = value, .successors = target}, body);
    return root;
  }

  Type i32Type = builder.getI32Type();
  zarn::ArrayRef<Type> i32 = i32Type;
  Block* body = nullptr;
  Value value;
};

TEST_F(ModuleMemoryTest, ATreeOfItsOwnIsFreedWhole) {
  ModuleMemory memory(&ctx);
  Operation* root = buildTree(memory);
  // Arguments past the one a block holds, and an operation too large for the pool's classes,
  // are memory that freeing the pool whole must free too.
  std::vector<Type> types(3, i32Type);
  std::vector<Location> locs(3, builder.getUnknownLoc());
  body->addArguments(types, locs);
  std::vector<Value> many(200, body->getArgument(0));
  {
    ModuleMemory::Use use(memory);
    make("test.large", {.operands = many}, body);
    // Operations erased on the way, from a block or detached, leave the counts right.
    make("test.gone", {.operands = value}, body)->erase();
    make("test.loose", {})->erase();
  }
  EXPECT_TRUE(memory.freesWhole());
  EXPECT_GT(memory.liveObjects(), 0u);
  root->erase();
  EXPECT_EQ(memory.liveObjects(), 0u);
}

TEST_F(ModuleMemoryTest, MemoryOutlivesItsHandleUntilItsTreeIsErased) {
  Operation* root;
  {
    ModuleMemory memory(&ctx);
    root = buildTree(memory);
  }
  root->erase();
}

// Each case links the tree with IR elsewhere, or leaves an object out of it; erasing the root must
// then leave the other IR sound.
TEST_F(ModuleMemoryTest, AnyLinkOutsideTheTreeKeepsTheUsualErasure) {
  Block outside;
  Value outsideValue = outside.addArgument(i32Type, builder.getUnknownLoc());

  {  // An operation elsewhere uses a value of the tree: its operand becomes null.
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    Operation* user = make("test.user", {.operands = value}, &outside);
    EXPECT_FALSE(memory.freesWhole());
    root->erase();
    EXPECT_FALSE(user->getOperand(0));
    user->erase();
  }
  {  // The tree uses a value from elsewhere: that value's uses go.
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    {
      ModuleMemory::Use use(memory);
      make("test.user", {.operands = outsideValue}, body);
    }
    EXPECT_FALSE(memory.freesWhole());
    root->erase();
    EXPECT_TRUE(outsideValue.use_empty());
  }
  {  // An operation of the tree's memory sits elsewhere: it stays.
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    Operation* moved = value.getDefiningOp();
    moved->dropAllUses();
    moved->moveBefore(&outside, outside.end());
    EXPECT_FALSE(memory.freesWhole());
    root->erase();
    EXPECT_EQ(&outside.back(), moved);
    EXPECT_EQ(moved->getName().getStringRef(), "test.def");
    moved->erase();
  }
  {  // An operation made in the memory but never placed in the tree outlives it.
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    Operation* loose;
    {
      ModuleMemory::Use use(memory);
      loose = make("test.loose", {.results = i32});
    }
    EXPECT_FALSE(memory.freesWhole());
    root->erase();
    EXPECT_EQ(loose->getName().getStringRef(), "test.loose");
    loose->erase();
  }
  {  // An operation from elsewhere placed in the tree, and a block from elsewhere: freed with it.
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    make("test.foreign", {}, body);
    root->getRegion(0).push_back(Block::create(&ctx));
    EXPECT_FALSE(memory.freesWhole());
    root->erase();
  }
  {  // A successor elsewhere names a block of the tree: it becomes null.
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    Operation* branch = make("test.br", {.successors = body}, &outside);
    EXPECT_FALSE(memory.freesWhole());
    root->erase();
    EXPECT_EQ(branch->getSuccessor(0), nullptr);
    branch->erase();
  }
  {  // Operands that outgrow their operation move to the heap.
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    Operation* user = &body->back();
    std::vector<Value> more(5, value);
    user->setOperands(more);
    EXPECT_FALSE(memory.freesWhole());
    root->erase();
  }
}

// Blocks move between regions as one run of the list: inside the tree's memory the tree still
// frees whole, and into a region of other memory the usual erasure takes over.
TEST_F(ModuleMemoryTest, BlocksMovedAsARunKeepOrderAndCounts) {
  for (bool elsewhere : {false, true}) {
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    Region& from = root->getRegion(0);
    Block* holderBody = nullptr;
    Operation* holder;
    {
      ModuleMemory::Use use(memory);
      from.emplaceBlock();
      from.emplaceBlock();
    }
    if (elsewhere) {
      holder = makeWithBody("test.holder", nullptr, &holderBody);
      holderBody->push_back(root);
    } else {
      ModuleMemory::Use use(memory);
      holder = makeWithBody("test.holder", body, &holderBody);
    }
    std::vector<Block*> blocks;
    for (Block& block : from) blocks.push_back(&block);
    Region& to = holder->getRegion(0);
    // The middle two, before the block already there.
    to.getBlocks().splice(to.begin(), from.getBlocks(), Region::iterator(blocks[1]),
                          Region::iterator(blocks[3]));
    std::vector<Block*> left, moved;
    for (Block& block : from) left.push_back(&block);
    for (Block& block : to) moved.push_back(&block);
    EXPECT_EQ(left, (std::vector<Block*>{blocks[0], blocks[3]}));
    EXPECT_EQ(moved, (std::vector<Block*>{blocks[1], blocks[2], holderBody}));
    EXPECT_EQ(blocks[2]->getParent(), &to);
    EXPECT_EQ(from.size(), 2u);
    EXPECT_EQ(to.size(), 3u);
    EXPECT_EQ(memory.freesWhole(), !elsewhere);
    if (elsewhere) {
      root->remove();
      holder->erase();
    }
    root->erase();
  }
}

// Operations move between blocks as one run too: between blocks of the tree's memory the tree
// still frees whole, while they lie in a block of other memory it does not, and the block that
// takes them knows their order, before operations already there and after.
TEST_F(ModuleMemoryTest, OperationsMovedAsARunKeepOrderAndCounts) {
  for (bool elsewhere : {false, true}) {
    ModuleMemory memory(&ctx);
    Operation* root = buildTree(memory);
    Block outside;
    Block* to = &outside;
    Operation* first;
    {
      ModuleMemory::Use use(memory);
      if (!elsewhere) to = root->getRegion(0).emplaceBlock();
      first = make("test.first", {});
    }
    // In the tree's memory when `to` is in the tree, on the heap when it is elsewhere.
    Operation* there = elsewhere ? make("test.there", {}, to) : nullptr;
    if (!elsewhere) {
      ModuleMemory::Use use(memory);
      there = make("test.there", {}, to);
    }
    Operation* def = &body->front();
    Operation* user = &body->back();
    to->getOperations().splice(to->begin(), body->getOperations(), body->begin(), body->end());
    body->push_back(first);
    EXPECT_EQ(user->getBlock(), to);
    EXPECT_TRUE(def->isBeforeInBlock(user));
    EXPECT_TRUE(user->isBeforeInBlock(there));
    EXPECT_EQ(memory.freesWhole(), !elsewhere);
    // Back, after the operation that their first block holds now.
    body->getOperations().splice(body->end(), to->getOperations(), Block::iterator(def),
                                 Block::iterator(there));
    EXPECT_EQ(&to->front(), there);
    EXPECT_TRUE(first->isBeforeInBlock(def));
    EXPECT_TRUE(def->isBeforeInBlock(user));
    EXPECT_TRUE(memory.freesWhole());
    if (elsewhere) there->erase();
    root->erase();
  }
}

// The root may sit in a block elsewhere, as a module in a container does; taken out and erased,
// it still frees its memory at once.
TEST_F(ModuleMemoryTest, ARootInABlockElsewhereIsStillFreedWhole) {
  Block container;
  ModuleMemory memory(&ctx);
  Operation* root = buildTree(memory);
  container.push_back(root);
  root->remove();
  EXPECT_TRUE(memory.freesWhole());
  root->erase();
  EXPECT_EQ(memory.liveObjects(), 0u);
}

}  // namespace
}  // namespace vesk

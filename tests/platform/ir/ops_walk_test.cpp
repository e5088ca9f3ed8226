// Walk order, interruption, skipping, and erasure from inside a walk.
#include <functional>
#include <string>
#include <vector>

#include "ops_fixture.h"

namespace vesk::testing {
namespace {

using WalkTest = IRTest;

// root
//   b0: a, n { b1: x, y }, c
//   b2: d
struct Tree {
  // The root is made without a block, so nothing else owns it. Names are appended in the order of
  // the picture above, which the expected strings rely on.
  explicit Tree(IRTest& t) {
    root = t.make("root", {.numRegions = 1});
    b0 = root->getRegion(0).emplaceBlock();
    b2 = root->getRegion(0).emplaceBlock();
    t.make("a", {}, b0);
    t.makeWithBody("n", b0, &b1);
    t.make("x", {}, b1);
    t.make("y", {}, b1);
    t.make("c", {}, b0);
    t.make("d", {}, b2);
  }
  // Erases everything below the root as well, so a case may erase nested operations but must leave
  // the root alive.
  ~Tree() { root->erase(); }

  // Compares addresses without reading the block, and gives "?" for a block that is not part of
  // the tree.
  std::string nameOf(Block* block) const {
    return block == b0 ? "b0" : block == b1 ? "b1" : block == b2 ? "b2" : "?";
  }

  Operation* root;
  Block* b0;
  Block* b1 = nullptr;
  Block* b2;
};

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

TEST_F(WalkTest, OrderOfOperationsAndBlocks) {
  struct Case {
    const char* what;
    std::function<void(Tree&, std::vector<std::string>&)> run;
    const char* expected;
  };
  // Copies the name into a string of its own, so what was seen stays readable after the operation
  // is erased.
  auto opName = [](Operation* op) { return op->getName().getStringRef().str(); };
  const std::vector<Case> cases = {
      {"operations, post-order",
       [&](Tree& t, auto& seen) {
         // The callback's parameter type picks what is visited, operations here and blocks further
         // down. Without an order argument the walk is post-order: x and y come before n, which
         // holds them.
         t.root->walk([&](Operation* op) { seen.push_back(opName(op)); });
       },
       "a x y n c d root"},
      {"operations, pre-order",
       [&](Tree& t, auto& seen) {
         t.root->walk<WalkOrder::PreOrder>([&](Operation* op) { seen.push_back(opName(op)); });
       },
       "root a n x y c d"},
      {"blocks, post-order",
       [](Tree& t, auto& seen) { t.root->walk([&](Block* b) { seen.push_back(t.nameOf(b)); }); },
       "b1 b0 b2"},
      {"blocks, pre-order",
       [](Tree& t, auto& seen) {
         t.root->walk<WalkOrder::PreOrder>([&](Block* b) { seen.push_back(t.nameOf(b)); });
       },
       "b0 b1 b2"},
      {"a block walk includes the block itself, last",
       [](Tree& t, auto& seen) { t.b0->walk([&](Block* b) { seen.push_back(t.nameOf(b)); }); },
       "b1 b0"},
      {"a region walk visits its blocks' operations",
       [&](Tree& t, auto& seen) {
         // Starting at the region leaves out the root, which owns it.
         t.root->getRegion(0).walk([&](Operation* op) { seen.push_back(opName(op)); });
       },
       "a x y n c d"},
      {"interrupted at x",
       [&](Tree& t, auto& seen) {
         // Returning a WalkResult lets the callback steer the walk. Stopping at x means y, and
         // also n and the root, which post-order would reach later, are not visited.
         WalkResult result = t.root->walk([&](Operation* op) {
           seen.push_back(opName(op));
           return opName(op) == "x" ? WalkResult::interrupt() : WalkResult::advance();
         });
         seen.push_back(result.wasInterrupted() ? "interrupted" : "finished");
       },
       "a x interrupted"},
      {"pre-order skips what is nested in n",
       [&](Tree& t, auto& seen) {
         t.root->walk<WalkOrder::PreOrder>([&](Operation* op) {
           seen.push_back(opName(op));
           // Skip drops just the regions of n, so x and y are missing but the walk goes on to c
           // and d.
           return opName(op) == "n" ? WalkResult::skip() : WalkResult::advance();
         });
       },
       "root a n c d"},
      {"post-order erasing each operation it reaches except the root",
       [&](Tree& t, auto& seen) {
         t.root->walk([&](Operation* op) {
           seen.push_back(opName(op));
           // By the time n is reached, x and y are already gone. The root is spared because its
           // blocks are read below and the destructor erases it.
           if (op != t.root) op->erase();
         });
         // b1 was freed together with n, so the check reads the two blocks that the root still
         // owns.
         seen.push_back(t.b0->empty() && t.b2->empty() ? "empty" : "left");
       },
       "a x y n c d root empty"},
      {"pre-order erasing each operation it reaches except the root, skipping what it held",
       [&](Tree& t, auto& seen) {
         t.root->walk<WalkOrder::PreOrder>([&](Operation* op) {
           seen.push_back(opName(op));
           if (op == t.root) return WalkResult::advance();
           op->erase();
           // Erasing n frees b1, x and y too; skip keeps the walk from entering regions that no
           // longer exist.
           return WalkResult::skip();
         });
         seen.push_back(t.b0->empty() && t.b2->empty() ? "empty" : "left");
       },
       "root a n c d empty"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, since some cases take theirs apart.
    Tree tree(*this);
    std::vector<std::string> seen;
    c.run(tree, seen);
    EXPECT_EQ(join(seen), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vesk::testing

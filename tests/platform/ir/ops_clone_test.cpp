// Cloning with a mapping: deep, with blocks, successor operands and uses that precede their
// definitions; values from outside map through the mapping or stay.
#include <vector>

#include "ops_fixture.h"
#include "vesk/IR/IRMapping.h"

namespace vesk::testing {
namespace {

class CloneTest : public IRTest {
 public:
  // test.func (uses `outside` and `kept`, defined before it in `holder`):
  //   entry(%a): test.br -> later(%a)          forward to a block defined after
  //   middle:    test.use %late               a use before its definition
  //              test.br -> later(%late)
  //   later(%b): %late = test.def %b, %outside
  //              test.nest { inner: test.use %late, %kept; test.br -> inner }
  void build() {
    Type i32 = builder.getI32Type();
    Block* top;
    holder = makeWithBody("test.holder", nullptr, &top);
    outside = make("test.outside", {.results = {i32}}, top)->getResult(0);
    kept = make("test.kept", {.results = {i32}}, top)->getResult(0);
    func = make(
        "test.func",
        {.attrs = {builder.getNamedAttr("sym_name", builder.getStringAttr("f"))}, .numRegions = 1},
        top);
    Region& r = func->getRegion(0);
    Location loc = builder.getUnknownLoc();
    Block* entry = builder.createBlock(&r, r.end(), {i32}, {loc});
    Block* middle = builder.createBlock(&r);
    Block* later = builder.createBlock(&r, r.end(), {i32}, {loc});
    Value late =
        make("test.def", {.results = {i32}, .operands = {later->getArgument(0), outside}}, later)
            ->getResult(0);
    Block* inner;
    makeWithBody("test.nest", later, &inner);
    make("test.use", {.operands = {late, kept}}, inner);
    make("test.br", {.successors = {inner}}, inner);
    make("test.br", {.successors = {later}, .successorOperands = {{entry->getArgument(0)}}}, entry);
    make("test.use", {.operands = {late}}, middle);
    make("test.br", {.successors = {later}, .successorOperands = {{late}}}, middle);
  }

  // Every operand and successor of `copy` lies inside it, or is one of the allowed values.
  void expectSelfContained(Operation* copy, Value allowedA, Value allowedB) {
    copy->walk([&](Operation* op) {
      for (Value v : op->getOperands()) {
        if (v == allowedA || v == allowedB) continue;
        Operation* parent = v.getParentRegion()->getParentOp();
        EXPECT_TRUE(copy->isAncestor(parent)) << printToString(op);
      }
      for (Block* succ : op->getSuccessors())
        EXPECT_TRUE(copy->isAncestor(succ->getParentOp())) << printToString(op);
    });
  }

  Operation* holder = nullptr;
  Operation* func = nullptr;
  Value outside, kept;
};

TEST_F(CloneTest, DeepCopyMapsValuesBlocksAndSuccessorOperands) {
  build();
  IRMapping mapper;
  Operation* copy = func->clone(mapper);
  holder->getRegion(0).front().push_back(copy);
  EXPECT_EQ(printToString(copy), printToString(func));
  expectSelfContained(copy, outside, kept);
  Block& entry = func->getRegion(0).front();
  EXPECT_EQ(mapper.lookup(&entry), &copy->getRegion(0).front());
  EXPECT_EQ(mapper.lookup(entry.getArgument(0)), copy->getRegion(0).front().getArgument(0));
  EXPECT_EQ(mapper.lookup(func->getRegion(0).back().getArgument(0)),
            copy->getRegion(0).back().getArgument(0));
  EXPECT_EQ(copy->getAttrDictionary(), func->getAttrDictionary());

  // A value from outside that the mapping holds is replaced in the copy.
  Value replacement =
      make("test.replacement", {.results = {builder.getI32Type()}}, &holder->getRegion(0).front())
          ->getResult(0);
  IRMapping remap;
  remap.map(outside, replacement);
  Operation* second = func->clone(remap);
  holder->getRegion(0).front().push_back(second);
  expectSelfContained(second, replacement, kept);
  EXPECT_EQ(cast<OpResult>(remap.lookup(outside)).getOwner()->getName().getStringRef(),
            "test.replacement");
  EXPECT_TRUE(replacement.hasOneUse());
  holder->erase();
}

TEST_F(CloneTest, OptionsLeaveOutRegionsOrOperands) {
  build();
  Operation* shallow = func->cloneWithoutRegions();
  EXPECT_EQ(shallow->getNumRegions(), 1u);
  EXPECT_TRUE(shallow->getRegion(0).empty());
  EXPECT_EQ(printToString(shallow), "test.func {sym_name = \"f\"}\n");
  shallow->destroy();

  Operation& br = func->getRegion(0).front().back();
  Operation* bare = br.clone(Operation::CloneOptions::all().cloneOperands(false));
  EXPECT_EQ(bare->getNumOperands(), 0u);
  EXPECT_EQ(bare->getSuccessor(0), br.getSuccessor(0));
  EXPECT_TRUE(bare->getSuccessorOperands(0).empty());
  bare->destroy();
  holder->erase();
}

TEST_F(CloneTest, RegionCopiesGoBeforeAGivenBlock) {
  build();
  Region& body = func->getRegion(0);
  Block* entry = &body.front();
  IRMapping mapper;
  body.cloneInto(&body, Region::iterator(entry), mapper);
  EXPECT_EQ(body.size(), 6u);
  Block* copiedEntry = mapper.lookup(entry);
  EXPECT_EQ(&body.front(), copiedEntry);
  // The copies branch among themselves; the originals keep their predecessors.
  Block* later = &body.back();
  auto predecessors = [](Block* block) {
    return std::vector<Block*>(block->getPredecessors().begin(), block->getPredecessors().end());
  };
  std::vector<Block*> original = predecessors(later);
  std::vector<Block*> copied = predecessors(mapper.lookup(later));
  ASSERT_EQ(copied.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) EXPECT_EQ(copied[i], mapper.lookup(original[i]));
  holder->erase();
}

}  // namespace
}  // namespace vesk::testing

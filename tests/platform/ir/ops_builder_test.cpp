// OpBuilder insertion points, operation classes, attributes of an operation, symbols.
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/SymbolTable.h"

namespace vesk::testing {
namespace {

// The operation classes here give the tests a typed view of generic operations: `AddOp` supplies
// just a name and relies on the inherited build, while `ConstOp` adds a build that fills the state
// from an integer. The tests create operations through the builder's insertion point or the
// fixture's `make`, then check the outcome through block order, printed text, attribute
// dictionaries and use lists.
class AddOp : public Op<AddOp> {
 public:
  using Op::Op;
  static zarn::StringRef getOperationName() { return "test.add"; }
};

// A class with a build of its own next to the generic one.
class ConstOp : public Op<ConstOp> {
 public:
  using Op::build;
  using Op::Op;
  static zarn::StringRef getOperationName() { return "test.const"; }
  // Reached through `create`, which passes on the arguments after the location. The value is
  // narrowed to 32 bits to fit the i32 attribute.
  static void build(OpBuilder& builder, OperationState& state, int64_t value) {
    state.addTypes(builder.getI32Type());
    state.addAttribute("value", builder.getI32IntegerAttr(static_cast<int32_t>(value)));
  }
  // Relies on `build` having added exactly one result type.
  Value getResult() { return getOperation()->getResult(0); }
};

using BuilderTest = IRTest;

std::vector<std::string> namesIn(Block* block) {
  std::vector<std::string> names;
  for (Operation& op : *block) names.push_back(op.getName().getStringRef().str());
  return names;
}

TEST_F(BuilderTest, CreateInsertsAtThePointAndStaysAfterIt) {
  OwningOpRef<Operation*> holder(make("test.holder", {.numRegions = 1}));
  Region& region = holder->getRegion(0);
  // Creating a block also moves the insertion point into it, so the operations below need no
  // explicit point.
  Block* block = builder.createBlock(&region);
  EXPECT_EQ(builder.getInsertionBlock(), block);

  ConstOp one = ConstOp::create(builder, builder.getUnknownLoc(), 1);
  AddOp add = AddOp::create(builder, builder.getUnknownLoc(), TypeRange(builder.getI32Type()),
                            ValueRange{one.getResult(), one.getResult()});
  {
    // Restores the insertion point at the end of the scope, so "test.last" lands after the add
    // despite the moves made in between.
    OpBuilder::InsertionGuard guard(builder);
    builder.setInsertionPoint(add);
    builder.create(OperationState(builder.getUnknownLoc(), "test.before_add"));
    builder.setInsertionPointToStart(block);
    builder.create(OperationState(builder.getUnknownLoc(), "test.first"));
    // "test.const" is no longer first in the block, but the point is set relative to the operation
    // itself, so this still lands directly behind it.
    builder.setInsertionPointAfter(one);
    builder.create(OperationState(builder.getUnknownLoc(), "test.after_one"));
  }
  builder.create(OperationState(builder.getUnknownLoc(), "test.last"));
  // The block grows from const, add to const, before_add, add; then first goes in front, after_one
  // goes behind const, and last goes to the end.
  EXPECT_EQ(namesIn(block), (std::vector<std::string>{"test.first", "test.const", "test.after_one",
                                                      "test.before_add", "test.add", "test.last"}));

  // Blocks go before the one given, and the point moves into the new block.
  Block* before = builder.createBlock(block, {builder.getF32Type()}, {});
  EXPECT_EQ(&region.front(), before);
  EXPECT_EQ(before->getNumArguments(), 1u);
  EXPECT_EQ(builder.getInsertionBlock(), before);

  // Without an insertion point the builder still creates the operation but puts it in no block, so
  // the test has to destroy it itself.
  builder.clearInsertionPoint();
  Operation* loose = builder.create(OperationState(builder.getUnknownLoc(), "test.loose"));
  EXPECT_EQ(loose->getBlock(), nullptr);
  loose->destroy();
}

TEST_F(BuilderTest, OperationClassesMatchByName) {
  Block block;
  builder.setInsertionPointToEnd(&block);
  ConstOp constant = builder.create<ConstOp>(builder.getUnknownLoc(), 7);
  // The name starts with "test.const" but is longer, so a match on the prefix alone would wrongly
  // accept it.
  Operation* other = make("test.constant", {}, &block);
  EXPECT_TRUE(isa<ConstOp>(constant.getOperation()));
  EXPECT_FALSE(isa<ConstOp>(other));
  EXPECT_FALSE(dyn_cast<AddOp>(constant.getOperation()));
  EXPECT_EQ(cast<ConstOp>(constant.getOperation()), constant);
  EXPECT_EQ(constant->getAttrOfType<IntegerAttr>("value").getInt(), 7);
  EXPECT_EQ(printToString(constant), "%0: i32 = test.const {value = 7: i32}\n");

  unsigned seen = 0;
  // The callback's parameter type filters the walk: the block holds two operations, but just the
  // `ConstOp` is visited.
  block.walk([&](ConstOp op) {
    EXPECT_EQ(op, constant);
    ++seen;
  });
  EXPECT_EQ(seen, 1u);
}

TEST_F(BuilderTest, AttributesKeepTheirOrderInOneUniquedDictionary) {
  Block block;
  Operation* a = make("test.op", {}, &block);
  Operation* b = make("test.op", {}, &block);
  EXPECT_TRUE(a->getAttrs().empty());
  EXPECT_TRUE(a->getAttrDictionary().empty());

  // Both operations get equal attributes in the same order, so they must end up with the same
  // dictionary.
  for (Operation* op : {a, b}) {
    op->setAttr("first", builder.getI32IntegerAttr(1));
    op->setAttr("second", builder.getUnitAttr());
    op->setAttr("third", builder.getStringAttr("x"));
  }
  EXPECT_EQ(a->getAttrDictionary(), b->getAttrDictionary());

  // Replacing a value keeps the entry's position, so "first" stays at index 0. The dictionary was
  // shared until now, and the print of `b` below shows that the change does not reach it.
  a->setAttr("first", builder.getI32IntegerAttr(2));
  EXPECT_EQ(a->getAttrs()[0].getNameStr(), "first");
  // Removal hands back the attribute it took out, and a second removal of the same name gives
  // null.
  EXPECT_EQ(a->removeAttr("second"), builder.getUnitAttr());
  EXPECT_FALSE(a->removeAttr("second"));
  EXPECT_EQ(printToString(a), "test.op {first = 2: i32, third = \"x\"}\n");
  EXPECT_EQ(printToString(b), "test.op {first = 1: i32, second, third = \"x\"}\n");
  // Setting a null attribute removes the entry. Once "first" is removed too, the list is empty,
  // which proves "third" is gone.
  a->setAttr("third", Attribute());
  a->removeAttr("first");
  EXPECT_TRUE(a->getAttrs().empty());
}

TEST_F(BuilderTest, SymbolsAreFoundInTheFirstBlock) {
  Block* body;
  OwningOpRef<Operation*> module(makeWithBody("test.module", nullptr, &body));
  Operation* f = make("test.func", {}, body);
  Operation* g = make("test.func", {}, body);
  make("test.other", {}, body);
  SymbolTable::setSymbolName(f, "f");
  SymbolTable::setSymbolName(g, builder.getStringAttr("g"));
  EXPECT_EQ(SymbolTable::getSymbolName(g).getValue(), "g");
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module.get(), "g"), g);
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module.get(), "f"), f);
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module.get(), "h"), nullptr);
  // The lookup searches the operations inside the one given, not that operation itself. `f`
  // carries the name but has no region to search, so the result is null.
  EXPECT_EQ(SymbolTable::lookupSymbolIn(f, "f"), nullptr);
}

// The quick form makes what the general one makes: the same printed form and use lists.
TEST_F(BuilderTest, LeafOperationsMatchTheGeneralForm) {
  OwningOpRef<Operation*> holder(make("test.holder", {.numRegions = 1}));
  Block* block = builder.createBlock(&holder->getRegion(0));
  Type i32 = builder.getI32Type();
  NamedAttribute value = builder.getNamedAttr("value", builder.getI32IntegerAttr(7));
  DictionaryAttr attrs = builder.getDictionaryAttr(value);
  Location loc = builder.getUnknownLoc();

  Value one = make("test.const", {.results = i32, .attrs = value}, block)->getResult(0);
  // A leaf takes its operands as a pointer and a count, so null with 0 means none. The builder's
  // point is the end of the block, which places this after the constant made by `make`.
  Operation* leaf = builder.insert(
      Operation::createLeaf(loc, ctx.getOperationName("test.const"), i32, nullptr, 0, attrs));
  Value two = leaf->getResult(0);
  const Value operands[] = {one, two, one};
  Operation* sum = builder.insert(Operation::createLeaf(
      loc, ctx.getOperationName("test.add"), i32, operands, 3, DictionaryAttr::get(&ctx, {})));
  // `operands + 1` with a count of 1 passes just `two`. The null type means no result, and the
  // null dictionary stands for no attributes, as the empty one does for the add above.
  builder.insert(Operation::createLeaf(loc, ctx.getOperationName("test.use"), Type(), operands + 1,
                                       1, DictionaryAttr()));

  EXPECT_EQ(printToString(holder.get()),
            "test.holder\n"
            "  block0:\n"
            "    %0: i32 = test.const {value = 7: i32}\n"
            "    %1: i32 = test.const {value = 7: i32}\n"
            "    %2: i32 = test.add %0, %1, %0\n"
            "    test.use %1\n");
  EXPECT_EQ(leaf->getAttrDictionary(), attrs);
  EXPECT_TRUE(sum->getAttrs().empty());
  // Uses are counted per operand, not per user: the add takes `one` twice. `two` is used once by
  // the add and once by "test.use".
  EXPECT_EQ(std::distance(one.getUses().begin(), one.getUses().end()), 2);
  EXPECT_EQ(std::distance(two.getUses().begin(), two.getUses().end()), 2);
  // Erasing the add must unlink its three operands from the use lists, which takes `one` from 2
  // uses to 0 and `two` from 2 to 1.
  sum->erase();
  EXPECT_TRUE(one.use_empty());
  EXPECT_TRUE(two.hasOneUse());
}

TEST_F(BuilderTest, ZeroAttributes) {
  Type i16 = builder.getIntegerType(16);
  EXPECT_EQ(builder.getZeroAttr(i16), builder.getIntegerAttr(i16, 0));
  EXPECT_EQ(builder.getZeroAttr(builder.getF32Type()),
            builder.getFloatAttr(builder.getF32Type(), 0.0));
  // The zero of a vector type is a splat whose single value is the element type's own zero.
  auto splat = dyn_cast<DenseElementsAttr>(builder.getZeroAttr(VectorType::get({4}, i16)));
  ASSERT_TRUE(splat);
  EXPECT_TRUE(splat.isSplat());
  EXPECT_EQ(splat.getSplatValue(), builder.getIntegerAttr(i16, 0));
  // A type without a zero value gives a null attribute, so callers must check the result.
  EXPECT_FALSE(builder.getZeroAttr(builder.getNoneType()));
}

}  // namespace
}  // namespace vesk::testing

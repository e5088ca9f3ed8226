// Erasing half-built IR: values and blocks still used from elsewhere, across regions. Meant to
// run under the address sanitizer too, where a stale use or a leak fails the test.
#include <functional>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "vesk/IR/OpDefinition.h"

namespace vesk::testing {
namespace {

class EraseTest : public IRTest {
 public:
  // module
  //   %top = test.def
  //   test.func A:  entry(%arg): %inner = test.inner %top; test.br -> exit(%inner)
  //                 exit(%x):    test.use %x
  //   test.func B:  entry:       test.use %inner, %arg; test.br -> exit(%inner)   (A's values)
  void build() {
    Type i32 = builder.getI32Type();
    Block* body;
    module = makeWithBody("test.module", nullptr, &body);
    top = make("test.def", {.results = {i32}}, body);
    funcA = make("test.func", {.numRegions = 1}, body);
    funcB = make("test.func", {.numRegions = 1}, body);
    Region& a = funcA->getRegion(0);
    Block* entryA = builder.createBlock(&a, a.end(), {i32}, {builder.getUnknownLoc()});
    exitA = builder.createBlock(&a, a.end(), {i32}, {builder.getUnknownLoc()});
    Value inner = make("test.inner", {.results = {i32}, .operands = {top->getResult(0)}}, entryA)
                      ->getResult(0);
    make("test.br", {.successors = {exitA}, .successorOperands = {{inner}}}, entryA);
    make("test.use", {.operands = {exitA->getArgument(0)}}, exitA);
    Block* entryB = funcB->getRegion(0).emplaceBlock();
    make("test.use", {.operands = {inner, entryA->getArgument(0)}}, entryB);
    make("test.br", {.successors = {exitA}, .successorOperands = {{inner}}}, entryB);
  }

  Operation* module = nullptr;
  Operation* top = nullptr;
  Operation* funcA = nullptr;
  Operation* funcB = nullptr;
  Block* exitA = nullptr;
};

struct EraseCase {
  const char* what;
  std::function<void(EraseTest&)> erase;
  // The module as it prints afterwards; empty when it is gone.
  const char* expected;
};

TEST_F(EraseTest, HalfBuiltModules) {
  const std::vector<EraseCase> cases = {
      {"the whole module at once", [](EraseTest& t) { t.module->erase(); }, ""},
      {"the module through an owning reference going out of scope",
       [](EraseTest& t) { OwningOpRef<Operation*> owner(t.module); }, ""},
      {"a function whose values the other still uses", [](EraseTest& t) { t.funcA->erase(); },
       R"(test.module
  block0:
    %0: i32 = test.def
    test.func
      block1:
        test.use <<null>>, <<null>>
        test.br -> <<null>>(<<null>>)
)"},
      {"the other function first, then the first",
       [](EraseTest& t) {
         t.funcB->erase();
         t.funcA->erase();
       },
       R"(test.module
  block0:
    %0: i32 = test.def
)"},
      {"a block that branches in both functions name", [](EraseTest& t) { t.exitA->erase(); },
       R"(test.module
  block0:
    %0: i32 = test.def
    test.func
      block1(%1: i32):
        %2: i32 = test.inner %0
        test.br -> <<null>>(%2)
    test.func
      block2:
        test.use %2, %1
        test.br -> <<null>>(%2)
)"},
      {"a definition still used inside a nested region", [](EraseTest& t) { t.top->erase(); },
       R"(test.module
  block0:
    test.func
      block1(%0: i32):
        %1: i32 = test.inner <<null>>
        test.br -> block2(%1)
      block2(%2: i32):
        test.use %2
    test.func
      block3:
        test.use %1, %0
        test.br -> block2(%1)
)"},
      {"references dropped first, then the functions' bodies taken away",
       [](EraseTest& t) {
         t.module->dropAllReferences();
         Region empty;
         t.funcA->getRegion(0).takeBody(empty);
         t.funcB->getRegion(0).takeBody(empty);
       },
       R"(test.module
  block0:
    %0: i32 = test.def
    test.func
    test.func
)"},
  };
  for (const EraseCase& c : cases) {
    build();
    c.erase(*this);
    if (*c.expected) {
      EXPECT_EQ(printToString(module), c.expected) << c.what;
      module->erase();
    }
  }
}

TEST_F(EraseTest, StateRegionsMoveIntoTheOperation) {
  build();
  OperationState state(builder.getUnknownLoc(), "test.wrapper");
  Region* body = state.addRegion();
  // The module moves into the region of the new operation, still half-built.
  module->remove();
  body->emplaceBlock()->push_back(module);
  state.addRegion();
  Operation* wrapper = Operation::create(state);
  EXPECT_TRUE(body->empty());
  ASSERT_EQ(wrapper->getNumRegions(), 2u);
  EXPECT_EQ(module->getParentOp(), wrapper);
  EXPECT_TRUE(wrapper->getRegion(1).empty());
  wrapper->erase();
}

TEST_F(EraseTest, BlocksOutsideAnyRegionOwnTheirOperations) {
  build();
  // A block taken out of its region, still branched to, then deleted by its holder.
  exitA->remove();
  delete exitA;
  EXPECT_FALSE(funcB->getRegion(0).front().back().getSuccessor(0));
  module->erase();
}

}  // namespace
}  // namespace vesk::testing

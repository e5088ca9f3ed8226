// The printed form, compared as text: a module of the shape the design shows, then smaller
// cases of numbering, successors, locations and damaged IR.
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ops_fixture.h"

namespace vesk::testing {
namespace {

using PrinterTest = IRTest;

// Numbers follow position in the text over the whole module, not per region: block0 is the
// module's body, 1 and 2 belong to the function, and 3 to 5 to the selection nested in block 2.
TEST_F(PrinterTest, ModuleWithFunctionSelectionAndBranches) {
  Type si32 = builder.getIntegerType(32, true);
  Type i1 = builder.getI1Type();
  Block* moduleBody;
  Operation* module = makeWithBody("spirv.module", nullptr, &moduleBody);
  module->setAttr("addressing_model", builder.getStringAttr("Logical"));
  module->setAttr("memory_model", builder.getStringAttr("GLSL450"));
  // Attributes print in the order given here, with type ahead of sym_name, so they are not sorted
  // by name.
  make("spirv.GlobalVariable",
       {.attrs = {builder.getNamedAttr("type", builder.getTypeAttr(si32)),
                  builder.getNamedAttr("sym_name", builder.getStringAttr("total"))}},
       moduleBody);
  Operation* func = make(
      "spirv.Func",
      {.attrs = {builder.getNamedAttr("sym_name", builder.getStringAttr("magnitude")),
                 builder.getNamedAttr("function_type",
                                      builder.getTypeAttr(builder.getFunctionType(si32, si32)))},
       .numRegions = 1},
      moduleBody);

  Region& body = func->getRegion(0);
  Block* entry = builder.createBlock(&body, body.end(), {si32}, {builder.getUnknownLoc()});
  Block* tail = builder.createBlock(&body);
  Value arg = entry->getArgument(0);
  Value zero = make("spirv.Constant",
                    {.results = {si32},
                     .attrs = {builder.getNamedAttr("value", builder.getIntegerAttr(si32, 0))}},
                    entry)
                   ->getResult(0);
  // The one operation with a known location; the rest have an unknown one, for which the printer
  // writes no "at" part.
  Location fileLoc = FileLineColLoc::get(&ctx, "abs.comp", 3, 7);
  Value less = make("spirv.SLessThan", {.results = {i1}, .operands = {arg, zero}}, entry, fileLoc)
                   ->getResult(0);
  make("spirv.Branch", {.successors = {tail}}, entry);

  // Appended to tail before its own region is filled. Its result is numbered %3 on its own line,
  // ahead of %4 and %5 inside the region, and the later AddressOf gets %6.
  Operation* selection = make("spirv.Selection", {.results = {si32}, .numRegions = 1}, tail);
  Region& construct = selection->getRegion(0);
  Block* header = builder.createBlock(&construct);
  Block* negate = builder.createBlock(&construct);
  Block* merge =
      builder.createBlock(&construct, construct.end(), {si32}, {builder.getUnknownLoc()});
  // Prints as "%2 -> block4, block5(%0)": the plain operand comes before the arrow, each successor
  // operand follows its block in parentheses, and an empty group prints no parentheses at all.
  make("spirv.BranchConditional",
       {.operands = {less}, .successors = {negate, merge}, .successorOperands = {{}, {arg}}},
       header);
  Value negated =
      make("spirv.SNegate", {.results = {si32}, .operands = {arg}}, negate)->getResult(0);
  make("spirv.Branch", {.successors = {merge}, .successorOperands = {{negated}}}, negate);
  make("spirv.Merge", {.operands = {merge->getArgument(0)}}, merge);

  // The variable is named by a symbol attribute rather than an operand, so it prints as @"total"
  // inside the braces and takes no value number.
  Value address =
      make("spirv.AddressOf",
           {.results = {si32},
            .attrs = {builder.getNamedAttr("variable", builder.getSymbolRefAttr("total"))}},
           tail)
          ->getResult(0);
  // A unit attribute prints as its bare name, without "= value".
  make("spirv.Store",
       {.operands = {address, selection->getResult(0)},
        .attrs = {builder.getNamedAttr("volatile", builder.getUnitAttr()),
                  builder.getNamedAttr("alignment", builder.getI32IntegerAttr(4))}},
       tail);
  make("spirv.ReturnValue", {.operands = {selection->getResult(0)}}, tail);

  // Compares the full text, so indentation counts: a block header sits two spaces deeper than its
  // operation, and the block's operations two deeper again.
  EXPECT_EQ(printToString(module),
            R"(spirv.module {addressing_model = "Logical", memory_model = "GLSL450"}
  block0:
    spirv.GlobalVariable {type = si32, sym_name = "total"}
    spirv.Func {sym_name = "magnitude", function_type = fn<(si32), (si32)>}
      block1(%0: si32):
        %1: si32 = spirv.Constant {value = 0: si32}
        %2: i1 = spirv.SLessThan %0, %1 at "abs.comp":3:7
        spirv.Branch -> block2
      block2:
        %3: si32 = spirv.Selection
          block3:
            spirv.BranchConditional %2 -> block4, block5(%0)
          block4:
            %4: si32 = spirv.SNegate %0
            spirv.Branch -> block5(%4)
          block5(%5: si32):
            spirv.Merge %5
        %6: si32 = spirv.AddressOf {variable = @"total"}
        spirv.Store %6, %3 {volatile, alignment = 4: i32}
        spirv.ReturnValue %3
)");
  // The module is in no block, so the test has to erase it; this takes all nested operations
  // along.
  module->erase();
}

// One row of the table below. The builder gets the running fixture, so that the IR lives in that
// test's context, and the operation it returns may be nested in a larger one.
struct PrintCase {
  const char* what;
  // Builds the IR and returns the operation to print (erased afterwards).
  std::function<Operation*(PrinterTest&)> build;
  const char* expected;
};

TEST_F(PrinterTest, Cases) {
  const std::vector<PrintCase> cases = {
      {"a switch lists its default, then its cases with their operands",
       [](PrinterTest& t) {
         Type i32 = t.builder.getI32Type();
         Operation* func = t.make("test.func", {.numRegions = 1});
         Region& r = func->getRegion(0);
         Block* entry = t.builder.createBlock(&r, r.end(), {i32}, {t.builder.getUnknownLoc()});
         Block* fallback = t.builder.createBlock(&r);
         Block* one = t.builder.createBlock(&r, r.end(), {i32}, {t.builder.getUnknownLoc()});
         Block* seven = t.builder.createBlock(&r);
         Value sel = entry->getArgument(0);
         Value c = t.make("test.c", {.results = {i32}}, entry)->getResult(0);
         // Two literals for three successors: the first successor is the default and has none, so
         // 1 goes with block2 and 7 with block3.
         Attribute literals = t.builder.getArrayAttr(
             {t.builder.getI32IntegerAttr(1), t.builder.getI32IntegerAttr(7)});
         // The attributes print after the successors, and the blocks without operations still
         // print their header line.
         t.make("spirv.Switch",
                {.operands = {sel},
                 .attrs = {t.builder.getNamedAttr("literals", literals)},
                 .successors = {fallback, one, seven},
                 .successorOperands = {{}, {c}, {}}},
                entry);
         return func;
       },
       R"(test.func
  block0(%0: i32):
    %1: i32 = test.c
    spirv.Switch %0 -> block1, block2(%1), block3 {literals = [1: i32, 7: i32]}
  block1:
  block2(%2: i32):
  block3:
)"},
      {"several results, a name location, an empty region and a second region",
       [](PrinterTest& t) {
         // Made without a block, so it is printed as the top operation. Both results are listed
         // with their types before the name, separated by a comma.
         Operation* op =
             t.make("test.pair",
                    {.results = {t.builder.getIntegerType(32, true), t.builder.getF32Type()},
                     .numRegions = 2},
                    nullptr, NameLoc::get(t.builder.getStringAttr("pair")));
         // Region 0 stays without blocks and leaves no trace in the output, so the block of region
         // 1 is block0.
         t.make("test.inner", {}, op->getRegion(1).emplaceBlock());
         return op;
       },
       R"(%0: si32, %1: f32 = test.pair at "pair"
  block0:
    test.inner
)"},
      {"blocks and values take the numbers of their place, not of their first mention",
       [](PrinterTest& t) {
         Operation* func = t.make("test.func", {.numRegions = 1});
         Region& r = func->getRegion(0);
         Block* a = t.builder.createBlock(&r);
         Block* b = t.builder.createBlock(&r);
         Block* c = t.builder.createBlock(&r);
         // The definition is in the last block while its use is in the middle one, so %0 appears
         // in the text before the line that defines it.
         Value late = t.make("test.def", {.results = {t.builder.getI1Type()}}, c)->getResult(0);
         // The first block mentioned is c, yet it prints as block2 because it is third in the
         // region; numbering by first mention would make it block1.
         t.make("test.br", {.successors = {c}}, a);
         t.make("test.use", {.operands = {late}}, b);
         t.make("test.br", {.successors = {a}}, b);
         return func;
       },
       R"(test.func
  block0:
    test.br -> block2
  block1:
    test.use %0
    test.br -> block0
  block2:
    %0: i1 = test.def
)"},
      {"a value defined outside the printed operation is numbered after those inside",
       [](PrinterTest& t) {
         Type i32 = t.builder.getI32Type();
         Block* outer;
         t.makeWithBody("test.module", nullptr, &outer);
         Value outside = t.make("test.def", {.results = {i32}}, outer)->getResult(0);
         Block* body;
         Operation* wrap = t.makeWithBody("test.wrap", outer, &body);
         // The operand outside is met first on this line but gets %1, since the result defined
         // inside the printed operation takes %0.
         Value inner =
             t.make("test.inner", {.results = {i32}, .operands = {outside}}, body)->getResult(0);
         t.make("test.use", {.operands = {inner, outside}}, body);
         // Returns the inner operation, so the definition of outside is not printed; the cleanup
         // below climbs from here to the module.
         return wrap;
       },
       R"(test.wrap
  block0:
    %0: i32 = test.inner %1
    test.use %0, %1
)"},
      {"uses of an erased definition and branches to an erased block print as null",
       [](PrinterTest& t) {
         Operation* func = t.make("test.func", {.numRegions = 1});
         Region& r = func->getRegion(0);
         Block* a = t.builder.createBlock(&r);
         Block* b = t.builder.createBlock(&r);
         Operation* def = t.make("test.def", {.results = {t.builder.getI1Type()}}, a);
         t.make("test.use", {.operands = {def->getResult(0)}}, a);
         t.make("test.br", {.successors = {b}}, a);
         // Erased while test.use still refers to its result: the operand stays in place as null
         // and prints as <<null>>.
         def->erase();
         // The same for a successor: the branch keeps its slot, and with b gone block0 is the one
         // block left to print.
         b->erase();
         return func;
       },
       R"(test.func
  block0:
    test.use <<null>>
    test.br -> <<null>>
)"},
  };
  for (const PrintCase& c : cases) {
    Operation* printed = c.build(*this);
    EXPECT_EQ(printToString(printed), c.expected) << c.what;
    // A case may return a nested operation, so the cleanup climbs to the outermost parent and
    // erases that; erasing the printed one alone would leave its surroundings behind.
    Operation* top = printed;
    while (top->getParentOp()) top = top->getParentOp();
    top->erase();
  }
}

TEST_F(PrinterTest, BlockPrintsItsHeaderThenItsOperations) {
  Block* body;
  Operation* op = makeWithBody("test.wrap", nullptr, &body);
  body->addArgument(builder.getF32Type(), builder.getUnknownLoc());
  make("test.use", {.operands = {body->getArgument(0)}}, body);
  std::ostringstream os;
  // Printing a block directly starts its header at column 0 and indents its operations by two,
  // without the extra level it has under test.wrap.
  body->print(os);
  EXPECT_EQ(os.str(), "block0(%0: f32):\n  test.use %0\n");
  op->erase();
}

// Records the largest piece that the printer hands over at once.
class LargestWrite : public std::streambuf {
 public:
  // Size of one write, not a running total, so it shows how much text was gathered before being
  // passed on.
  std::streamsize largest = 0;

 protected:
  // Throws the text away but reports it all as written, since a smaller count would tell the
  // stream that the write failed.
  std::streamsize xsputn(const char*, std::streamsize count) override {
    largest = std::max(largest, count);
    return count;
  }
  // Single characters arrive here, as the buffer has no storage of its own. They are dropped and
  // not measured, and returning something other than end-of-file signals success.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// A line of many values with long types, a block's arguments here, is written out as it goes
// rather than held whole: such a line can be gigabytes long.
TEST_F(PrinterTest, ALongLineIsWrittenOutAsItGoes) {
  // Each argument's type prints about 5 KB; the line, some 500 KB.
  constexpr size_t kInputs = 1000, kArguments = 100;
  Type i32 = builder.getI32Type();
  // One parameter costs about five characters, "i32, ", so 1000 of them give the 5 KB per type.
  Type wide = builder.getFunctionType(std::vector<Type>(kInputs, i32), {});
  Block* body;
  Operation* op = makeWithBody("test.wrap", nullptr, &body);
  // All arguments share one type, so the IR stays small while its printed line is long.
  for (size_t i = 0; i < kArguments; ++i) body->addArgument(wide, builder.getUnknownLoc());
  LargestWrite sink;
  std::ostream os(&sink);
  printOperation(os, op);
  // The limit is 131,072 bytes, about a quarter of the line: a printer that held the whole line
  // would exceed it, while one that gathers a few types of 5 KB before writing stays below.
  EXPECT_LT(sink.largest, 128 * 1024);
  op->erase();
}

}  // namespace
}  // namespace vesk::testing

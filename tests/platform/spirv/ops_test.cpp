/*
 * Checks the operation classes listed in SPIRVOps.def against a context's registry, then builds a
 * few of them. The .def list is expanded once into a static table of class name, operation name
 * and terminator flag, which the first test walks and compares with what the context reports. The
 * other tests create a module, point an OpBuilder at the end of its body and add operations there.
 * Each test has its own VeskContext and registers the dialect before it looks up names or builds,
 * so the constant table is all they could share.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vesk/IR/Builders.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"

namespace vesk::spirv {
namespace {

// One entry of the .def list. The class name is the macro argument turned into text and serves to
// label failures, while the name comes from the class itself, so the two can differ in form.
struct Row {
  const char* className;
  zarn::StringRef name;
  bool terminator;
};

namespace row_traits {
// These constants give the trait names a meaning as plain booleans while the table is expanded.
// Only Terminator is true, so an expression such as NoTerminator | SingleBlock comes out false and
// one that includes Terminator comes out true.
constexpr bool None = false;
constexpr bool Terminator = true;
constexpr bool NoTerminator = false, SymbolTable = false, SingleBlock = false,
               IsolatedFromAbove = false;
}  // namespace row_traits

// The using directive must stay inside this function: it lets the expanded trait expressions find
// the constants above. The table is built on the first call and the same vector is returned
// afterwards.
const std::vector<Row>& rows() {
  using namespace row_traits;
  static const std::vector<Row> table = {
#define SPIRV_OP(CLASS, NAME, TRAITS) {#CLASS, CLASS::getOperationName(), (TRAITS)},
#include "vesk/SPIRVDialect/SPIRVOps.def"
  };
  return table;
}

TEST(SPIRVOps, EveryRowRegisteredWithItsName) {
  VeskContext context;
  registerSPIRVDialect(context);
  registerSPIRVDialect(context);  // a second time is harmless
  std::set<std::string> names;
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.className);
    // The set refuses a second equal name, so two rows claiming one operation name fail here.
    EXPECT_TRUE(names.insert(row.name.str()).second) << "two rows named " << row.name.str();
    // Stops the test before the terminator flag is read through a name that was not registered.
    ASSERT_TRUE(context.isOperationRegistered(row.name));
    OperationName name = context.getOperationName(row.name);
    EXPECT_EQ(name.isTerminator(), row.terminator);
  }
  // The loop above takes its expected flag from the .def list, so a wrong trait there could agree
  // with itself. These names are spelled out by hand as an independent check.
  const std::set<std::string> terminators = {"spirv.Branch",          "spirv.BranchConditional",
                                             "spirv.Switch",          "spirv.Return",
                                             "spirv.ReturnValue",     "spirv.Kill",
                                             "spirv.Unreachable",     "spirv.Merge",
                                             "spirv.Yield",           "spirv.EXT.EmitMeshTasks",
                                             "spirv.ARM.GraphOutputs"};
  for (const std::string& name : terminators)
    EXPECT_TRUE(context.getOperationName(name).isTerminator()) << name;
  for (const char* name :
       {"spirv.IAdd", "spirv.EXT.AtomicFAdd", "spirv.Tosa.Conv2D", "spirv.CL.printf",
        "spirv.CL.s_abs", "spirv.CL.fabs", "spirv.GL.Round", "spirv.ARM.Graph",
        "spirv.KHR.SubgroupBallot", "spirv.Func", "spirv.module", "spirv.EmitVertex"})
    EXPECT_TRUE(names.count(name)) << name;
  EXPECT_FALSE(context.getOperationName("spirv.EmitVertex").isTerminator());
  // The operation name is not simply the class name: the set prefix moves to the front, and the CL
  // name keeps its lower-case spelling.
  EXPECT_EQ(CLSAbsOp::getOperationName(), "spirv.CL.s_abs");
  EXPECT_EQ(GraphOutputsARMOp::getOperationName(), "spirv.ARM.GraphOutputs");
}

TEST(SPIRVOps, ModuleAndGenericBuild) {
  VeskContext context;
  registerSPIRVDialect(context);
  OperationName module = context.getOperationName("spirv.module");
  // Must be fatal, since the loop below indexes four names. It also fixes their order, not just
  // their presence.
  ASSERT_EQ(module.getInherentAttrNames().size(), 4u);
  const char* expected[] = {"addressing_model", "memory_model", "vce_triple", "sym_name"};
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(module.getInherentAttrNames()[i].getValue(), expected[i]);

  OpBuilder builder(&context);
  Location loc = UnknownLoc::get(&context);
  OwningOpRef<ModuleOp> named = ModuleOp::create(builder, loc, zarn::StringRef("m"));
  EXPECT_EQ(named->getName(), zarn::StringRef("m"));
  OwningOpRef<ModuleOp> moduleOp = ModuleOp::create(builder, loc);
  // A module built without a name reports an empty result rather than some default.
  EXPECT_FALSE(moduleOp->getName());
  ASSERT_EQ(moduleOp->getOperation()->getNumRegions(), 1u);
  Block* body = moduleOp->getBody();
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->empty());

  // The body was checked for null above because the builder now inserts into it; whatever is
  // created next is appended there.
  builder.setInsertionPointToEnd(body);
  Type i32 = builder.getI32Type();
  // Gives the addition a value to use; the same result then serves as both operands.
  auto undef = UndefOp::create(builder, loc, TypeRange(i32), ValueRange());
  auto add = IAddOp::create(builder, loc, TypeRange(i32),
                            ValueRange({undef->getResult(0), undef->getResult(0)}));
  EXPECT_EQ(add->getName().getStringRef(), "spirv.IAdd");
  EXPECT_EQ(add->getNumOperands(), 2u);
  EXPECT_TRUE(isa<IAddOp>(add.getOperation()));
  EXPECT_FALSE(isa<UndefOp>(add.getOperation()));
  // The addition was created after the undef, so finding it last shows that creation appends in
  // order.
  EXPECT_EQ(&body->back(), add.getOperation());
}

// The two execution-mode classes share their build and accessors, and stay apart by name.
TEST(SPIRVOps, ExecutionModeAndExecutionModeIdShareOneForm) {
  VeskContext context;
  registerSPIRVDialect(context);
  OpBuilder builder(&context);
  Location loc = UnknownLoc::get(&context);
  OwningOpRef<ModuleOp> module = ModuleOp::create(builder, loc);
  builder.setInsertionPointToEnd(module->getBody());
  // The module holds no function called main. The symbol is only stored and compared here as an
  // attribute.
  SymbolRefAttr fn = SymbolRefAttr::get(&context, "main");
  auto mode = ExecutionModeAttr::get(&context, ExecutionMode::LocalSize);
  ArrayAttr values = builder.getArrayAttr({builder.getI32IntegerAttr(8)});

  // Both operations get identical arguments, so any difference seen below comes from the class
  // alone.
  ExecutionModeOp literal = ExecutionModeOp::create(builder, loc, fn, mode, values);
  ExecutionModeIdOp ids = ExecutionModeIdOp::create(builder, loc, fn, mode, values);
  EXPECT_EQ(literal->getName().getStringRef(), "spirv.ExecutionMode");
  EXPECT_EQ(ids->getName().getStringRef(), "spirv.ExecutionModeId");
  EXPECT_TRUE(isa<ExecutionModeOp>(literal.getOperation()));
  EXPECT_FALSE(isa<ExecutionModeIdOp>(literal.getOperation()));
  EXPECT_TRUE(isa<ExecutionModeIdOp>(ids.getOperation()));
  EXPECT_FALSE(isa<ExecutionModeOp>(ids.getOperation()));
  // Reads the attributes by name through the untyped operation; the typed getters are compared
  // with the same values after the loop.
  for (Operation* op : {literal.getOperation(), ids.getOperation()}) {
    SCOPED_TRACE(op->getName().getStringRef().str());
    EXPECT_EQ(op->getAttr("fn"), fn);
    EXPECT_EQ(op->getAttr("execution_mode"), mode);
    EXPECT_EQ(op->getAttr("values"), values);
    std::vector<std::string> inherent;
    for (StringAttr name : op->getName().getInherentAttrNames()) inherent.push_back(name.str());
    EXPECT_EQ(inherent, (std::vector<std::string>{"fn", "execution_mode", "values"}));
  }
  EXPECT_EQ(ids.getFn(), fn);
  EXPECT_EQ(ids.getValues(), values);
  EXPECT_EQ(literal.getFn(), fn);
  EXPECT_EQ(literal.getValues(), values);
}

}  // namespace
}  // namespace vesk::spirv

#ifndef VESK_SPIRVDIALECT_SPIRVGRAPHOPS_H
#define VESK_SPIRVDIALECT_SPIRVGRAPHOPS_H

// ARM graphs: a graph is a module-level symbol with a graph type and one body block whose
// arguments are the graph inputs, ended by the operation that gives its outputs. Entry points
// name graphs by symbol; a graph constant is materialised at each use.

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/Region.h"
#include "vesk/SPIRVDialect/Export.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// A graph: "sym_name", "function_type" (the graph type), then its other attributes, and the
// unit "entry_point" once an entry point names it. One region: the body block, when it has one.
class VESK_SPIRV_DIALECT_API GraphARMOp : public ::vesk::Op<GraphARMOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.ARM.Graph"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  // A graph with an empty body; `attributes` follow the two inherent ones.
  static void build(OpBuilder& builder, OperationState& state, StringAttr name, GraphType type,
                    zarn::ArrayRef<NamedAttribute> attributes = {}, bool entryPoint = false);

  StringAttr getSymNameAttr() const;
  zarn::StringRef getSymName() const;
  // Replaces the symbol in place, keeping the attributes' order.
  void setSymName(StringAttr name);
  GraphType getFunctionType() const;
  bool getEntryPoint() const;
  void setEntryPoint(bool entryPoint);

  Region& getBody() const { return getOperation()->getRegion(0); }
  // A new block at the end of the body with one argument per input of the graph type.
  Block* addEntryBlock();
};

// Ends a graph's body with its outputs, one operand per result of the graph type, in order.
class VESK_SPIRV_DIALECT_API GraphOutputsARMOp : public ::vesk::Op<GraphOutputsARMOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.ARM.GraphOutputs"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames() { return {}; }

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, ValueRange values);

  OperandRange getValues() const { return getOperation()->getOperands(); }
};

// "fn" (the graph's symbol) and "interface" (symbol references to the interface variables, in
// instruction order).
class VESK_SPIRV_DIALECT_API GraphEntryPointARMOp : public ::vesk::Op<GraphEntryPointARMOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.ARM.GraphEntryPoint"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, SymbolRefAttr fn,
                    ArrayAttr interface);

  SymbolRefAttr getFn() const;
  ArrayAttr getInterface() const;
};

// A graph constant at one use: one tensor result, "graph_constant_id" (an i32 attribute holding
// the literal that identifies the data the graph is given).
class VESK_SPIRV_DIALECT_API GraphConstantARMOp : public ::vesk::Op<GraphConstantARMOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.ARM.GraphConstant"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, Type type,
                    IntegerAttr graphConstantId);

  IntegerAttr getGraphConstantId() const;
};

}  // namespace vesk::spirv

#endif  // VESK_SPIRVDIALECT_SPIRVGRAPHOPS_H

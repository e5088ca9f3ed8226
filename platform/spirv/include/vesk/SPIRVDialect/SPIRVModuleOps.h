#ifndef VESK_SPIRVDIALECT_SPIRVMODULEOPS_H
#define VESK_SPIRVDIALECT_SPIRVMODULEOPS_H

// Specialization constants, the operations that refer to them, entry points and execution modes.
// Module-level operations name what they refer to by symbol; uses within functions take a
// `spirv.ReferenceOf` or a `spirv.SpecConstantOperation` of their own.

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/Region.h"
#include "vesk/SPIRVDialect/Export.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// A scalar specialization constant: "sym_name" and "default_value", then its decorations
// ("spec_id" among them).
class VESK_SPIRV_DIALECT_API SpecConstantOp : public ::vesk::Op<SpecConstantOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.SpecConstant"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, StringAttr symName,
                    Attribute defaultValue);

  StringAttr getSymNameAttr() const;
  Attribute getDefaultValue() const;
};

// A composite of scalar specialization constants: "type", "sym_name" and "constituents" (symbol
// references in member order).
class VESK_SPIRV_DIALECT_API SpecConstantCompositeOp : public ::vesk::Op<SpecConstantCompositeOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.SpecConstantComposite"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, TypeAttr type, StringAttr symName,
                    ArrayAttr constituents);

  Type getType() const;
  StringAttr getSymNameAttr() const;
  ArrayAttr getConstituents() const;
};

// A composite whose every element is one scalar specialization constant: "type", "sym_name" and
// "constituent".
class VESK_SPIRV_DIALECT_API EXTSpecConstantCompositeReplicateOp
    : public ::vesk::Op<EXTSpecConstantCompositeReplicateOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() {
    return "spirv.EXT.SpecConstantCompositeReplicate";
  }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, TypeAttr type, StringAttr symName,
                    SymbolRefAttr constituent);

  Type getType() const;
  StringAttr getSymNameAttr() const;
  SymbolRefAttr getConstituent() const;
};

// The value of a specialization constant at one use: one result, "spec_const".
class VESK_SPIRV_DIALECT_API ReferenceOfOp : public ::vesk::Op<ReferenceOfOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.ReferenceOf"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, Type type, SymbolRefAttr specConst);

  SymbolRefAttr getSpecConst() const;
};

// An operation on specialization constants at one use: one result and one region of one block,
// the enclosed operation followed by a `spirv.Yield` of its result.
class VESK_SPIRV_DIALECT_API SpecConstantOperationOp : public ::vesk::Op<SpecConstantOperationOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.SpecConstantOperation"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames() { return {}; }

  using Op::build;
  // An empty region: the caller fills it.
  static void build(OpBuilder& builder, OperationState& state, Type resultType);

  Region& getBody() const { return getOperation()->getRegion(0); }
};

// Ends a region with the value it gives its operation.
class VESK_SPIRV_DIALECT_API YieldOp : public ::vesk::Op<YieldOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.Yield"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames() { return {}; }

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, Value operand);

  Value getOperand() const { return getOperation()->getOperand(0); }
};

// "execution_model", "fn" (the function's symbol) and "interface" (symbol references to the
// interface variables, in instruction order).
class VESK_SPIRV_DIALECT_API EntryPointOp : public ::vesk::Op<EntryPointOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.EntryPoint"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, ExecutionModelAttr model,
                    SymbolRefAttr fn, ArrayAttr interface);

  SymbolRefAttr getFn() const;
  ArrayAttr getInterface() const;
};

// What ExecutionModeOp and ExecutionModeIdOp share: "fn" (the function's symbol),
// "execution_mode" and "values", the mode's operands as attributes.
template <class ConcreteOp>
class VESK_SPIRV_DIALECT_API ExecutionModeOpBase : public ::vesk::Op<ConcreteOp> {
 public:
  using ::vesk::Op<ConcreteOp>::Op;
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using ::vesk::Op<ConcreteOp>::build;
  static void build(OpBuilder& builder, OperationState& state, SymbolRefAttr fn,
                    ExecutionModeAttr mode, ArrayAttr values);

  SymbolRefAttr getFn() const;
  ArrayAttr getValues() const;
};

// OpExecutionMode: the mode's literal operands as i32 attributes.
class VESK_SPIRV_DIALECT_API ExecutionModeOp : public ExecutionModeOpBase<ExecutionModeOp> {
 public:
  using ExecutionModeOpBase::ExecutionModeOpBase;
  static constexpr zarn::StringRef getOperationName() { return "spirv.ExecutionMode"; }
};

// OpExecutionModeId: the mode's <id> operands, a symbol reference for a specialization constant
// and the constant's own attribute for a normal constant.
class VESK_SPIRV_DIALECT_API ExecutionModeIdOp : public ExecutionModeOpBase<ExecutionModeIdOp> {
 public:
  using ExecutionModeOpBase::ExecutionModeOpBase;
  static constexpr zarn::StringRef getOperationName() { return "spirv.ExecutionModeId"; }
};

extern template class ExecutionModeOpBase<ExecutionModeOp>;
extern template class ExecutionModeOpBase<ExecutionModeIdOp>;

}  // namespace vesk::spirv

#endif  // VESK_SPIRVDIALECT_SPIRVMODULEOPS_H

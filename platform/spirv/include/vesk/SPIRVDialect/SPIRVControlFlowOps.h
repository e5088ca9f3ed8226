#ifndef VESK_SPIRVDIALECT_SPIRVCONTROLFLOWOPS_H
#define VESK_SPIRVDIALECT_SPIRVCONTROLFLOWOPS_H

// Functions and the branching terminators of the SPIR-V dialect. A terminator's successors each
// carry an operand group, the values passed to that block's arguments.

#include <cstdint>
#include <optional>
#include <utility>

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/Region.h"
#include "vesk/SPIRVDialect/Export.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// A function: "sym_name", "function_type" and "function_control", then whatever decorations
// gave it ("linkage_attributes" among them), and "arg_attrs" (one dictionary per argument) when
// an argument has attributes. One region: the blocks, entry block first; empty for an import.
class VESK_SPIRV_DIALECT_API FuncOp : public ::vesk::Op<FuncOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.Func"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  // A function with an empty body; `attributes` follow the three inherent ones.
  static void build(OpBuilder& builder, OperationState& state, zarn::StringRef name,
                    FunctionType type, FunctionControl control = FunctionControl::None,
                    zarn::ArrayRef<NamedAttribute> attributes = {});

  zarn::StringRef getSymName() const;
  FunctionType getFunctionType() const;
  FunctionControl getFunctionControl() const;
  // Null when the function has no linkage decoration.
  LinkageAttributesAttr getLinkageAttributes() const;

  Region& getBody() const { return getOperation()->getRegion(0); }
  bool isDeclaration() const { return getBody().empty(); }
  // A new block at the end of the body with one argument per input of the function type.
  Block* addEntryBlock();
  // Frees every block of the body. Their values must have no uses left outside the body.
  void eraseBody();

  // The "arg_attrs" array; null when no argument has attributes.
  ArrayAttr getArgAttrsAttr() const;
  // The attributes of argument `index`; null when there are none.
  DictionaryAttr getArgAttrDict(unsigned index) const;
  // Sets "arg_attrs" to one dictionary per argument (a null entry becomes an empty one).
  void setAllArgAttrs(zarn::ArrayRef<Attribute> dictionaries);
};

namespace detail {
// A terminator without results or regions at the builder's point. The create functions below are
// inline so that a decoder's arguments reach Operation::create without being passed twice.
template <class OpT>
inline OpT createTerminator(OpBuilder& builder, Location loc, ValueRange operands,
                            DictionaryAttr attributes, BlockRange successors,
                            zarn::ArrayRef<ValueRange> successorOperands) {
  OperationName name = builder.getContext()->getOperationName<OpT>();
  return OpT(builder.insert(Operation::create(loc, name, TypeRange(), operands, attributes,
                                              successors, successorOperands, /*numRegions=*/0)));
}
}  // namespace detail

// An unconditional branch: one successor with its operand group.
class VESK_SPIRV_DIALECT_API BranchOp : public ::vesk::Op<BranchOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.Branch"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames() { return {}; }

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, Block* target,
                    ValueRange targetOperands = {});
  // The same as build and insert, without an OperationState: decoders and the structurizer make
  // these by the million, through the IR core's branch path.
  static BranchOp create(OpBuilder& builder, Location loc, Block* target,
                         ValueRange targetOperands = {});
  // The same, put at the end of `block` without a builder, which costs a third of the builder's
  // way: the structurizer ends thousands of blocks it has made or split so.
  static BranchOp createAtEnd(Block* block, Location loc, Block* target,
                              ValueRange targetOperands = {});

  Block* getTarget() const { return getOperation()->getSuccessor(0); }
  OperandRange getTargetOperands() const { return getOperation()->getSuccessorOperands(0); }
};

// A two-way branch on an i1: the true successor, then the false one. With weights it carries
// "branch_weights" = [true weight, false weight].
class VESK_SPIRV_DIALECT_API BranchConditionalOp : public ::vesk::Op<BranchConditionalOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.BranchConditional"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, Value condition, Block* trueBlock,
                    ValueRange trueOperands, Block* falseBlock, ValueRange falseOperands,
                    std::optional<std::pair<uint32_t, uint32_t>> weights = std::nullopt);
  static BranchConditionalOp create(
      OpBuilder& builder, Location loc, Value condition, Block* trueBlock, ValueRange trueOperands,
      Block* falseBlock, ValueRange falseOperands,
      std::optional<std::pair<uint32_t, uint32_t>> weights = std::nullopt) {
    DictionaryAttr attributes =
        weights ? getWeightsDictionary(builder, *weights) : DictionaryAttr();
    Block* successors[] = {trueBlock, falseBlock};
    ValueRange groups[] = {trueOperands, falseOperands};
    return detail::createTerminator<BranchConditionalOp>(
        builder, loc, condition, attributes, BlockRange(zarn::ArrayRef<Block*>(successors)),
        groups);
  }
  // {"branch_weights" = [true weight, false weight]}.
  static DictionaryAttr getWeightsDictionary(Builder& builder,
                                             std::pair<uint32_t, uint32_t> weights);

  Value getCondition() const { return getOperation()->getOperand(0); }
  Block* getTrueBlock() const { return getOperation()->getSuccessor(0); }
  Block* getFalseBlock() const { return getOperation()->getSuccessor(1); }
  OperandRange getTrueBlockArguments() const { return getOperation()->getSuccessorOperands(0); }
  OperandRange getFalseBlockArguments() const { return getOperation()->getSuccessorOperands(1); }
  // Null without weights.
  ArrayAttr getBranchWeightsAttr() const;
};

// A multi-way branch: the default successor first, then one per case, in the order of the case
// values in "literals" (i32 attributes).
class VESK_SPIRV_DIALECT_API SwitchOp : public ::vesk::Op<SwitchOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.Switch"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  // `caseOperands` holds one group per case, or nothing for no operands at all.
  static void build(OpBuilder& builder, OperationState& state, Value selector, Block* defaultTarget,
                    ValueRange defaultOperands, zarn::ArrayRef<int32_t> caseValues,
                    BlockRange caseTargets, zarn::ArrayRef<ValueRange> caseOperands = {});
  static SwitchOp create(OpBuilder& builder, Location loc, Value selector, Block* defaultTarget,
                         ValueRange defaultOperands, zarn::ArrayRef<int32_t> caseValues,
                         BlockRange caseTargets, zarn::ArrayRef<ValueRange> caseOperands = {});
  // From the "literals" array as it stands and the targets, default first; `groups` holds one
  // operand group per target, or nothing for no operands at all.
  static SwitchOp create(OpBuilder& builder, Location loc, Value selector, ArrayAttr literals,
                         BlockRange targets, zarn::ArrayRef<ValueRange> groups = {}) {
    return detail::createTerminator<SwitchOp>(
        builder, loc, selector, getLiteralsDictionary(builder, literals), targets, groups);
  }
  // {"literals" = literals}.
  static DictionaryAttr getLiteralsDictionary(Builder& builder, ArrayAttr literals);

  Value getSelector() const { return getOperation()->getOperand(0); }
  Block* getDefaultTarget() const { return getOperation()->getSuccessor(0); }
  OperandRange getDefaultOperands() const { return getOperation()->getSuccessorOperands(0); }
  unsigned getNumCases() const { return getOperation()->getNumSuccessors() - 1; }
  Block* getCaseTarget(unsigned i) const { return getOperation()->getSuccessor(i + 1); }
  OperandRange getCaseOperands(unsigned i) const {
    return getOperation()->getSuccessorOperands(i + 1);
  }
  ArrayAttr getLiteralsAttr() const;
};

}  // namespace vesk::spirv

#endif  // VESK_SPIRVDIALECT_SPIRVCONTROLFLOWOPS_H

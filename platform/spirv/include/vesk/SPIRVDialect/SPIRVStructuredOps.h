#ifndef VESK_SPIRVDIALECT_SPIRVSTRUCTUREDOPS_H
#define VESK_SPIRVDIALECT_SPIRVSTRUCTUREDOPS_H

// The structured constructs of the SPIR-V dialect. A selection or a loop holds one region whose
// last block, the merge block, ends in spirv.Merge; the values spirv.Merge passes are the
// construct's results. Control enters a selection at its first block (the header) and a loop at
// its entry block, which branches to the header.

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/Region.h"
#include "vesk/SPIRVDialect/Export.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// Ends the merge block of a selection or loop, passing its operands out as the results.
class VESK_SPIRV_DIALECT_API MergeOp : public ::vesk::Op<MergeOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.Merge"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames() { return {}; }

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, ValueRange operands = {});
  // The same as build and insert, without an OperationState: one ends every construct.
  static MergeOp create(OpBuilder& builder, Location loc, ValueRange operands = {});
};

// "selection_control", then the region: header first, merge block last.
class VESK_SPIRV_DIALECT_API SelectionOp : public ::vesk::Op<SelectionOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.Selection"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  // An empty region; one result per type.
  static void build(OpBuilder& builder, OperationState& state, SelectionControl control,
                    TypeRange resultTypes = {});

  // The control as stored, any 32-bit value.
  SelectionControl getSelectionControl();
  Region& getBody() { return getOperation()->getRegion(0); }
  // Null while the region is empty.
  Block* getHeaderBlock();
  Block* getMergeBlock();
  // The first spirv.Merge of the merge block; null when there is none.
  MergeOp getMergeOp();
  // Appends a block that holds only spirv.Merge without operands; the builder's insertion
  // point is kept.
  Block* addMergeBlock(OpBuilder& builder);
};

// "loop_control", then the region: entry block, header, the body and continue blocks, merge
// block last.
class VESK_SPIRV_DIALECT_API LoopOp : public ::vesk::Op<LoopOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.Loop"; }
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  static void build(OpBuilder& builder, OperationState& state, LoopControl control,
                    TypeRange resultTypes = {});

  LoopControl getLoopControl();
  Region& getBody() { return getOperation()->getRegion(0); }
  // Null while the region lacks them.
  Block* getEntryBlock();
  Block* getHeaderBlock();
  Block* getMergeBlock();
  MergeOp getMergeOp();
  // Appends an empty entry block and a merge block holding only spirv.Merge; the builder's
  // insertion point is kept.
  void addEntryAndMergeBlock(OpBuilder& builder);
};

}  // namespace vesk::spirv

#endif  // VESK_SPIRVDIALECT_SPIRVSTRUCTUREDOPS_H

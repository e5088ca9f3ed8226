// What an operation is made from: OperationState (name, location, operands, result types,
// attributes, successors with their operand groups, regions), plus the names and ranges it uses.
#ifndef VESK_IR_OPERATIONSUPPORT_H
#define VESK_IR_OPERATIONSUPPORT_H

#include <memory>

#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Export.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/NamedAttrList.h"
#include "vesk/IR/OperationName.h"
#include "vesk/IR/Types.h"
#include "vesk/IR/Value.h"
#include "vesk/IR/VeskContext.h"
#include "zarn/SmallVector.h"
#include "zarn/StringRef.h"

namespace vesk {

class Region;

struct VESK_IR_API OperationState {
  // The name is looked up in the location's context (a cache keyed by the characters' address
  // makes a literal cheap); the OperationName form skips even that.
  OperationState(Location location, zarn::StringRef name)
      : location(location), name(location.getContext()->getOperationName(name)) {}
  OperationState(Location location, OperationName name) : location(location), name(name) {}
  OperationState(OperationState&&) noexcept = default;
  OperationState& operator=(OperationState&&) noexcept = default;
  ~OperationState() = default;

  VeskContext* getContext() const { return location.getContext(); }

  void addOperands(ValueRange values) {
    if (const Value* contiguous = values.getContiguous())
      operands.append(contiguous, contiguous + values.size());
    else
      operands.append(values.begin(), values.end());
  }
  void addTypes(TypeRange newTypes) {
    if (const Type* contiguous = newTypes.getContiguous())
      types.append(contiguous, contiguous + newTypes.size());
    else
      types.append(newTypes.begin(), newTypes.end());
  }
  void addAttribute(zarn::StringRef attrName, Attribute value) {
    attributes.append(StringAttr::get(getContext(), attrName), value);
  }
  void addAttribute(StringAttr attrName, Attribute value) { attributes.append(attrName, value); }
  void addAttributes(zarn::ArrayRef<NamedAttribute> attrs) { attributes.append(attrs); }
  // A successor with the values it passes to the block's arguments.
  void addSuccessors(Block* successor, ValueRange successorOperandGroup = {});
  void addSuccessors(BlockRange newSuccessors);
  // A region for the operation to take the body of; numRegions counts it.
  Region* addRegion();
  void addRegion(std::unique_ptr<Region>&& region);

  // The operand group of successor i (empty for successors pushed without one).
  ValueRange getSuccessorOperands(unsigned i) const;

  Location location;
  OperationName name;
  zarn::SmallVector<Value, 4> operands;
  zarn::SmallVector<Type, 1> types;
  NamedAttrList attributes;
  zarn::SmallVector<Block*, 1> successors;
  // The operand groups of the successors, one after the other, and their sizes.
  zarn::SmallVector<Value, 2> successorOperands;
  zarn::SmallVector<unsigned, 1> successorOperandCounts;
  // The operation gets max(numRegions, regions.size()) regions; regions[i], when set, gives the
  // body of region i.
  unsigned numRegions = 0;
  zarn::SmallVector<std::unique_ptr<Region>, 1> regions;
};

}  // namespace vesk

// The regions an OperationState owns are destroyed with it, inline: Region must be complete.
// Operation.h, when it is the one including this header, brings Region in after Operation.
#ifndef VESK_IR_OPERATION_H
#include "vesk/IR/Region.h"
#endif

#endif  // VESK_IR_OPERATIONSUPPORT_H

#include "vesk/IR/Value.h"

#include <ostream>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/Operation.h"

namespace vesk {

VeskContext* Value::getContext() const { return getType().getContext(); }

Operation* Value::getDefiningOp() const {
  if (OpResult::classof(*this)) return OpResult(impl).getOwner();
  return nullptr;
}

Region* Value::getParentRegion() const {
  Block* block = getParentBlock();
  return block ? block->getParent() : nullptr;
}

Location Value::getLoc() const {
  if (OpResult::classof(*this)) return OpResult(impl).getOwner()->getLoc();
  return BlockArgument(impl).getLoc();
}

void Value::setLoc(Location loc) {
  if (OpResult::classof(*this))
    OpResult(impl).getOwner()->setLoc(loc);
  else
    BlockArgument(impl).setLoc(loc);
}

bool Value::hasOneUse() const {
  OpOperand* first = impl->getFirstUse();
  return first && !first->getNextUse();
}

void Value::replaceAllUsesWith(Value newValue) const {
  if (newValue == *this) return;
  while (OpOperand* use = impl->getFirstUse()) use->set(newValue);
}

void Value::replaceAllUsesExcept(Value newValue, Operation* exceptedUser) const {
  if (newValue == *this) return;
  for (OpOperand& use : getUses())
    if (use.getOwner() != exceptedUser) use.set(newValue);
}

void Value::dropAllUses() const { OpOperand::dropAllUses(impl); }

// For debugging: where the value comes from and its type.
void Value::print(std::ostream& os) const {
  if (!impl) {
    os << "<<null value>>";
    return;
  }
  if (OpResult::classof(*this)) {
    OpResult result(impl);
    os << "result " << result.getResultNumber() << " of "
       << result.getOwner()->getName().getStringRef();
  } else {
    os << "argument " << BlockArgument(impl).getArgNumber();
  }
  os << ": ";
  printType(os, getType());
}

unsigned OperandRange::getBeginOperandIndex() const {
  return empty() ? 0 : base[0].getOperandNumber();
}

bool ResultRange::use_empty() const {
  for (OpResult result : *this)
    if (!result.use_empty()) return false;
  return true;
}

void ResultRange::replaceAllUsesWith(ValueRange values) const {
  for (size_t i = 0; i < size(); ++i) (*this)[i].replaceAllUsesWith(values[i]);
}

}  // namespace vesk

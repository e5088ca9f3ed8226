#include "vesk/IR/SymbolTable.h"

#include "vesk/IR/Operation.h"

namespace vesk {

StringAttr SymbolTable::getSymbolName(Operation* op) {
  return op->getAttrOfType<StringAttr>(getSymbolAttrName());
}

void SymbolTable::setSymbolName(Operation* op, zarn::StringRef name) {
  op->setAttr(getSymbolAttrName(), StringAttr::get(op->getContext(), name));
}

void SymbolTable::setSymbolName(Operation* op, StringAttr name) {
  op->setAttr(getSymbolAttrName(), name);
}

Operation* SymbolTable::lookupSymbolIn(Operation* table, zarn::StringRef symbol) {
  if (table->getNumRegions() == 0 || table->getRegion(0).empty()) return nullptr;
  for (Operation& op : table->getRegion(0).front()) {
    StringAttr name = getSymbolName(&op);
    if (name && name.getValue() == symbol) return &op;
  }
  return nullptr;
}

}  // namespace vesk

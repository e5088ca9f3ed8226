// Symbols: operations named by a "sym_name" string attribute, looked up in the first block of
// the operation that holds them.
#ifndef VESK_IR_SYMBOLTABLE_H
#define VESK_IR_SYMBOLTABLE_H

#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Export.h"
#include "zarn/StringRef.h"

namespace vesk {

class Operation;

class VESK_IR_API SymbolTable {
 public:
  static zarn::StringRef getSymbolAttrName() { return "sym_name"; }
  // Null when the operation has no string "sym_name".
  static StringAttr getSymbolName(Operation* op);
  static void setSymbolName(Operation* op, zarn::StringRef name);
  static void setSymbolName(Operation* op, StringAttr name);
  // The first operation named `symbol` in the first block of the first region of `table`;
  // linear in the size of that block. Null when there is none.
  static Operation* lookupSymbolIn(Operation* table, zarn::StringRef symbol);
};

}  // namespace vesk

#endif  // VESK_IR_SYMBOLTABLE_H

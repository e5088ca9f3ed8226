// The printed form of IR: one line per operation and per block, two spaces per level,
//   [RESULTS = ]NAME[ OPERANDS][ -> SUCCESSORS][ {ATTRIBUTES}][ at LOCATION]
// with values %0.. and blocks block0.. numbered once across what is printed, in the order in
// which their definitions print. Iterative at any nesting depth.
#ifndef VESK_IR_PRINTER_H
#define VESK_IR_PRINTER_H

#include <iosfwd>
#include <string>

#include "vesk/IR/Export.h"

namespace vesk {

class Operation;
class Block;

// Past this depth, lines keep the indentation of this depth, so that the output of deeply
// nested IR stays linear in its size. A SPIR-V function may nest 1023 selection and loop
// constructs, two levels each (the operation, then its blocks), and their lines must still show
// where they belong.
inline constexpr unsigned kMaxPrintIndentLevel = 4096;

// Printing stops once `os` fails: what is left would go nowhere, and formatting it could take long.
VESK_IR_API void printOperation(std::ostream& os, Operation* op);
// The block's header line, then its operations one level deeper.
VESK_IR_API void printBlock(std::ostream& os, Block* block);
VESK_IR_API std::string printToString(Operation* op);

}  // namespace vesk

#endif  // VESK_IR_PRINTER_H

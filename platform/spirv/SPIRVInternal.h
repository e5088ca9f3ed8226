#ifndef VESK_SPIRVDIALECT_SPIRVINTERNAL_H
#define VESK_SPIRVDIALECT_SPIRVINTERNAL_H

// What the dialect's source files share and do not export.

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/Region.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::spirv::detail {

// Writes a value as printEnumValue does (a nameless value as its number) into the printer.
void printEnum(AttrTypePrinter& printer, EnumKind kind, uint32_t value);
template <class E>
void printEnum(AttrTypePrinter& printer, E value) {
  printEnum(printer, EnumTraits<E>::kind, static_cast<uint32_t>(value));
}

// Appends to `body` a block with one argument per input, at `loc`: the entry block of a function
// or graph.
Block* appendEntryBlock(Region& body, TypeRange inputs, Location loc);

// The printer hooks of the dialect's type and attribute kinds.
void printSPIRVType(Type type, AttrTypePrinter& printer);
void printSPIRVAttribute(Attribute attr, AttrTypePrinter& printer);

}  // namespace vesk::spirv::detail

#endif  // VESK_SPIRVDIALECT_SPIRVINTERNAL_H

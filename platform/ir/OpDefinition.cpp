/*
 * Forwards diagnostics and printing from an op wrapper to the operation that it points at.
 */
#include "vesk/IR/OpDefinition.h"

#include "vesk/IR/Printer.h"

namespace vesk {

InFlightDiagnostic OpState::emitError(const zarn::Twine& message) const {
  return state->emitError(message);
}

InFlightDiagnostic OpState::emitOpError(const zarn::Twine& message) const {
  return state->emitOpError(message);
}

void OpState::print(std::ostream& os) const { printOperation(os, state); }

}  // namespace vesk

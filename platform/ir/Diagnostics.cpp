/*
 * Builds diagnostic messages and delivers them. The streaming operators append text, numbers,
 * types, attributes and locations to the message, and the emit functions hand back an in-flight
 * handle so that the caller can keep appending. Reporting empties the handle and passes the
 * diagnostic to the handler of the context its location belongs to, or writes one line to standard
 * error when no handler is set.
 */
#include "vesk/IR/Diagnostics.h"

#include <charconv>
#include <iostream>
#include <sstream>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/VeskContext.h"
#include "zarn/SmallVector.h"

namespace vesk {

Diagnostic& Diagnostic::operator<<(const zarn::Twine& text) {
  zarn::SmallVector<char, 128> buffer;
  text.toVector(buffer);
  message_.append(buffer.data(), buffer.size());
  return *this;
}

// The longest value, -9223372036854775808, takes 20 characters, so the buffer cannot run out and
// the error code needs no check. to_chars writes no terminator; result.ptr marks the end.
void Diagnostic::appendSigned(long long value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  message_.append(buffer, result.ptr);
}

void Diagnostic::appendUnsigned(unsigned long long value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  message_.append(buffer, result.ptr);
}

Diagnostic& Diagnostic::operator<<(Type type) {
  std::ostringstream os;
  printType(os, type, kDiagnosticPrintBudget);
  message_ += std::move(os).str();
  return *this;
}

Diagnostic& Diagnostic::operator<<(Attribute attr) {
  std::ostringstream os;
  printAttribute(os, attr, kDiagnosticPrintBudget);
  message_ += std::move(os).str();
  return *this;
}

// Uses the printer directly so that a location is held to the same budget as types and attributes.
Diagnostic& Diagnostic::operator<<(Location loc) {
  std::ostringstream os;
  AttrTypePrinter printer(os, kDiagnosticPrintBudget);
  printer.printLocation(loc);
  message_ += std::move(os).str();
  return *this;
}

static const char* severityName(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Error:
      return "error";
    case DiagnosticSeverity::Warning:
      return "warning";
    case DiagnosticSeverity::Note:
      return "note";
    case DiagnosticSeverity::Remark:
      return "remark";
  }
  // Reached only by a value outside the enumerators.
  return "error";
}

InFlightDiagnostic& InFlightDiagnostic::operator=(InFlightDiagnostic&& other) noexcept {
  if (this != &other) {
    // The diagnostic held so far goes out before it is overwritten, so assignment loses none.
    report();
    diagnostic_ = std::move(other.diagnostic_);
    // A moved-from optional still counts as holding a value; without the reset the source would
    // report an emptied diagnostic.
    other.diagnostic_.reset();
  }
  return *this;
}

void InFlightDiagnostic::report() {
  if (!diagnostic_) return;
  // Taken out first so that a handler that emits again cannot see this one twice.
  Diagnostic diagnostic = std::move(*diagnostic_);
  diagnostic_.reset();
  const DiagnosticHandler& handler = diagnostic.getLocation().getContext()->getDiagnosticHandler();
  if (handler) {
    handler(diagnostic);
    return;
  }
  // The line is put together first and reaches standard error in one insertion.
  std::ostringstream line;
  diagnostic.getLocation().print(line);
  line << ": " << severityName(diagnostic.getSeverity()) << ": " << diagnostic.str() << '\n';
  std::cerr << std::move(line).str();
}

static InFlightDiagnostic emit(Location loc, DiagnosticSeverity severity,
                               const zarn::Twine& message) {
  InFlightDiagnostic diagnostic{Diagnostic(loc, severity)};
  if (!message.isTriviallyEmpty()) diagnostic << message;
  return diagnostic;
}

InFlightDiagnostic emitError(Location loc, const zarn::Twine& message) {
  return emit(loc, DiagnosticSeverity::Error, message);
}
InFlightDiagnostic emitWarning(Location loc, const zarn::Twine& message) {
  return emit(loc, DiagnosticSeverity::Warning, message);
}
InFlightDiagnostic emitRemark(Location loc, const zarn::Twine& message) {
  return emit(loc, DiagnosticSeverity::Remark, message);
}

}  // namespace vesk

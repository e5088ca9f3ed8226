/*
 * Builds a diagnostic in memory and delivers it once it is finished. The emit functions return an
 * InFlightDiagnostic whose optional holds the Diagnostic, and streaming into it appends text to
 * that message. An engaged optional means a report is still owed, so moving, converting,
 * abandoning and destroying all work through that one state.
 */
#ifndef VESK_IR_DIAGNOSTICS_H
#define VESK_IR_DIAGNOSTICS_H

// Diagnostics: a message at a location, built by streaming into an InFlightDiagnostic and
// reported once to the context's handler (or to stderr when the context has none).

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "vesk/IR/Attributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/Types.h"
#include "zarn/LogicalResult.h"
#include "zarn/StringRef.h"
#include "zarn/Twine.h"

namespace vesk {

enum class DiagnosticSeverity { Error, Warning, Note, Remark };

class VESK_IR_API Diagnostic {
 public:
  Diagnostic(Location loc, DiagnosticSeverity severity) : loc_(loc), severity_(severity) {}

  DiagnosticSeverity getSeverity() const { return severity_; }
  Location getLocation() const { return loc_; }
  const std::string& str() const { return message_; }
  const std::string& getMessage() const { return message_; }

  Diagnostic& operator<<(const char* text) { return message_ += text, *this; }
  // Appended by pointer and length, so the text needs no terminating null and may contain null
  // bytes.
  Diagnostic& operator<<(zarn::StringRef text) {
    return message_.append(text.data(), text.size()), *this;
  }
  Diagnostic& operator<<(const std::string& text) { return message_ += text, *this; }
  Diagnostic& operator<<(const zarn::Twine& text);
  Diagnostic& operator<<(char c) { return message_ += c, *this; }
  // Integers in decimal; unsigned types as unsigned.
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) Diagnostic& operator<<(T value) {
    // Widening first keeps the value and lets two helpers serve every width. A uint8_t of 200
    // takes the unsigned path and prints as 200, not as a character; an int8_t of -1 prints as -1.
    if constexpr (std::is_signed_v<T>)
      appendSigned(static_cast<long long>(value));
    else
      appendUnsigned(static_cast<unsigned long long>(value));
    return *this;
  }
  // The conditional yields a const char*, which selects the text overload, so this doesn't call
  // itself.
  Diagnostic& operator<<(bool value) { return *this << (value ? "true" : "false"); }
  // Types and attributes through the bounded printer, with kDiagnosticPrintBudget.
  Diagnostic& operator<<(Type type);
  Diagnostic& operator<<(Attribute attr);
  Diagnostic& operator<<(Location loc);

 private:
  void appendSigned(long long value);
  void appendUnsigned(unsigned long long value);

  Location loc_;
  DiagnosticSeverity severity_;
  std::string message_;
};

using DiagnosticHandler = std::function<void(const Diagnostic&)>;

// Reported exactly once: on conversion to LogicalResult (which is failure), on report(), or when
// destroyed; abandon() drops it unreported. Move-only.
class VESK_IR_API InFlightDiagnostic {
 public:
  InFlightDiagnostic() = default;
  explicit InFlightDiagnostic(Diagnostic diagnostic) : diagnostic_(std::move(diagnostic)) {}
  InFlightDiagnostic(InFlightDiagnostic&& other) noexcept
      : diagnostic_(std::move(other.diagnostic_)) {
    // Moving from an engaged optional leaves it engaged. Without the reset, the source's
    // destructor would report a second time with a moved-from message.
    other.diagnostic_.reset();
  }
  InFlightDiagnostic& operator=(InFlightDiagnostic&& other) noexcept;
  InFlightDiagnostic(const InFlightDiagnostic&) = delete;
  InFlightDiagnostic& operator=(const InFlightDiagnostic&) = delete;
  ~InFlightDiagnostic() { report(); }

  template <class T>
  InFlightDiagnostic& operator<<(T&& value) & {
    // With no diagnostic held, the value is dropped, though the caller has already evaluated it.
    if (diagnostic_) *diagnostic_ << std::forward<T>(value);
    return *this;
  }
  // Streaming into a temporary stays an rvalue, so `return emitError(loc) << "x";` can move into
  // an InFlightDiagnostic result; copying is deleted.
  template <class T>
  InFlightDiagnostic&& operator<<(T&& value) && {
    if (diagnostic_) *diagnostic_ << std::forward<T>(value);
    return std::move(*this);
  }

  void report();
  void abandon() { diagnostic_.reset(); }
  bool isActive() const { return diagnostic_.has_value(); }
  // Points into this object, so the pointer must not be used after a move, report or abandon.
  Diagnostic* getDiagnostic() { return diagnostic_ ? &*diagnostic_ : nullptr; }

  // Implicit, so a function returning LogicalResult can return the diagnostic directly. The result
  // is failure even when nothing is held.
  operator zarn::LogicalResult() {
    report();
    return zarn::failure();
  }
  template <class T>
  operator zarn::FailureOr<T>() {
    report();
    return zarn::failure();
  }

 private:
  std::optional<Diagnostic> diagnostic_;
};

VESK_IR_API InFlightDiagnostic emitError(Location loc, const zarn::Twine& message = {});
VESK_IR_API InFlightDiagnostic emitWarning(Location loc, const zarn::Twine& message = {});
VESK_IR_API InFlightDiagnostic emitRemark(Location loc, const zarn::Twine& message = {});

}  // namespace vesk

#endif  // VESK_IR_DIAGNOSTICS_H

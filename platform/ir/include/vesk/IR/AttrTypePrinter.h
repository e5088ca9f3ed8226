#ifndef VESK_IR_ATTRTYPEPRINTER_H
#define VESK_IR_ATTRTYPEPRINTER_H

// The bounded printer of types, attributes and locations. Every print stops after a budget of
// characters and elides what lies deeper than kMaxPrintDepth, writing `...`, so that printing a
// hostile type (nested 80,000 deep, or doubling at each of 64 levels) takes microseconds.

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <string>

#include "vesk/IR/Attributes.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/Types.h"
#include "zarn/SmallVector.h"
#include "zarn/StringRef.h"

namespace vesk {

// Enough for the printed form of any real type (a struct of thousands of members) in the module
// printer, while a hostile one costs at most this much per print.
inline constexpr size_t kDefaultPrintBudget = size_t(1) << 16;
// A message names a type for a reader; past this it no longer helps.
inline constexpr size_t kDiagnosticPrintBudget = 512;
// Real types nest a dozen levels at most; this bounds the printer's own recursion.
inline constexpr unsigned kMaxPrintDepth = 64;

class VESK_IR_API AttrTypePrinter {
 public:
  explicit AttrTypePrinter(std::ostream& os, size_t budget = kDefaultPrintBudget)
      : os_(os), remaining_(budget) {}
  AttrTypePrinter(const AttrTypePrinter&) = delete;
  AttrTypePrinter& operator=(const AttrTypePrinter&) = delete;

  // Raw text, counted against the budget.
  AttrTypePrinter& operator<<(zarn::StringRef text) { return write(text), *this; }
  AttrTypePrinter& operator<<(const char* text) { return write(zarn::StringRef(text)), *this; }
  AttrTypePrinter& operator<<(char c) { return write(zarn::StringRef(&c, 1)), *this; }
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) AttrTypePrinter& operator<<(T value) {
    if constexpr (std::is_signed_v<T>)
      writeSigned(static_cast<long long>(value));
    else
      writeUnsigned(static_cast<unsigned long long>(value));
    return *this;
  }
  AttrTypePrinter& operator<<(Type type) { return printType(type), *this; }
  AttrTypePrinter& operator<<(Attribute attr) { return printAttribute(attr), *this; }

  void printType(Type type);
  void printAttribute(Attribute attr);
  // `a, b, c`
  void printTypeList(TypeRange types);
  void printAttributeList(zarn::ArrayRef<Attribute> attrs);
  // `name = value, unit_name`: a unit attribute is just its name.
  void printNamedAttributes(zarn::ArrayRef<NamedAttribute> attrs);
  // Quoted, with `"`, `\` and bytes outside printable ASCII escaped.
  void printString(zarn::StringRef text);
  // `"file":line:column`, `"name"`, or `unknown`.
  void printLocation(Location loc);

  // For identified storages that may contain themselves: false when `storage` is already being
  // printed further out, in which case the caller prints only its name. Each successful enter
  // is paired with exit.
  bool enterIdentified(const void* storage);
  void exitIdentified(const void* storage);

  bool isExhausted() const { return exhausted_; }
  unsigned getDepth() const { return depth_; }

 private:
  void write(zarn::StringRef text);
  void writeSigned(long long value);
  void writeUnsigned(unsigned long long value);
  // Counts nesting; false (after writing `...`) when the entity is not to be printed.
  bool enter();
  void exit() { --depth_; }
  void printBuiltinType(Type type);
  void printBuiltinAttribute(Attribute attr);

  std::ostream& os_;
  size_t remaining_;
  unsigned depth_ = 0;
  bool exhausted_ = false;
  zarn::SmallVector<const void*, 4> identifiedInProgress_;
};

VESK_IR_API void printType(std::ostream& os, Type type, size_t budget = kDefaultPrintBudget);
VESK_IR_API void printAttribute(std::ostream& os, Attribute attr,
                                size_t budget = kDefaultPrintBudget);
VESK_IR_API std::string printToString(Type type, size_t budget = kDefaultPrintBudget);
VESK_IR_API std::string printToString(Attribute attr, size_t budget = kDefaultPrintBudget);

}  // namespace vesk

#endif  // VESK_IR_ATTRTYPEPRINTER_H

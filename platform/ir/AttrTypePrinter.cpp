/*
 * Writes types, attributes and locations as text to a stream, within a budget of bytes. Text goes
 * through write, which counts remaining_ down and, at the first text that does not fit, ends the
 * output with `...` and sets exhausted_. printType and printAttribute carry the recursion: they
 * take a depth level with enter, hand built-in kinds to a switch and dialect kinds to a hook
 * registered in the context, then give the level back with exit. The free functions and the print
 * methods build a new printer for each call, so one budget covers one printed value.
 */
#include "vesk/IR/AttrTypePrinter.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <sstream>

#include "vesk/IR/VeskContext.h"

namespace vesk {

// With 5 bytes left, `vector<` goes out as `vecto...` and later text is dropped. The three dots
// are not charged, so the output can exceed the budget by 3 bytes. Text that fits exactly leaves
// remaining_ at 0 without setting exhausted_; the next non-empty text then writes just the dots.
void AttrTypePrinter::write(zarn::StringRef text) {
  if (exhausted_) return;
  if (text.size() <= remaining_) {
    os_.write(text.data(), static_cast<std::streamsize>(text.size()));
    remaining_ -= text.size();
    return;
  }
  os_.write(text.data(), static_cast<std::streamsize>(remaining_));
  os_.write("...", 3);
  remaining_ = 0;
  exhausted_ = true;
}

void AttrTypePrinter::writeSigned(long long value) {
  // A 64-bit value takes at most 20 characters, sign included, so to_chars cannot run out of room
  // and its error code needs no check.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  write(zarn::StringRef(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void AttrTypePrinter::writeUnsigned(unsigned long long value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  write(zarn::StringRef(buffer, static_cast<size_t>(result.ptr - buffer)));
}

// Only a true result may be paired with exit, since a refused call leaves depth_ as it was. At the
// depth limit the dots go through write and do not set exhausted_ by themselves, so the siblings
// of a value nested too deeply are still printed.
bool AttrTypePrinter::enter() {
  if (exhausted_) return false;
  if (depth_ >= kMaxPrintDepth) {
    write("...");
    return false;
  }
  ++depth_;
  return true;
}

// False means that storage is already being printed further up, so going into it again would not
// end. The caller must then skip exitIdentified too, which would otherwise close the outer entry.
bool AttrTypePrinter::enterIdentified(const void* storage) {
  auto& open = identifiedInProgress_;
  if (std::find(open.begin(), open.end(), storage) != open.end()) return false;
  open.push_back(storage);
  return true;
}

void AttrTypePrinter::exitIdentified(const void* storage) {
  auto& open = identifiedInProgress_;
  auto it = std::find(open.begin(), open.end(), storage);
  if (it != open.end()) open.erase(it);
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

void AttrTypePrinter::printType(Type type) {
  if (!type) return write("<<null type>>");
  if (!enter()) return;
  // The kind number decides the route: those below kFirstDialectKind belong to the switch, the
  // others need a hook. A dialect kind without a hook still prints its number.
  if (type.getKind() < kFirstDialectKind) {
    printBuiltinType(type);
  } else if (TypePrinterFn hook = type.getContext()->getTypePrinter(type.getKind())) {
    hook(type, *this);
  } else {
    *this << "<type kind " << type.getKind() << '>';
  }
  exit();
}

void AttrTypePrinter::printTypeList(TypeRange types) {
  // Testing exhausted_ here stops a long list soon after the budget is spent, instead of visiting
  // elements whose text would be dropped.
  for (size_t i = 0; i < types.size() && !exhausted_; ++i) {
    if (i != 0) write(", ");
    printType(types[i]);
  }
}

void AttrTypePrinter::printBuiltinType(Type type) {
  switch (type.getKind()) {
    case BuiltinTypeKind::Integer: {
      auto integer = IntegerType(type.getImpl());
      // Signless integers get the plain prefix: `i32`, against `si8` and `ui16`.
      write(integer.isSigned() ? "si" : integer.isUnsigned() ? "ui" : "i");
      *this << integer.getWidth();
      return;
    }
    case BuiltinTypeKind::F16:
      return write("f16");
    case BuiltinTypeKind::BF16:
      return write("bf16");
    case BuiltinTypeKind::F32:
      return write("f32");
    case BuiltinTypeKind::F64:
      return write("f64");
    case BuiltinTypeKind::F8E4M3FN:
      return write("f8E4M3FN");
    case BuiltinTypeKind::F8E5M2:
      return write("f8E5M2");
    case BuiltinTypeKind::None:
      return write("none");
    case BuiltinTypeKind::Vector: {
      auto vector = VectorType(type.getImpl());
      write("vector<");
      // Each dimension brings its own `x`, so shape {2, 4} of f32 gives `vector<2x4xf32>`.
      for (int64_t dim : vector.getShape()) *this << dim << 'x';
      printType(vector.getElementType());
      return write(">");
    }
    case BuiltinTypeKind::Function:
    case BuiltinTypeKind::Graph: {
      // A graph type is read through FunctionType as well, so both kinds must keep their inputs
      // and results in the same storage layout. Example: `fn<(i32, f32), (i1)>`.
      auto signature = FunctionType(type.getImpl());
      write(type.getKind() == BuiltinTypeKind::Function ? "fn<(" : "graph<(");
      printTypeList(signature.getInputs());
      write("), (");
      printTypeList(signature.getResults());
      return write(")>");
    }
    default:
      *this << "<type kind " << type.getKind() << '>';
  }
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

void AttrTypePrinter::printAttribute(Attribute attr) {
  if (!attr) return write("<<null attribute>>");
  if (!enter()) return;
  if (attr.getKind() < kFirstDialectKind) {
    printBuiltinAttribute(attr);
  } else if (AttributePrinterFn hook = attr.getContext()->getAttributePrinter(attr.getKind())) {
    hook(attr, *this);
  } else {
    *this << "<attribute kind " << attr.getKind() << '>';
  }
  exit();
}

void AttrTypePrinter::printAttributeList(zarn::ArrayRef<Attribute> attrs) {
  for (size_t i = 0; i < attrs.size() && !exhausted_; ++i) {
    if (i != 0) write(", ");
    printAttribute(attrs[i]);
  }
}

void AttrTypePrinter::printNamedAttributes(zarn::ArrayRef<NamedAttribute> attrs) {
  for (size_t i = 0; i < attrs.size() && !exhausted_; ++i) {
    if (i != 0) write(", ");
    write(attrs[i].getNameStr());
    // A unit attribute is shown by its name alone. The null test comes before isa, and a null
    // value goes on to print `name = <<null attribute>>`.
    if (attrs[i].getValue() && isa<UnitAttr>(attrs[i].getValue())) continue;
    write(" = ");
    printAttribute(attrs[i].getValue());
  }
}

void AttrTypePrinter::printString(zarn::StringRef text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  write("\"");
  // Runs of plain characters go out in one write.
  size_t start = 0;
  for (size_t i = 0; i < text.size() && !exhausted_; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Only printable ASCII other than the quote and the backslash is plain. Bytes of a multi-byte
    // UTF-8 character are therefore escaped one by one.
    bool plain = c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    // Past the budget the rest of a long string would only be scanned, never written.
    if (plain && i - start <= remaining_) continue;
    // The run since start is already longer than remaining_, so the write after the loop overflows
    // the budget and adds the dots.
    if (plain) break;
    // The plain run must go out before the escape of the character that ended it; start then skips
    // that character.
    write(text.substr(start, i - start));
    start = i + 1;
    switch (c) {
      case '"':
        write("\\\"");
        break;
      case '\\':
        write("\\\\");
        break;
      case '\n':
        write("\\n");
        break;
      case '\t':
        write("\\t");
        break;
      case '\r':
        write("\\r");
        break;
      default: {
        // c is unsigned, so both indexes lie in 0 to 15: byte 0x1B gives `\1B`.
        char escape[3] = {'\\', kHex[c >> 4], kHex[c & 15]};
        write(zarn::StringRef(escape, 3));
      }
    }
  }
  if (start < text.size()) write(text.substr(start));
  write("\"");
}

// Gives the bare form, such as `"a.cc":3:7`; the `loc(...)` around it comes from
// printBuiltinAttribute. Kinds other than the two tested print as `unknown`.
void AttrTypePrinter::printLocation(Location loc) {
  Attribute attr = loc.getAttr();
  if (auto file = dyn_cast<FileLineColLoc>(attr)) {
    printString(file.getFilename().getValue());
    *this << ':' << file.getLine() << ':' << file.getColumn();
  } else if (auto name = dyn_cast<NameLoc>(attr)) {
    printString(name.getName().getValue());
  } else {
    write("unknown");
  }
}

void AttrTypePrinter::printBuiltinAttribute(Attribute attr) {
  switch (attr.getKind()) {
    case BuiltinAttributeKind::Integer: {
      auto integer = IntegerAttr(attr.getImpl());
      IntegerType type = integer.getType();
      // Signless values wider than one bit read as signed: bits 0xFF print as `-1: i8`, but as
      // `255: ui8` for the unsigned type. One-bit values are left out so that a set bit prints as
      // 1 and not -1.
      bool isSigned = !type.isUnsigned() && type.getWidth() > 1;
      write(integer.getValue().toString(isSigned));
      write(": ");
      return printType(type);
    }
    case BuiltinAttributeKind::Bool:
      return write(BoolAttr(attr.getImpl()).getValue() ? "true" : "false");
    case BuiltinAttributeKind::Float: {
      auto number = FloatAttr(attr.getImpl());
      write(number.getValue().toString());
      write(": ");
      return printType(number.getType());
    }
    case BuiltinAttributeKind::String:
      return printString(StringAttr(attr.getImpl()).getValue());
    case BuiltinAttributeKind::Array:
      write("[");
      printAttributeList(ArrayAttr(attr.getImpl()).getValue());
      return write("]");
    case BuiltinAttributeKind::Dictionary:
      write("{");
      printNamedAttributes(DictionaryAttr(attr.getImpl()).getValue());
      return write("}");
    case BuiltinAttributeKind::Type:
      return printType(TypeAttr(attr.getImpl()).getValue());
    case BuiltinAttributeKind::Unit:
      return write("unit");
    case BuiltinAttributeKind::SymbolRef:
      write("@");
      return printString(SymbolRefAttr(attr.getImpl()).getValue());
    case BuiltinAttributeKind::DenseElements: {
      auto dense = DenseElementsAttr(attr.getImpl());
      // A splat prints its one stored value, as in `dense<splat 0: i32> : vector<4xi32>`. An empty
      // list is not a splat and prints as `dense<[]>`.
      if (dense.isSplat()) {
        write("dense<splat ");
        printAttribute(dense.getSplatValue());
      } else {
        write("dense<[");
        printAttributeList(dense.getStoredElements());
        write("]");
      }
      write("> : ");
      return printType(dense.getType());
    }
    case BuiltinAttributeKind::UnknownLoc:
    case BuiltinAttributeKind::FileLineColLoc:
    case BuiltinAttributeKind::NameLoc:
      write("loc(");
      printLocation(LocationAttr(attr.getImpl()));
      return write(")");
    default:
      *this << "<attribute kind " << attr.getKind() << '>';
  }
}

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

void printType(std::ostream& os, Type type, size_t budget) {
  AttrTypePrinter printer(os, budget);
  printer.printType(type);
}

void printAttribute(std::ostream& os, Attribute attr, size_t budget) {
  AttrTypePrinter printer(os, budget);
  printer.printAttribute(attr);
}

std::string printToString(Type type, size_t budget) {
  std::ostringstream os;
  printType(os, type, budget);
  return std::move(os).str();
}

std::string printToString(Attribute attr, size_t budget) {
  std::ostringstream os;
  printAttribute(os, attr, budget);
  return std::move(os).str();
}

void Type::print(std::ostream& os) const { vesk::printType(os, *this); }
void Type::dump() const {
  print(std::cerr);
  std::cerr << '\n';
}
std::ostream& operator<<(std::ostream& os, Type type) {
  type.print(os);
  return os;
}

void Attribute::print(std::ostream& os) const { vesk::printAttribute(os, *this); }
void Attribute::dump() const {
  print(std::cerr);
  std::cerr << '\n';
}
std::ostream& operator<<(std::ostream& os, Attribute attr) {
  attr.print(os);
  return os;
}

// Calls printLocation directly, so neither the `loc(...)` wrapper nor the null check of
// printAttribute applies here.
void Location::print(std::ostream& os) const {
  AttrTypePrinter printer(os);
  printer.printLocation(*this);
}
std::ostream& operator<<(std::ostream& os, Location loc) {
  loc.print(os);
  return os;
}

// An unknown location gives an empty string, so a caller can append the result without a test;
// otherwise it reads like `at "a.cc":3:7`.
std::string formatLocation(Location loc) {
  if (isa<UnknownLoc>(loc.getAttr())) return std::string();
  std::ostringstream os;
  os << "at ";
  loc.print(os);
  return std::move(os).str();
}

}  // namespace vesk

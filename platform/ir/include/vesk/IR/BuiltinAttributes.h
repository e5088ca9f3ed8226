#ifndef VESK_IR_BUILTINATTRIBUTES_H
#define VESK_IR_BUILTINATTRIBUTES_H

// The builtin attributes: numbers, strings, arrays, dictionaries, types, unit, symbol references
// and dense elements.

#include <cstdint>

#include "vesk/IR/Attributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "zarn/APFloat.h"
#include "zarn/APInt.h"
#include "zarn/StringRef.h"

namespace vesk {

namespace detail {
struct IntegerAttrStorage;
struct BoolAttrStorage;
struct FloatAttrStorage;
struct StringAttrStorage;
struct ArrayAttrStorage;
struct DictionaryAttrStorage;
struct TypeAttrStorage;
struct SymbolRefAttrStorage;
struct DenseElementsAttrStorage;
}  // namespace detail

// An integer bit pattern with its integer type; the pattern's width is the type's.
class VESK_IR_API IntegerAttr : public Attribute {
 public:
  using ImplType = detail::IntegerAttrStorage;
  using Attribute::Attribute;

  // Asserts what getChecked checks.
  static IntegerAttr get(Type type, const zarn::APInt& value);
  // `value` truncated to the type's width.
  static IntegerAttr get(Type type, int64_t value);
  // Null unless `type` is an integer type as wide as `value`.
  static IntegerAttr getChecked(Type type, const zarn::APInt& value);

  zarn::APInt getValue() const;
  // Sign-extended for signless and signed types, zero-extended for unsigned ones.
  int64_t getInt() const;
  int64_t getSInt() const;
  uint64_t getUInt() const;
  IntegerType getType() const { return IntegerType(Attribute::getType().getImpl()); }

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::Integer; }
};

// true or false, of type i1.
class VESK_IR_API BoolAttr : public Attribute {
 public:
  using ImplType = detail::BoolAttrStorage;
  using Attribute::Attribute;

  static BoolAttr get(VeskContext* ctx, bool value);
  bool getValue() const;

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::Bool; }
};

// A float bit pattern with its float type.
class VESK_IR_API FloatAttr : public Attribute {
 public:
  using ImplType = detail::FloatAttrStorage;
  using Attribute::Attribute;

  static FloatAttr get(Type type, const zarn::APFloat& value);
  // `value` rounded to the nearest value of the type's format.
  static FloatAttr get(Type type, double value);

  zarn::APFloat getValue() const;
  double getValueAsDouble() const;
  FloatType getType() const { return FloatType(Attribute::getType().getImpl()); }

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::Float; }
};

// Bytes copied into the context's arena.
class VESK_IR_API StringAttr : public Attribute {
 public:
  using ImplType = detail::StringAttrStorage;
  using Attribute::Attribute;

  static StringAttr get(VeskContext* ctx, zarn::StringRef value);

  zarn::StringRef getValue() const;
  zarn::StringRef strref() const { return getValue(); }
  std::string str() const { return std::string(getValue()); }
  const char* data() const { return getValue().data(); }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }

  // A set of strings kept on the strings themselves: a context lends one mark at a time, and a
  // string belongs to the holder's set while it carries that mark. acquireMark gives 0 while
  // another holder has it, or once 2^24 - 1 have been given; every mark it gives differs from
  // all given before.
  static uint64_t acquireMark(VeskContext* ctx);
  static void releaseMark(VeskContext* ctx, uint64_t mark);
  // Puts `mark` on the string; false when it carried it already.
  bool addMark(uint64_t mark) const;
  bool hasMark(uint64_t mark) const;

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::String; }
};

class VESK_IR_API ArrayAttr : public Attribute {
 public:
  using ImplType = detail::ArrayAttrStorage;
  using Attribute::Attribute;
  using iterator = const Attribute*;

  static ArrayAttr get(VeskContext* ctx, zarn::ArrayRef<Attribute> elements);

  zarn::ArrayRef<Attribute> getValue() const;
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  Attribute operator[](size_t i) const { return getValue()[i]; }
  iterator begin() const { return getValue().data(); }
  iterator end() const { return getValue().data() + getValue().size(); }

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::Array; }
};

// A name and a value, as an operation or a dictionary holds them.
struct NamedAttribute {
  NamedAttribute() = default;
  NamedAttribute(StringAttr name, Attribute value) : name(name), value(value) {}

  StringAttr getName() const { return name; }
  zarn::StringRef getNameStr() const { return name.getValue(); }
  Attribute getValue() const { return value; }
  void setValue(Attribute newValue) { value = newValue; }
  bool operator==(const NamedAttribute& other) const {
    return name == other.name && value == other.value;
  }
  bool operator!=(const NamedAttribute& other) const { return !(*this == other); }

  StringAttr name;
  Attribute value;
};

// Named attributes in the order given (never sorted); names compare by their StringAttr.
class VESK_IR_API DictionaryAttr : public Attribute {
 public:
  using ImplType = detail::DictionaryAttrStorage;
  using Attribute::Attribute;
  using iterator = const NamedAttribute*;

  static DictionaryAttr get(VeskContext* ctx, zarn::ArrayRef<NamedAttribute> entries = {});

  zarn::ArrayRef<NamedAttribute> getValue() const;
  // The first entry of that name; null when there is none.
  Attribute get(zarn::StringRef name) const;
  Attribute get(StringAttr name) const;
  const NamedAttribute* getNamed(zarn::StringRef name) const;
  bool contains(zarn::StringRef name) const { return getNamed(name) != nullptr; }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  iterator begin() const { return getValue().data(); }
  iterator end() const { return getValue().data() + getValue().size(); }

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::Dictionary; }
};

class VESK_IR_API TypeAttr : public Attribute {
 public:
  using ImplType = detail::TypeAttrStorage;
  using Attribute::Attribute;

  static TypeAttr get(Type type);
  Type getValue() const;

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::Type; }
};

// Present or absent, nothing more: an operation's attribute list prints just its name.
class VESK_IR_API UnitAttr : public Attribute {
 public:
  using Attribute::Attribute;

  static UnitAttr get(VeskContext* ctx);

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::Unit; }
};

// A reference to a symbol by name, printed `@"name"`.
class VESK_IR_API SymbolRefAttr : public Attribute {
 public:
  using ImplType = detail::SymbolRefAttrStorage;
  using Attribute::Attribute;

  static SymbolRefAttr get(VeskContext* ctx, zarn::StringRef name);
  static SymbolRefAttr get(StringAttr name);

  zarn::StringRef getValue() const { return getAttr().getValue(); }
  StringAttr getAttr() const;
  StringAttr getRootReference() const { return getAttr(); }

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::SymbolRef; }
};
using FlatSymbolRefAttr = SymbolRefAttr;

// The elements of a shaped type, each an attribute of the element type. Equal elements are kept
// once, as a splat, whatever the shape.
class VESK_IR_API DenseElementsAttr : public Attribute {
 public:
  using ImplType = detail::DenseElementsAttrStorage;
  using Attribute::Attribute;

  // Asserts what getChecked checks.
  static DenseElementsAttr get(ShapedType type, zarn::ArrayRef<Attribute> elements);
  static DenseElementsAttr getSplat(ShapedType type, Attribute element);
  // Null unless the shape is static and `elements` has one element (a splat) or as many as the
  // shape, each of the element type.
  static DenseElementsAttr getChecked(ShapedType type, zarn::ArrayRef<Attribute> elements);

  bool isSplat() const;
  Attribute getSplatValue() const;
  int64_t getNumElements() const;
  Attribute getElement(int64_t i) const;
  // The stored elements: one for a splat, else getNumElements().
  zarn::ArrayRef<Attribute> getStoredElements() const;
  ShapedType getType() const { return ShapedType(Attribute::getType().getImpl()); }
  Type getElementType() const { return getType().getElementType(); }

  static bool classof(Attribute attr) {
    return attr.getKind() == BuiltinAttributeKind::DenseElements;
  }
};

}  // namespace vesk

template <>
struct zarn::DenseMapInfo<vesk::StringAttr> : vesk::detail::HandleKeyInfo<vesk::StringAttr> {};

#endif  // VESK_IR_BUILTINATTRIBUTES_H

#ifndef VESK_IR_ATTRIBUTES_H
#define VESK_IR_ATTRIBUTES_H

// Attribute: a pointer-sized handle to a uniqued, immutable AttributeStorage owned by the context.

#include <iosfwd>

#include "vesk/IR/Types.h"

namespace vesk {

// The kinds of the builtin attributes; locations take [FirstLocation, LastLocation]. The dialect
// numbers its own from kFirstDialectKind.
namespace BuiltinAttributeKind {
enum Kind : unsigned {
  Integer = 1,
  Bool,
  Float,
  String,
  Array,
  Dictionary,
  Type,
  Unit,
  SymbolRef,
  DenseElements,
  UnknownLoc = 100,
  FileLineColLoc,
  NameLoc,
  FirstLocation = UnknownLoc,
  LastLocation = NameLoc,
};
}  // namespace BuiltinAttributeKind

// Base of every attribute storage: kind number, context, and the attribute's type (null if none).
class AttributeStorage : public BaseStorage {
 public:
  static constexpr StorageCategory kCategory = StorageCategory::Attribute;
  Type getType() const { return type_; }

 protected:
  explicit AttributeStorage(Type type = Type(), uint32_t flags = 0)
      : BaseStorage(flags), type_(type) {}

 private:
  Type type_;
};

class VESK_IR_API Attribute {
 public:
  using ImplType = AttributeStorage;

  constexpr Attribute() = default;
  constexpr Attribute(ImplType* impl) : impl_(impl) {}

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator!() const { return impl_ == nullptr; }
  bool operator==(Attribute other) const { return impl_ == other.impl_; }
  bool operator!=(Attribute other) const { return impl_ != other.impl_; }

  VeskContext* getContext() const { return impl_->getContext(); }
  unsigned getKind() const { return impl_->getKind(); }
  Type getType() const { return impl_->getType(); }
  ImplType* getImpl() const { return impl_; }
  const void* getAsOpaquePointer() const { return impl_; }
  static Attribute getFromOpaquePointer(const void* p) {
    return Attribute(static_cast<ImplType*>(const_cast<void*>(p)));
  }

  // Prints with the bounded printer (AttrTypePrinter.h) and its default budget.
  void print(std::ostream& os) const;
  void dump() const;

  template <class U>
  bool isa() const {
    return zarn::isa<U>(*this);
  }
  template <class U>
  U dyn_cast() const {
    return zarn::dyn_cast<U>(*this);
  }
  template <class U>
  U cast() const {
    return zarn::cast<U>(*this);
  }

 protected:
  ImplType* impl_ = nullptr;
};

VESK_IR_API std::ostream& operator<<(std::ostream& os, Attribute attr);

}  // namespace vesk

template <>
struct zarn::DenseMapInfo<vesk::Attribute> : vesk::detail::HandleKeyInfo<vesk::Attribute> {};
template <>
struct std::hash<vesk::Attribute> : vesk::detail::HandleKeyInfo<vesk::Attribute> {};

#endif  // VESK_IR_ATTRIBUTES_H

#ifndef VESK_IR_TYPES_H
#define VESK_IR_TYPES_H

// Type: a pointer-sized handle to a uniqued, immutable TypeStorage owned by the context.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <vector>

#include "vesk/IR/Export.h"
#include "vesk/IR/StorageUniquer.h"
#include "zarn/ArrayRef.h"
#include "zarn/Casting.h"
#include "zarn/DenseMapInfo.h"
#include "zarn/SmallVector.h"

namespace vesk {

using zarn::cast;
using zarn::dyn_cast;
using zarn::dyn_cast_or_null;
using zarn::isa;
using zarn::isa_and_nonnull;

// The kinds of the builtin types (the dialect numbers its own from kFirstDialectKind).
namespace BuiltinTypeKind {
enum Kind : unsigned {
  Integer = 1,
  F16,
  BF16,
  F32,
  F64,
  F8E4M3FN,
  F8E5M2,
  Vector,
  Function,
  Graph,
  None,
  FirstFloat = F16,
  LastFloat = F8E5M2,
};
}  // namespace BuiltinTypeKind

// Base of every type storage: kind number and context (set by the uniquer).
class TypeStorage : public BaseStorage {
 public:
  static constexpr StorageCategory kCategory = StorageCategory::Type;

 protected:
  explicit TypeStorage(uint32_t flags = 0) : BaseStorage(flags) {}

 private:
  friend class TypeAttr;
  // The TypeAttr of this type, made at its first use (StorageUniquer::getAttached).
  BaseStorage* typeAttr_ = nullptr;
};

class VESK_IR_API Type {
 public:
  using ImplType = TypeStorage;

  constexpr Type() = default;
  constexpr Type(ImplType* impl) : impl_(impl) {}

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator!() const { return impl_ == nullptr; }
  bool operator==(Type other) const { return impl_ == other.impl_; }
  bool operator!=(Type other) const { return impl_ != other.impl_; }

  VeskContext* getContext() const { return impl_->getContext(); }
  unsigned getKind() const { return impl_->getKind(); }
  ImplType* getImpl() const { return impl_; }
  const void* getAsOpaquePointer() const { return impl_; }
  static Type getFromOpaquePointer(const void* p) {
    return Type(static_cast<ImplType*>(const_cast<void*>(p)));
  }

  // Builtin conveniences. isInteger takes any signedness; isSignlessInteger only signless.
  bool isInteger() const { return hasKind(BuiltinTypeKind::Integer); }
  bool isInteger(unsigned width) const;
  bool isSignlessInteger() const;
  bool isSignlessInteger(unsigned width) const;
  bool isSignedInteger() const;
  bool isUnsignedInteger() const;
  bool isFloat() const;
  bool isIntOrFloat() const;
  bool isF16() const { return hasKind(BuiltinTypeKind::F16); }
  bool isBF16() const { return hasKind(BuiltinTypeKind::BF16); }
  bool isF32() const { return hasKind(BuiltinTypeKind::F32); }
  bool isF64() const { return hasKind(BuiltinTypeKind::F64); }
  bool isF8E4M3FN() const { return hasKind(BuiltinTypeKind::F8E4M3FN); }
  bool isF8E5M2() const { return hasKind(BuiltinTypeKind::F8E5M2); }
  bool isNone() const { return hasKind(BuiltinTypeKind::None); }
  // Width of an integer or float type; 0 for any other type.
  unsigned getIntOrFloatBitWidth() const;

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
  bool hasKind(unsigned kind) const { return impl_ != nullptr && impl_->getKind() == kind; }

  ImplType* impl_ = nullptr;
};

VESK_IR_API std::ostream& operator<<(std::ostream& os, Type type);

// A view of types: a contiguous array, or `count` types read through an accessor (so that the
// types of a range of values can be passed without copying them).
class TypeRange {
 public:
  using Accessor = Type (*)(const void* base, size_t index);

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Type;
    iterator() = default;
    iterator(const TypeRange* range, size_t index) : range_(range), index_(index) {}
    Type operator*() const { return (*range_)[index_]; }
    Type operator[](difference_type n) const { return (*range_)[index_ + n]; }
    iterator& operator++() { return ++index_, *this; }
    iterator operator++(int) { return iterator(range_, index_++); }
    iterator& operator--() { return --index_, *this; }
    iterator operator--(int) { return iterator(range_, index_--); }
    iterator& operator+=(difference_type n) { return index_ += n, *this; }
    iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    iterator operator+(difference_type n) const { return iterator(range_, index_ + n); }
    friend iterator operator+(difference_type n, iterator it) { return it + n; }
    iterator operator-(difference_type n) const { return iterator(range_, index_ - n); }
    difference_type operator-(const iterator& other) const {
      return difference_type(index_) - difference_type(other.index_);
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }
    bool operator!=(const iterator& other) const { return index_ != other.index_; }
    bool operator<(const iterator& other) const { return index_ < other.index_; }

   private:
    const TypeRange* range_ = nullptr;
    size_t index_ = 0;
  };
  using const_iterator = iterator;
  using value_type = Type;

  TypeRange() = default;
  TypeRange(zarn::ArrayRef<Type> types) : base_(types.data()), count_(types.size()) {}
  TypeRange(const zarn::SmallVectorImpl<Type>& types) : base_(types.data()), count_(types.size()) {}
  TypeRange(const std::vector<Type>& types) : base_(types.data()), count_(types.size()) {}
  TypeRange(std::initializer_list<Type> types) : base_(types.begin()), count_(types.size()) {}
  template <size_t N>
  TypeRange(const Type (&types)[N]) : base_(types), count_(N) {}
  TypeRange(const Type& type) : base_(&type), count_(1) {}
  TypeRange(const void* base, size_t count, Accessor accessor)
      : base_(base), count_(count), accessor_(accessor) {}

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Type operator[](size_t i) const {
    return accessor_ ? accessor_(base_, i) : static_cast<const Type*>(base_)[i];
  }
  Type front() const { return (*this)[0]; }
  Type back() const { return (*this)[count_ - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }
  // The contiguous array behind the range, or null when it is read through an accessor.
  const Type* getContiguous() const {
    return accessor_ ? nullptr : static_cast<const Type*>(base_);
  }
  // The types as one array: the one behind the range, or a copy of them put in `storage`.
  zarn::ArrayRef<Type> gather(zarn::SmallVectorImpl<Type>& storage) const {
    if (const Type* types = getContiguous(); types || empty())
      return zarn::ArrayRef<Type>(types, count_);
    storage.assign(begin(), end());
    return storage;
  }
  zarn::SmallVector<Type, 4> vec() const {
    zarn::SmallVector<Type, 4> out;
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i) out.push_back((*this)[i]);
    return out;
  }
  bool operator==(const TypeRange& other) const {
    if (count_ != other.count_) return false;
    for (size_t i = 0; i < count_; ++i)
      if ((*this)[i] != other[i]) return false;
    return true;
  }
  bool operator!=(const TypeRange& other) const { return !(*this == other); }

 private:
  const void* base_ = nullptr;
  size_t count_ = 0;
  Accessor accessor_ = nullptr;
};

}  // namespace vesk

template <>
struct zarn::DenseMapInfo<vesk::Type> : vesk::detail::HandleKeyInfo<vesk::Type> {};
template <>
struct std::hash<vesk::Type> : vesk::detail::HandleKeyInfo<vesk::Type> {};

#endif  // VESK_IR_TYPES_H

#ifndef VESK_IR_NAMEDATTRLIST_H
#define VESK_IR_NAMEDATTRLIST_H

// NamedAttrList: named attributes in order, as an operation is built with them. NamedAttribute
// itself is in BuiltinAttributes.h (DictionaryAttr holds them too).

#include <optional>

#include "vesk/IR/BuiltinAttributes.h"
#include "zarn/SmallVector.h"

namespace vesk {

class VESK_IR_API NamedAttrList {
 public:
  using iterator = NamedAttribute*;
  using const_iterator = const NamedAttribute*;

  NamedAttrList() = default;
  NamedAttrList(zarn::ArrayRef<NamedAttribute> attrs) { attrs_.append(attrs.begin(), attrs.end()); }
  NamedAttrList(DictionaryAttr dict);

  // Appends without looking for an entry of the same name.
  void append(StringAttr name, Attribute value) { attrs_.emplace_back(name, value); }
  // The name is interned in the value's context.
  void append(zarn::StringRef name, Attribute value);
  void append(NamedAttribute attr) { attrs_.push_back(attr); }
  void push_back(NamedAttribute attr) { attrs_.push_back(attr); }
  void append(zarn::ArrayRef<NamedAttribute> attrs) { attrs_.append(attrs.begin(), attrs.end()); }

  // Replaces the value of the entry of that name where it stands, or appends; returns the old
  // value (null when there was none).
  Attribute set(StringAttr name, Attribute value);
  Attribute set(zarn::StringRef name, Attribute value);

  Attribute get(StringAttr name) const;
  Attribute get(zarn::StringRef name) const;
  std::optional<NamedAttribute> getNamed(zarn::StringRef name) const;
  bool contains(zarn::StringRef name) const { return static_cast<bool>(get(name)); }

  // Removes the entry of that name; returns its value (null when there was none).
  Attribute erase(StringAttr name);
  Attribute erase(zarn::StringRef name);

  zarn::ArrayRef<NamedAttribute> getAttrs() const { return attrs_; }
  operator zarn::ArrayRef<NamedAttribute>() const { return attrs_; }
  DictionaryAttr getDictionary(VeskContext* ctx) const { return DictionaryAttr::get(ctx, attrs_); }

  size_t size() const { return attrs_.size(); }
  bool empty() const { return attrs_.empty(); }
  void clear() { attrs_.clear(); }
  void reserve(size_t n) { attrs_.reserve(n); }
  iterator begin() { return attrs_.begin(); }
  iterator end() { return attrs_.end(); }
  const_iterator begin() const { return attrs_.begin(); }
  const_iterator end() const { return attrs_.end(); }
  bool operator==(const NamedAttrList& other) const { return attrs_ == other.attrs_; }

 private:
  zarn::SmallVector<NamedAttribute, 4> attrs_;
};

}  // namespace vesk

#endif  // VESK_IR_NAMEDATTRLIST_H

/*
 * Edits a flat list of named attributes by linear search, with names given either as interned
 * attributes, compared as handles, or as text, compared by characters. Setting and erasing return
 * the value that was there before, or a null attribute if there was none.
 */
#include "vesk/IR/NamedAttrList.h"

namespace vesk {

NamedAttrList::NamedAttrList(DictionaryAttr dict) {
  if (dict) attrs_.append(dict.begin(), dict.end());
}

// The context comes from the value, which must therefore not be null.
void NamedAttrList::append(zarn::StringRef name, Attribute value) {
  append(StringAttr::get(value.getContext(), name), value);
}

// Replaces the first entry of that name in place and appends only when there is none, so setting
// adds no duplicate.
Attribute NamedAttrList::set(StringAttr name, Attribute value) {
  for (NamedAttribute& attr : attrs_) {
    if (attr.name == name) {
      Attribute old = attr.value;
      attr.value = value;
      return old;
    }
  }
  append(name, value);
  return Attribute();
}

Attribute NamedAttrList::set(zarn::StringRef name, Attribute value) {
  for (NamedAttribute& attr : attrs_) {
    if (attr.getNameStr() == name) {
      Attribute old = attr.value;
      attr.value = value;
      return old;
    }
  }
  // Only here is the text interned; replacing an entry keeps its name.
  append(name, value);
  return Attribute();
}

Attribute NamedAttrList::get(StringAttr name) const {
  for (const NamedAttribute& attr : attrs_)
    if (attr.name == name) return attr.value;
  return Attribute();
}

Attribute NamedAttrList::get(zarn::StringRef name) const {
  for (const NamedAttribute& attr : attrs_)
    if (attr.getNameStr() == name) return attr.value;
  return Attribute();
}

std::optional<NamedAttribute> NamedAttrList::getNamed(zarn::StringRef name) const {
  for (const NamedAttribute& attr : attrs_)
    if (attr.getNameStr() == name) return attr;
  return std::nullopt;
}

Attribute NamedAttrList::erase(StringAttr name) {
  for (auto it = attrs_.begin(); it != attrs_.end(); ++it) {
    if (it->name == name) {
      // Copied out first, since erasing ends the entry. The immediate return keeps the invalidated
      // iterator from being advanced.
      Attribute old = it->value;
      attrs_.erase(it);
      return old;
    }
  }
  return Attribute();
}

Attribute NamedAttrList::erase(zarn::StringRef name) {
  for (auto it = attrs_.begin(); it != attrs_.end(); ++it) {
    if (it->getNameStr() == name) {
      Attribute old = it->value;
      attrs_.erase(it);
      return old;
    }
  }
  return Attribute();
}

}  // namespace vesk

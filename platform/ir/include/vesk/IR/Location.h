#ifndef VESK_IR_LOCATION_H
#define VESK_IR_LOCATION_H

// Locations: attributes that say where IR came from. Location is a handle that is never null.

#include <cassert>
#include <iosfwd>
#include <string>

#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/VeskContext.h"

namespace vesk {

namespace detail {
struct FileLineColLocStorage;
struct NameLocStorage;
}  // namespace detail

class VESK_IR_API LocationAttr : public Attribute {
 public:
  using Attribute::Attribute;

  static bool classof(Attribute attr) {
    return attr.getKind() >= BuiltinAttributeKind::FirstLocation &&
           attr.getKind() <= BuiltinAttributeKind::LastLocation;
  }
};

class VESK_IR_API Location {
 public:
  Location(LocationAttr loc) : loc_(loc) { assert(loc && "a Location is never null"); }

  LocationAttr operator->() const { return loc_; }
  operator LocationAttr() const { return loc_; }
  operator Attribute() const { return loc_; }
  bool operator==(Location other) const { return loc_ == other.loc_; }
  bool operator!=(Location other) const { return loc_ != other.loc_; }

  VeskContext* getContext() const { return loc_.getContext(); }
  LocationAttr getAttr() const { return loc_; }
  const void* getAsOpaquePointer() const { return loc_.getAsOpaquePointer(); }
  AttributeStorage* getImpl() const { return loc_.getImpl(); }

  template <class U>
  bool isa() const {
    return zarn::isa<U>(Attribute(loc_));
  }
  template <class U>
  U dyn_cast() const {
    return zarn::dyn_cast<U>(Attribute(loc_));
  }
  template <class U>
  U cast() const {
    return zarn::cast<U>(Attribute(loc_));
  }

  // `"file":line:column`, `"name"`, or `unknown`.
  void print(std::ostream& os) const;

 private:
  LocationAttr loc_;
};

VESK_IR_API std::ostream& operator<<(std::ostream& os, Location loc);

class VESK_IR_API UnknownLoc : public LocationAttr {
 public:
  using LocationAttr::LocationAttr;
  static UnknownLoc get(VeskContext* ctx) { return UnknownLoc(ctx->getUnknownLocStorage()); }
  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::UnknownLoc; }
};

class VESK_IR_API FileLineColLoc : public LocationAttr {
 public:
  using ImplType = detail::FileLineColLocStorage;
  using LocationAttr::LocationAttr;

  static FileLineColLoc get(StringAttr filename, unsigned line, unsigned column);
  static FileLineColLoc get(VeskContext* ctx, zarn::StringRef filename, unsigned line,
                            unsigned column);

  StringAttr getFilename() const;
  unsigned getLine() const;
  unsigned getColumn() const;

  static bool classof(Attribute attr) {
    return attr.getKind() == BuiltinAttributeKind::FileLineColLoc;
  }
};

// A name, optionally around the location it names; prints as just the name.
class VESK_IR_API NameLoc : public LocationAttr {
 public:
  using ImplType = detail::NameLocStorage;
  using LocationAttr::LocationAttr;

  // The child is the unknown location.
  static NameLoc get(StringAttr name);
  static NameLoc get(StringAttr name, Location child);

  StringAttr getName() const;
  Location getChildLoc() const;

  static bool classof(Attribute attr) { return attr.getKind() == BuiltinAttributeKind::NameLoc; }
};

// The location as the module printer writes it after an operation: `at "file":line:column`,
// `at "name"`, or "" for the unknown location (no leading space).
VESK_IR_API std::string formatLocation(Location loc);

}  // namespace vesk

template <>
struct zarn::DenseMapInfo<vesk::Location> : vesk::detail::HandleKeyInfo<vesk::Location> {};

#endif  // VESK_IR_LOCATION_H

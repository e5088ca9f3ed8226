#ifndef VESK_SPIRVDIALECT_SPIRVATTRIBUTES_H
#define VESK_SPIRVDIALECT_SPIRVATTRIBUTES_H

// The SPIR-V attributes: one enum attribute per enumeration (XAttr::get(ctx, X) takes any 32-bit
// value unchecked and prints its name, a bit mask as names joined by '|', a value without a name
// as its number), the version/capability/extension triple, linkage and cache-control attributes.

#include <cstdint>
#include <utility>

#include "vesk/IR/Attributes.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/SPIRVDialect/Export.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "zarn/ArrayRef.h"

namespace vesk::spirv {

// Attribute kinds of the dialect.
namespace AttrKind {
enum Kind : unsigned {
  Enum = kFirstDialectKind,
  VerCapExt,
  LinkageAttributes,
  CacheControlLoad,
  CacheControlStore,
  First = Enum,
  Last = CacheControlStore,
};
}  // namespace AttrKind

namespace detail {
struct EnumAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<EnumKind, uint32_t>;
  explicit EnumAttrStorage(const KeyTy& key) : enumKind(key.first), value(key.second) {}
  static size_t hashKey(const KeyTy& key) {
    return (static_cast<size_t>(key.first) << 32) | key.second;
  }
  bool operator==(const KeyTy& key) const { return key.first == enumKind && key.second == value; }
  static EnumAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<EnumAttrStorage>(key);
  }

  EnumKind enumKind;
  uint32_t value;
};
struct VerCapExtAttrStorage;
struct LinkageAttributesAttrStorage;
struct CacheControlAttrStorage;
}  // namespace detail

// Any enum attribute, whatever its enumeration.
class VESK_SPIRV_DIALECT_API EnumAttrBase : public Attribute {
 public:
  using ImplType = detail::EnumAttrStorage;
  using Attribute::Attribute;

  static EnumAttrBase get(VeskContext* ctx, EnumKind kind, uint32_t value);

  EnumKind getEnumKind() const { return getImpl()->enumKind; }
  uint32_t getRawValue() const { return getImpl()->value; }
  ImplType* getImpl() const { return static_cast<ImplType*>(impl_); }

  static bool classof(Attribute attr) { return attr.getKind() == AttrKind::Enum; }
};

// The attribute of one enumeration E.
template <class E>
class EnumAttr : public EnumAttrBase {
 public:
  using ValueType = E;
  using EnumAttrBase::EnumAttrBase;

  static EnumAttr get(VeskContext* ctx, E value) {
    return EnumAttr(
        EnumAttrBase::get(ctx, EnumTraits<E>::kind, static_cast<uint32_t>(value)).getImpl());
  }
  E getValue() const { return static_cast<E>(getRawValue()); }

  static bool classof(Attribute attr) {
    return EnumAttrBase::classof(attr) &&
           EnumAttrBase(attr.getImpl()).getEnumKind() == EnumTraits<E>::kind;
  }
};

#define VESK_SPIRV_ENUM_ATTR(X) using X##Attr = EnumAttr<X>;
VESK_SPIRV_FOR_EACH_ENUM(VESK_SPIRV_ENUM_ATTR)
VESK_SPIRV_FOR_EACH_ENUM_ALIAS(VESK_SPIRV_ENUM_ATTR)
#undef VESK_SPIRV_ENUM_ATTR

// The module's version, capabilities and extensions: `vce<1.3, [Shader], [SPV_KHR_...]>`.
class VESK_SPIRV_DIALECT_API VerCapExtAttr : public Attribute {
 public:
  using ImplType = detail::VerCapExtAttrStorage;
  using Attribute::Attribute;

  static VerCapExtAttr get(Version version, zarn::ArrayRef<Capability> capabilities,
                           zarn::ArrayRef<Extension> extensions, VeskContext* ctx);

  Version getVersion() const;
  zarn::ArrayRef<Capability> getCapabilities() const;
  zarn::ArrayRef<Extension> getExtensions() const;

  static bool classof(Attribute attr) { return attr.getKind() == AttrKind::VerCapExt; }
};

// The LinkageAttributes decoration: a linkage name and a linkage type.
class VESK_SPIRV_DIALECT_API LinkageAttributesAttr : public Attribute {
 public:
  using ImplType = detail::LinkageAttributesAttrStorage;
  using Attribute::Attribute;

  static LinkageAttributesAttr get(VeskContext* ctx, StringAttr linkageName,
                                   LinkageTypeAttr linkageType);

  StringAttr getLinkageName() const;
  LinkageTypeAttr getLinkageType() const;

  static bool classof(Attribute attr) { return attr.getKind() == AttrKind::LinkageAttributes; }
};

// One cache-control decoration: a cache level and a cache control of `Control`; the kind tells
// loads from stores.
template <class Control, AttrKind::Kind kind>
class VESK_SPIRV_DIALECT_API CacheControlAttr : public Attribute {
 public:
  using ImplType = detail::CacheControlAttrStorage;
  using Attribute::Attribute;

  static CacheControlAttr get(VeskContext* ctx, uint32_t cacheLevel, Control cacheControl);

  uint32_t getCacheLevel() const;
  Control getCacheControl() const;

  static bool classof(Attribute attr) { return attr.getKind() == kind; }
};

// One CacheControlLoadINTEL decoration, and one CacheControlStoreINTEL decoration.
using CacheControlLoadINTELAttr = CacheControlAttr<LoadCacheControl, AttrKind::CacheControlLoad>;
using CacheControlStoreINTELAttr = CacheControlAttr<StoreCacheControl, AttrKind::CacheControlStore>;
// Exported here: clang takes the visibility of an explicit instantiation from this declaration.
extern template class VESK_SPIRV_DIALECT_API
    CacheControlAttr<LoadCacheControl, AttrKind::CacheControlLoad>;
extern template class VESK_SPIRV_DIALECT_API
    CacheControlAttr<StoreCacheControl, AttrKind::CacheControlStore>;

}  // namespace vesk::spirv

#endif  // VESK_SPIRVDIALECT_SPIRVATTRIBUTES_H

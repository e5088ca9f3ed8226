/*
 * Gives the version triple, linkage and cache control attributes their uniqued storage, and prints
 * these and the enum attributes as text. A static get packs its arguments into a key and passes it
 * with an attribute kind to the context's uniquer; the storage struct supplies hash, comparison
 * and construction for that key. The getters cast impl_ back to the same struct, so both sides
 * must agree on the storage type. Printing starts at printSPIRVAttribute, which picks a layout by
 * kind and reads through those getters.
 */
#include "vesk/SPIRVDialect/SPIRVAttributes.h"

#include <tuple>

#include "SPIRVInternal.h"
#include "vesk/IR/VeskContext.h"

namespace vesk::spirv {

namespace detail {

// The key only refers to the caller's arrays, while the storage refers to copies made by
// construct. Nothing here sorts the lists or removes duplicates, so the same capabilities in
// another order make a different attribute.
struct VerCapExtAttrStorage : public AttributeStorage {
  using KeyTy = std::tuple<Version, zarn::ArrayRef<Capability>, zarn::ArrayRef<Extension>>;
  VerCapExtAttrStorage(Version version, zarn::ArrayRef<Capability> capabilities,
                       zarn::ArrayRef<Extension> extensions)
      : version(version), capabilities(capabilities), extensions(extensions) {}
  static size_t hashKey(const KeyTy& key) {
    // Covers the three parts that operator== compares; equal keys must hash alike, or the uniquer
    // would miss an existing storage and make a second one.
    size_t h = vesk::detail::combineHash(static_cast<size_t>(std::get<0>(key)),
                                         vesk::detail::hashArray(std::get<1>(key)));
    return vesk::detail::combineHash(h, vesk::detail::hashArray(std::get<2>(key)));
  }
  bool operator==(const KeyTy& key) const {
    return std::get<0>(key) == version && std::get<1>(key) == capabilities &&
           std::get<2>(key) == extensions;
  }
  static VerCapExtAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    // Both lists are copied into the allocator, since the arrays in the key may be gone once get
    // has returned.
    return allocator.create<VerCapExtAttrStorage>(std::get<0>(key),
                                                  allocator.copyInto(std::get<1>(key)),
                                                  allocator.copyInto(std::get<2>(key)));
  }

  Version version;
  zarn::ArrayRef<Capability> capabilities;
  zarn::ArrayRef<Extension> extensions;
};

// Both parts are attributes themselves, so the hash takes their storage pointers instead of
// reading the text. Its value therefore means nothing outside the running process.
struct LinkageAttributesAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<StringAttr, LinkageTypeAttr>;
  explicit LinkageAttributesAttrStorage(const KeyTy& key)
      : linkageName(key.first), linkageType(key.second) {}
  static size_t hashKey(const KeyTy& key) {
    return vesk::detail::combineHash(reinterpret_cast<uintptr_t>(key.first.getAsOpaquePointer()),
                                     reinterpret_cast<uintptr_t>(key.second.getAsOpaquePointer()));
  }
  bool operator==(const KeyTy& key) const {
    return key.first == linkageName && key.second == linkageType;
  }
  static LinkageAttributesAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<LinkageAttributesAttrStorage>(key);
  }

  StringAttr linkageName;
  LinkageTypeAttr linkageType;
};

// A cache level and a load or store cache control (the attribute kind tells which).
struct CacheControlAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<uint32_t, uint32_t>;
  explicit CacheControlAttrStorage(const KeyTy& key)
      : cacheLevel(key.first), cacheControl(key.second) {}
  // With a 64-bit size_t the halves do not overlap: level 1 and control 2 give 0x100000002.
  static size_t hashKey(const KeyTy& key) { return (size_t(key.first) << 32) | key.second; }
  bool operator==(const KeyTy& key) const {
    return key.first == cacheLevel && key.second == cacheControl;
  }
  static CacheControlAttrStorage* construct(StorageAllocator& allocator, const KeyTy& key) {
    return allocator.create<CacheControlAttrStorage>(key);
  }

  uint32_t cacheLevel;
  uint32_t cacheControl;
};

}  // namespace detail

EnumAttrBase EnumAttrBase::get(VeskContext* ctx, EnumKind kind, uint32_t value) {
  // One AttrKind serves the whole enum family, so the enum kind has to be in the key: value 1 of
  // two different enums must give two attributes.
  return EnumAttrBase(
      ctx->getUniquer().get<ImplType>(AttrKind::Enum, ImplType::KeyTy(kind, value)));
}

VerCapExtAttr VerCapExtAttr::get(Version version, zarn::ArrayRef<Capability> capabilities,
                                 zarn::ArrayRef<Extension> extensions, VeskContext* ctx) {
  return VerCapExtAttr(ctx->getUniquer().get<ImplType>(
      AttrKind::VerCapExt, ImplType::KeyTy(version, capabilities, extensions)));
}
Version VerCapExtAttr::getVersion() const { return static_cast<ImplType*>(impl_)->version; }
zarn::ArrayRef<Capability> VerCapExtAttr::getCapabilities() const {
  return static_cast<ImplType*>(impl_)->capabilities;
}
zarn::ArrayRef<Extension> VerCapExtAttr::getExtensions() const {
  return static_cast<ImplType*>(impl_)->extensions;
}

LinkageAttributesAttr LinkageAttributesAttr::get(VeskContext* ctx, StringAttr linkageName,
                                                 LinkageTypeAttr linkageType) {
  return LinkageAttributesAttr(ctx->getUniquer().get<ImplType>(
      AttrKind::LinkageAttributes, ImplType::KeyTy(linkageName, linkageType)));
}
StringAttr LinkageAttributesAttr::getLinkageName() const {
  return static_cast<ImplType*>(impl_)->linkageName;
}
LinkageTypeAttr LinkageAttributesAttr::getLinkageType() const {
  return static_cast<ImplType*>(impl_)->linkageType;
}

template <class Control, AttrKind::Kind kind>
CacheControlAttr<Control, kind> CacheControlAttr<Control, kind>::get(VeskContext* ctx,
                                                                     uint32_t cacheLevel,
                                                                     Control cacheControl) {
  // Load and store controls share one storage struct and may have equal keys; the kind passed
  // beside the key keeps them apart.
  return CacheControlAttr(ctx->getUniquer().get<ImplType>(
      kind, typename ImplType::KeyTy(cacheLevel, static_cast<uint32_t>(cacheControl))));
}
template <class Control, AttrKind::Kind kind>
uint32_t CacheControlAttr<Control, kind>::getCacheLevel() const {
  return static_cast<ImplType*>(impl_)->cacheLevel;
}
template <class Control, AttrKind::Kind kind>
Control CacheControlAttr<Control, kind>::getCacheControl() const {
  return static_cast<Control>(static_cast<ImplType*>(impl_)->cacheControl);
}

// The member definitions sit in this source file, so users of the header link against these two
// instantiations. A further control type needs its own line here.
template class CacheControlAttr<LoadCacheControl, AttrKind::CacheControlLoad>;
template class CacheControlAttr<StoreCacheControl, AttrKind::CacheControlStore>;

namespace {

void printVersion(Version version, AttrTypePrinter& p) {
  zarn::StringRef name = stringifyVersion(version);
  // A version without a name prints as its number; the test also keeps drop_front off an empty
  // name.
  if (name.empty())
    p << static_cast<uint32_t>(version);
  else
    p << name.drop_front();  // "v1.3" prints as 1.3
}

template <class E>
void printEnumList(zarn::ArrayRef<E> values, AttrTypePrinter& p) {
  p << '[';
  // Stops once the printer is exhausted, so a long list costs no more work; the closing bracket is
  // still sent. Two values print as [a, b], none as [].
  for (size_t i = 0; i < values.size() && !p.isExhausted(); ++i) {
    if (i) p << ", ";
    detail::printEnum(p, values[i]);
  }
  p << ']';
}

}  // namespace

void detail::printSPIRVAttribute(Attribute attr, AttrTypePrinter& p) {
  switch (attr.getKind()) {
    case AttrKind::Enum: {
      auto enumAttr = cast<EnumAttrBase>(attr);
      return printEnum(p, enumAttr.getEnumKind(), enumAttr.getRawValue());
    }
    case AttrKind::VerCapExt: {
      auto triple = cast<VerCapExtAttr>(attr);
      p << "vce<";
      printVersion(triple.getVersion(), p);
      p << ", ";
      printEnumList(triple.getCapabilities(), p);
      p << ", ";
      printEnumList(triple.getExtensions(), p);
      p << '>';
      return;
    }
    case AttrKind::LinkageAttributes: {
      auto linkage = cast<LinkageAttributesAttr>(attr);
      // Passed as Attribute, both parts go back through the printer and share its budget and depth
      // limit.
      p << "linkage<" << Attribute(linkage.getLinkageName()) << ", "
        << Attribute(linkage.getLinkageType()) << '>';
      return;
    }
    case AttrKind::CacheControlLoad: {
      auto control = cast<CacheControlLoadINTELAttr>(attr);
      p << "cache_control_load<" << control.getCacheLevel() << ", ";
      printEnum(p, control.getCacheControl());
      p << '>';
      return;
    }
    case AttrKind::CacheControlStore: {
      auto control = cast<CacheControlStoreINTELAttr>(attr);
      p << "cache_control_store<" << control.getCacheLevel() << ", ";
      printEnum(p, control.getCacheControl());
      p << '>';
      return;
    }
    default:
      p << "<unknown spirv attribute>";
  }
}

}  // namespace vesk::spirv

#ifndef VESK_IR_OPERATIONNAME_H
#define VESK_IR_OPERATIONNAME_H

// OperationName: an operation's name interned in its context, with what registration says about
// it (property flags, inherent attribute names). Any name can be interned; registered or not.

#include <cstdint>

#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/StorageUniquer.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk {

// What a dialect says about an operation when it registers the name.
struct OperationProperties {
  enum Flag : uint32_t {
    None = 0,
    IsTerminator = 1u << 0,
    NoTerminator = 1u << 1,  // its regions' blocks end without a terminator
    IsolatedFromAbove = 1u << 2,
    SymbolTable = 1u << 3,
    Symbol = 1u << 4,
    SingleBlock = 1u << 5,
    ConstantLike = 1u << 6,
    ReturnLike = 1u << 7,
  };

  OperationProperties() = default;
  OperationProperties(uint32_t flags, zarn::ArrayRef<zarn::StringRef> inherentAttrNames = {})
      : flags(flags), inherentAttrNames(inherentAttrNames) {}

  uint32_t flags = None;
  // In order; copied by registerOperation.
  zarn::ArrayRef<zarn::StringRef> inherentAttrNames;
};

// Trait tags for OperationName::hasTrait and Operation::hasTrait; each names its flag.
namespace OpTrait {
struct IsTerminator {
  static constexpr uint32_t kPropertyFlag = OperationProperties::IsTerminator;
};
struct NoTerminator {
  static constexpr uint32_t kPropertyFlag = OperationProperties::NoTerminator;
};
struct IsIsolatedFromAbove {
  static constexpr uint32_t kPropertyFlag = OperationProperties::IsolatedFromAbove;
};
struct SymbolTable {
  static constexpr uint32_t kPropertyFlag = OperationProperties::SymbolTable;
};
struct Symbol {
  static constexpr uint32_t kPropertyFlag = OperationProperties::Symbol;
};
struct SingleBlock {
  static constexpr uint32_t kPropertyFlag = OperationProperties::SingleBlock;
};
struct ConstantLike {
  static constexpr uint32_t kPropertyFlag = OperationProperties::ConstantLike;
};
struct ReturnLike {
  static constexpr uint32_t kPropertyFlag = OperationProperties::ReturnLike;
};
}  // namespace OpTrait

namespace detail {
// One per interned name, uniqued by the name in the context's arena.
struct OperationNameImpl : BaseStorage {
  static constexpr StorageCategory kCategory = StorageCategory::OperationName;
  using KeyTy = zarn::StringRef;
  static size_t hashKey(zarn::StringRef key) { return hashString(key); }
  bool operator==(zarn::StringRef key) const { return name == key; }
  static OperationNameImpl* construct(StorageAllocator& allocator, zarn::StringRef key) {
    auto* impl = allocator.create<OperationNameImpl>();
    impl->name = allocator.copyInto(key);
    return impl;
  }

  zarn::StringRef name;
  StringAttr identifier;
  VeskContext* context = nullptr;
  bool registered = false;
  uint32_t flags = 0;
  zarn::ArrayRef<StringAttr> inherentAttrNames;
};
}  // namespace detail

class OperationName {
 public:
  using ImplType = detail::OperationNameImpl;

  OperationName() = default;
  explicit OperationName(ImplType* impl) : impl_(impl) {}

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(OperationName other) const { return impl_ == other.impl_; }
  bool operator!=(OperationName other) const { return impl_ != other.impl_; }

  zarn::StringRef getStringRef() const { return impl_->name; }
  StringAttr getIdentifier() const { return impl_->identifier; }
  VeskContext* getContext() const { return impl_->context; }
  bool isRegistered() const { return impl_->registered; }
  uint32_t getPropertyFlags() const { return impl_->flags; }
  bool hasProperty(uint32_t flag) const { return (impl_->flags & flag) != 0; }
  template <class Trait>
  bool hasTrait() const {
    return hasProperty(Trait::kPropertyFlag);
  }
  bool isTerminator() const { return hasProperty(OperationProperties::IsTerminator); }
  zarn::ArrayRef<StringAttr> getInherentAttrNames() const { return impl_->inherentAttrNames; }

  ImplType* getImpl() const { return impl_; }
  const void* getAsOpaquePointer() const { return impl_; }

 private:
  ImplType* impl_ = nullptr;
};

}  // namespace vesk

template <>
struct zarn::DenseMapInfo<vesk::OperationName> : vesk::detail::HandleKeyInfo<vesk::OperationName> {
};

#endif  // VESK_IR_OPERATIONNAME_H

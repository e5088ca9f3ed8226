#include "vesk/IR/VeskContext.h"

#include <algorithm>
#include <atomic>

#include "ContextImpl.h"
#include "vesk/IR/BuiltinAttributes.h"

namespace vesk {

VeskContext::VeskContext()
    : impl_(std::make_unique<detail::VeskContextImpl>(this)), uniquer_(&impl_->uniquer) {
  unknownLoc_ = detail::makeUnknownLoc(this);
}
VeskContext::~VeskContext() = default;

void VeskContext::setDiagnosticHandler(DiagnosticHandler handler) {
  impl_->diagnosticHandler = std::move(handler);
}
const DiagnosticHandler& VeskContext::getDiagnosticHandler() const {
  return impl_->diagnosticHandler;
}

// Kept apart so that the cache's hit path saves no registers.
[[gnu::noinline]] static detail::OperationNameImpl* internOperationName(VeskContext* ctx,
                                                                        zarn::StringRef name) {
  auto* op = ctx->getUniquer().get<detail::OperationNameImpl>(0, name);
  if (!op->identifier) {
    op->identifier = StringAttr::get(ctx, op->name);
    op->context = ctx;
  }
  detail::LiteralKey key{name.data(), name.size()};
  ctx->getImpl().operationNameCache.insert(key.seed(), key, op);
  return op;
}

OperationName VeskContext::getOperationName(zarn::StringRef name) {
  // Callers pass literals: the same characters at the same address, operation after operation.
  detail::LiteralKey key{name.data(), name.size()};
  detail::OperationNameImpl* hit = impl_->operationNameCache.lookup(key.seed(), key);
  if (hit && hit->name == name) return OperationName(hit);
  return OperationName(internOperationName(this, name));
}

namespace {
std::atomic<unsigned> lastOperationClassSlot{0};
}

unsigned detail::newOperationClassSlot() {
  return lastOperationClassSlot.fetch_add(1, std::memory_order_relaxed) + 1;
}

OperationName VeskContext::fillClassSlot(unsigned slot, zarn::StringRef name) {
  if (slot == 0) return getOperationName(name);
  if (slot >= classNames_.size()) classNames_.resize(slot + 1, nullptr);
  classNames_[slot] = getOperationName(name).getImpl();
  return OperationName(classNames_[slot]);
}

void VeskContext::registerOperation(zarn::StringRef name, OperationProperties props) {
  detail::OperationNameImpl* op = getOperationName(name).getImpl();
  StringAttr* names = impl_->allocator.allocate<StringAttr>(props.inherentAttrNames.size());
  for (size_t i = 0; i < props.inherentAttrNames.size(); ++i)
    new (&names[i]) StringAttr(StringAttr::get(this, props.inherentAttrNames[i]));
  op->inherentAttrNames = zarn::ArrayRef<StringAttr>(names, props.inherentAttrNames.size());
  op->flags = props.flags;
  op->registered = true;
}

bool VeskContext::isOperationRegistered(zarn::StringRef name) const {
  auto* op = uniquer_->lookup<detail::OperationNameImpl>(0, name);
  return op != nullptr && op->registered;
}

template <class Fn>
static void registerPrinter(zarn::SmallVectorImpl<detail::PrinterRange<Fn>>& printers,
                            unsigned begin, unsigned end, Fn fn) {
  for (auto& range : printers) {
    if (range.begin == begin && range.end == end) {
      range.fn = fn;
      return;
    }
  }
  printers.push_back({begin, end, fn});
}

template <class Fn>
static Fn findPrinter(const zarn::SmallVectorImpl<detail::PrinterRange<Fn>>& printers,
                      unsigned kind) {
  for (const auto& range : printers)
    if (kind >= range.begin && kind < range.end) return range.fn;
  return nullptr;
}

void VeskContext::registerTypePrinter(unsigned begin, unsigned end, TypePrinterFn fn) {
  registerPrinter(impl_->typePrinters, begin, end, fn);
}
void VeskContext::registerAttributePrinter(unsigned begin, unsigned end, AttributePrinterFn fn) {
  registerPrinter(impl_->attributePrinters, begin, end, fn);
}
TypePrinterFn VeskContext::getTypePrinter(unsigned kind) const {
  return findPrinter(impl_->typePrinters, kind);
}
AttributePrinterFn VeskContext::getAttributePrinter(unsigned kind) const {
  return findPrinter(impl_->attributePrinters, kind);
}

bool VeskContext::markDialectLoaded(zarn::StringRef dialect) {
  if (isDialectLoaded(dialect)) return false;
  impl_->loadedDialects.push_back(impl_->allocator.copyInto(dialect));
  return true;
}
bool VeskContext::isDialectLoaded(zarn::StringRef dialect) const {
  const auto& loaded = impl_->loadedDialects;
  return std::find(loaded.begin(), loaded.end(), dialect) != loaded.end();
}

}  // namespace vesk

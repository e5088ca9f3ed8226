#ifndef VESK_IR_VESKCONTEXT_H
#define VESK_IR_VESKCONTEXT_H

// VeskContext: owns everything uniqued (types, attributes, locations, operation names) in one
// arena, the printing hooks of dialect kinds, and the diagnostic handler. Not shared between
// threads; two contexts share nothing. Every operation made in a context, whole modules among
// them, must be erased before the context is destroyed: the context frees the memory the
// operations live in.

#include <functional>
#include <memory>
#include <vector>

#include "vesk/IR/Export.h"
#include "vesk/IR/OperationName.h"
#include "vesk/IR/StorageUniquer.h"
#include "zarn/StringRef.h"

namespace vesk {

class AttrTypePrinter;
class Attribute;
class AttributeStorage;
class Diagnostic;
class Type;

using DiagnosticHandler = std::function<void(const Diagnostic&)>;
// Print a type or attribute of a dialect kind; nested entities go back through the printer so
// that they share its budget and depth limit.
using TypePrinterFn = void (*)(Type, AttrTypePrinter&);
using AttributePrinterFn = void (*)(Attribute, AttrTypePrinter&);

namespace detail {
struct VeskContextImpl;

// A number per operation class, given before main (per library that asks for the class, so a
// class may hold two): read without a guard, and 0, which no class holds, until given.
VESK_IR_API unsigned newOperationClassSlot();
template <class OpT>
inline const unsigned operationClassSlot = newOperationClassSlot();
}  // namespace detail

class VESK_IR_API VeskContext {
 public:
  VeskContext();
  ~VeskContext();
  VeskContext(const VeskContext&) = delete;
  VeskContext& operator=(const VeskContext&) = delete;

  StorageUniquer& getUniquer() { return *uniquer_; }
  StorageAllocator& getAllocator() { return uniquer_->getAllocator(); }

  void setDiagnosticHandler(DiagnosticHandler handler);
  const DiagnosticHandler& getDiagnosticHandler() const;

  // Registers (again, harmlessly) an operation name with its properties.
  void registerOperation(zarn::StringRef name, OperationProperties props);
  // Interns any name, registered or not.
  OperationName getOperationName(zarn::StringRef name);
  // The name of operation class OpT: after its first call in this context, read from the
  // class's slot here, without the string compare of the lookup above.
  template <class OpT>
  OperationName getOperationName() {
    unsigned slot = detail::operationClassSlot<OpT>;
    if (slot < classNames_.size() && classNames_[slot]) [[likely]]
      return OperationName(classNames_[slot]);
    return fillClassSlot(slot, OpT::getOperationName());
  }
  bool isOperationRegistered(zarn::StringRef name) const;

  // Hooks for the kinds in [begin, end); a later registration of the same range replaces one.
  void registerTypePrinter(unsigned begin, unsigned end, TypePrinterFn fn);
  void registerAttributePrinter(unsigned begin, unsigned end, AttributePrinterFn fn);
  TypePrinterFn getTypePrinter(unsigned kind) const;
  AttributePrinterFn getAttributePrinter(unsigned kind) const;

  // True the first time a dialect of that name asks, so that loading twice does nothing.
  bool markDialectLoaded(zarn::StringRef dialect);
  bool isDialectLoaded(zarn::StringRef dialect) const;

  detail::VeskContextImpl& getImpl() { return *impl_; }
  // The storage of UnknownLoc::get(this), made with the context.
  AttributeStorage* getUnknownLocStorage() const { return unknownLoc_; }

 private:
  // Each context keeps its own name in a class's slot, as contexts come and go.
  OperationName fillClassSlot(unsigned slot, zarn::StringRef name);

  std::unique_ptr<detail::VeskContextImpl> impl_;
  StorageUniquer* uniquer_;  // inside impl_, kept here for the getters that run constantly
  AttributeStorage* unknownLoc_ = nullptr;
  // By class slot; null where the class has not asked in this context.
  std::vector<detail::OperationNameImpl*> classNames_;
};

}  // namespace vesk

#endif  // VESK_IR_VESKCONTEXT_H

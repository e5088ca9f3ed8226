#ifndef VESK_IR_CONTEXTIMPL_H
#define VESK_IR_CONTEXTIMPL_H

// What a VeskContext holds; private to libVeskIR.

#include "vesk/IR/Attributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "zarn/SmallVector.h"

namespace vesk::detail {

template <class Fn>
struct PrinterRange {
  unsigned begin;
  unsigned end;
  Fn fn;
};

struct VeskContextImpl {
  explicit VeskContextImpl(VeskContext* context) : uniquer(context, allocator) {}

  // The allocator outlives the uniquer's tables: it is declared first.
  StorageAllocator allocator;
  StorageUniquer uniquer;
  DiagnosticHandler diagnosticHandler;
  zarn::SmallVector<PrinterRange<TypePrinterFn>, 2> typePrinters;
  zarn::SmallVector<PrinterRange<AttributePrinterFn>, 2> attributePrinters;
  zarn::SmallVector<zarn::StringRef, 2> loadedDialects;

  // The builtins asked for constantly, filled on first use: no hash probe for them.
  TypeStorage* integerTypes[3][kMaxIntegerWidth + 1] = {};
  TypeStorage* floatTypes[BuiltinTypeKind::LastFloat - BuiltinTypeKind::FirstFloat + 1] = {};
  TypeStorage* noneType = nullptr;
  AttributeStorage* unitAttr = nullptr;
  AttributeStorage* boolAttrs[2] = {};
  AttributeStorage* emptyDictionary = nullptr;
  AttributeStorage* unknownLoc = nullptr;
};

inline VeskContextImpl& contextImpl(VeskContext* ctx) { return ctx->getImpl(); }

}  // namespace vesk::detail

#endif  // VESK_IR_CONTEXTIMPL_H

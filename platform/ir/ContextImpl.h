#ifndef VESK_IR_CONTEXTIMPL_H
#define VESK_IR_CONTEXTIMPL_H

// What a VeskContext holds; private to libVeskIR.

#include "LookupCache.h"
#include "OperationPool.h"
#include "vesk/IR/Attributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "zarn/DenseMap.h"
#include "zarn/SmallVector.h"

namespace vesk {
class Operation;
class OpOperand;
}  // namespace vesk

namespace vesk::detail {

template <class Fn>
struct PrinterRange {
  unsigned begin;
  unsigned end;
  Fn fn;
};

// The operands of an operation whose setOperands replaced them: where they are now (the heap, or
// still the allocation), the room there, and how many the allocation held.
struct ResizedOperands {
  OpOperand* array;
  uint32_t capacity;
  uint32_t inlineCapacity;
};

struct VeskContextImpl {
  explicit VeskContextImpl(VeskContext* context) : uniquer(context, allocator) {}
  ~VeskContextImpl() {
    // Each unlinks itself.
    while (modulePools) delete modulePools;
  }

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
  // The name `sym_name`, which dictionaries are attached by (BuiltinAttributes.cpp).
  AttributeStorage* symbolNameAttr = nullptr;
  // The string marks given so far, the last of them the one lent while `stringMarkLent`
  // (StringAttr::acquireMark).
  uint64_t stringMarksGiven = 0;
  bool stringMarkLent = false;

  // The memory of operations, blocks and block arguments. IR must be erased before its context
  // dies; what is left then loses this memory unvisited.
  OperationPool operationPool;
  // Where new IR takes its memory: this context's pool, or a ModuleMemory's while one is in use.
  OperationPool* currentPool = &operationPool;
  // The pools of ModuleMemory handles, and of their IR not yet erased.
  OperationPool* modulePools = nullptr;
  // Rare: only setOperands makes entries; the operation's header has no room for them.
  zarn::DenseMap<const Operation*, ResizedOperands> resizedOperands;

  // In front of the tables, for what callers ask for again and again (LookupCache.h).
  DirectCache<LiteralKey, OperationNameImpl, 8> operationNameCache;
  DirectCache<LiteralKey, AttributeStorage, 8> stringAttrCache;
  DirectCache<TypedBitsKey, AttributeStorage, 8> integerAttrCache;
  DirectCache<TypedBitsKey, AttributeStorage, 7> floatAttrCache;
  DirectCache<SmallDictionaryKey, AttributeStorage, 8> dictionaryCache;
  // By file name and (line << 32 | column).
  DirectCache<TypedBitsKey, AttributeStorage, 6> fileLineColCache;
};

inline VeskContextImpl& contextImpl(VeskContext* ctx) { return ctx->getImpl(); }

// The unknown location of a new context (Location.cpp).
AttributeStorage* makeUnknownLoc(VeskContext* ctx);

}  // namespace vesk::detail

#endif  // VESK_IR_CONTEXTIMPL_H

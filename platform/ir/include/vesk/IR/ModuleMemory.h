// Memory of its own for IR that is built, read and erased whole, such as a decoded module.
//
// While a `ModuleMemory::Use` is active, the operations and blocks that the context creates take
// their memory from the ModuleMemory (a block's arguments always come from the block's memory).
// When an operation is erased that holds every live object there, and no object there was ever
// linked with one elsewhere (as an operand, a successor, or by a place in a block or region),
// the memory is freed at once, without visiting each object. Otherwise erasure visits each
// object as it always does, and the memory goes with its last object once the handle is gone.
// So erasing a decoded module costs next to nothing, and whatever a caller does with the IR
// stays safe: a link the fast path could not undo only makes erasure take the usual path.
#ifndef VESK_IR_MODULEMEMORY_H
#define VESK_IR_MODULEMEMORY_H

#include <cstddef>

#include "vesk/IR/Export.h"

namespace vesk {

class VeskContext;

namespace detail {
class OperationPool;
struct VeskContextImpl;
}  // namespace detail

// Must not outlive its context.
class VESK_IR_API ModuleMemory {
 public:
  explicit ModuleMemory(VeskContext* context);
  ~ModuleMemory();
  ModuleMemory(const ModuleMemory&) = delete;
  ModuleMemory& operator=(const ModuleMemory&) = delete;

  // Makes `memory` the context's memory for new IR while it lives; uses nest, and each ends
  // before its memory's handle does.
  class VESK_IR_API Use {
   public:
    explicit Use(ModuleMemory& memory);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    detail::VeskContextImpl& impl;
    detail::OperationPool* previous;
  };

  // The objects that have memory here now.
  size_t liveObjects() const;
  // Whether erasing the one operation here that is in no block would now free it all at once.
  bool freesWhole() const;

 private:
  detail::VeskContextImpl& impl;
  detail::OperationPool* pool;
};

}  // namespace vesk

#endif  // VESK_IR_MODULEMEMORY_H

/*
 * Ties a pool of IR memory to a handle, and directs new IR of the context into that pool while a
 * Use is alive.
 */
#include "vesk/IR/ModuleMemory.h"

#include "ContextImpl.h"

namespace vesk {

ModuleMemory::ModuleMemory(VeskContext* context)
    : impl(detail::contextImpl(context)), pool(new detail::OperationPool(&impl.modulePools)) {
  pool->held = true;
}

ModuleMemory::~ModuleMemory() {
  pool->held = false;
  // IR still alive keeps the pool beyond its handle.
  if (pool->live == 0) delete pool;
}

size_t ModuleMemory::liveObjects() const { return pool->live; }

bool ModuleMemory::freesWhole() const { return pool->holdsOnlyOneTree(); }

// The earlier pool is remembered, so nested uses must end in reverse order.
ModuleMemory::Use::Use(ModuleMemory& memory) : impl(memory.impl), previous(impl.currentPool) {
  impl.currentPool = memory.pool;
}

ModuleMemory::Use::~Use() { impl.currentPool = previous; }

}  // namespace vesk

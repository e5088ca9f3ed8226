// Walks over nested operations and blocks, iterative at any nesting depth. Post-order is the
// default; a callback may return a WalkResult to stop the walk or, in pre-order, to skip what is
// nested in the item. A callback may erase the operation or block it is given (the walk has
// already read what follows it); in pre-order it must then return skip, or the walk would go on
// into what it erased.
#ifndef VESK_IR_WALK_H
#define VESK_IR_WALK_H

#include <type_traits>
#include <utility>

#include "vesk/IR/Export.h"

namespace vesk {

class Operation;
class Block;
class Region;

enum class WalkOrder { PreOrder, PostOrder };

class WalkResult {
 public:
  enum Kind { Interrupt, Advance, Skip };
  WalkResult(Kind kind = Advance) : kind(kind) {}
  static WalkResult interrupt() { return Interrupt; }
  static WalkResult advance() { return Advance; }
  static WalkResult skip() { return Skip; }
  bool wasInterrupted() const { return kind == Interrupt; }
  bool wasSkipped() const { return kind == Skip; }
  bool operator==(const WalkResult& other) const { return kind == other.kind; }

 private:
  Kind kind;
};

namespace detail {

// A non-owning reference to a callable; valid while the callable lives.
template <typename Fn>
class FunctionRef;
template <typename Ret, typename... Params>
class FunctionRef<Ret(Params...)> {
 public:
  FunctionRef() = default;
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
  FunctionRef(Callable&& callable)
      : callee(const_cast<void*>(static_cast<const void*>(&callable))),
        trampoline([](void* c, Params... params) -> Ret {
          return (*static_cast<std::remove_reference_t<Callable>*>(c))(
              std::forward<Params>(params)...);
        }) {}
  Ret operator()(Params... params) const {
    return trampoline(callee, std::forward<Params>(params)...);
  }
  explicit operator bool() const { return trampoline != nullptr; }

 private:
  void* callee = nullptr;
  Ret (*trampoline)(void*, Params...) = nullptr;
};

using OpWalkFn = FunctionRef<WalkResult(Operation*)>;
using BlockWalkFn = FunctionRef<WalkResult(Block*)>;

// The engines: visit with either callback (or both, interleaved in printed order when pre-order).
// Walking an operation visits it too; walking a block visits its operations and, for block
// callbacks, the block itself; walking a region visits its blocks.
VESK_IR_API WalkResult walkOperation(Operation* root, WalkOrder order, OpWalkFn opFn,
                                     BlockWalkFn blockFn);
VESK_IR_API WalkResult walkBlock(Block* root, WalkOrder order, OpWalkFn opFn, BlockWalkFn blockFn);
VESK_IR_API WalkResult walkRegion(Region* root, WalkOrder order, OpWalkFn opFn,
                                  BlockWalkFn blockFn);

template <typename Fn>
struct FirstArg;
template <typename Ret, typename Arg>
struct FirstArg<Ret (*)(Arg)> {
  using type = Arg;
};
template <typename Ret, typename C, typename Arg>
struct FirstArg<Ret (C::*)(Arg)> {
  using type = Arg;
};
template <typename Ret, typename C, typename Arg>
struct FirstArg<Ret (C::*)(Arg) const> {
  using type = Arg;
};
template <typename Fn, typename = void>
struct CallbackArg : FirstArg<Fn> {};
template <typename Fn>
struct CallbackArg<Fn, std::void_t<decltype(&Fn::operator())>>
    : FirstArg<decltype(&Fn::operator())> {};

template <typename FnT>
using WalkArgT = typename CallbackArg<std::decay_t<FnT>>::type;
template <typename FnT>
using WalkRetT = decltype(std::declval<FnT>()(std::declval<WalkArgT<FnT>>()));

// Calls `fn` and turns a void return into Advance.
template <typename FnT, typename ArgT>
WalkResult invokeWalkFn(FnT& fn, ArgT arg) {
  if constexpr (std::is_void_v<decltype(fn(arg))>) {
    fn(arg);
    return WalkResult::advance();
  } else {
    return fn(arg);
  }
}

// Runs `engine(root, order, opFn, blockFn)` with a callback over Operation*, Block* or an op
// class (called for the operations of that class only). Returns void when the callback does.
template <WalkOrder Order, typename RootT, typename EngineT, typename FnT>
auto walkWith(RootT root, EngineT engine, FnT&& fn) {
  using ArgT = WalkArgT<FnT>;
  WalkResult result;
  if constexpr (std::is_same_v<ArgT, Block*>) {
    auto blockFn = [&](Block* block) { return invokeWalkFn(fn, block); };
    result = engine(root, Order, OpWalkFn(), BlockWalkFn(blockFn));
  } else if constexpr (std::is_same_v<ArgT, Operation*>) {
    auto opFn = [&](Operation* op) { return invokeWalkFn(fn, op); };
    result = engine(root, Order, OpWalkFn(opFn), BlockWalkFn());
  } else {
    using OpT = std::decay_t<ArgT>;
    auto opFn = [&](Operation* op) {
      if (!OpT::classof(op)) return WalkResult::advance();
      return invokeWalkFn(fn, OpT(op));
    };
    result = engine(root, Order, OpWalkFn(opFn), BlockWalkFn());
  }
  if constexpr (std::is_same_v<WalkRetT<FnT>, WalkResult>) return result;
}

}  // namespace detail
}  // namespace vesk

#endif  // VESK_IR_WALK_H

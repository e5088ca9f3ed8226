// Operation classes: thin typed views of an Operation*, matched by operation name. A class is
// `class FooOp : public Op<FooOp>` with `static zarn::StringRef getOperationName()`; it gets
// classof, create(builder, loc, args...) (which calls FooOp::build(builder, state, args...)) and
// a generic build from result types, operands and attributes. A class that declares builds of its
// own brings the generic one back with `using Op::build;`.
#ifndef VESK_IR_OPDEFINITION_H
#define VESK_IR_OPDEFINITION_H

#include <iosfwd>
#include <type_traits>
#include <utility>

#include "vesk/IR/Builders.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Export.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/OperationName.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"
#include "zarn/Twine.h"

namespace vesk {

class VESK_IR_API OpState {
 public:
  OpState() = default;
  explicit OpState(Operation* op) : state(op) {}

  Operation* getOperation() const { return state; }
  Operation* operator->() const { return state; }
  operator Operation*() const { return state; }
  explicit operator bool() const { return state != nullptr; }
  bool operator==(const OpState& other) const { return state == other.state; }
  bool operator!=(const OpState& other) const { return state != other.state; }

  Location getLoc() const { return state->getLoc(); }
  VeskContext* getContext() const { return state->getContext(); }
  InFlightDiagnostic emitError(const zarn::Twine& message = {}) const;
  InFlightDiagnostic emitOpError(const zarn::Twine& message = {}) const;
  void print(std::ostream& os) const;
  void erase() { state->erase(); }

 protected:
  Operation* state = nullptr;
};

template <typename ConcreteOp>
class Op : public OpState {
 public:
  Op() = default;
  explicit Op(Operation* op) : OpState(op) {}

  // By name: a length check, then the bytes.
  static bool classof(const Operation* op) {
    zarn::StringRef name = op->getName().getStringRef();
    zarn::StringRef expected = ConcreteOp::getOperationName();
    return name.size() == expected.size() && name == expected;
  }

  template <typename... Args>
  static ConcreteOp create(OpBuilder& builder, Location loc, Args&&... args) {
    return builder.create<ConcreteOp>(loc, std::forward<Args>(args)...);
  }

  static void build(OpBuilder&, OperationState& state, TypeRange resultTypes, ValueRange operands,
                    zarn::ArrayRef<NamedAttribute> attributes = {}) {
    state.addTypes(resultTypes);
    state.addOperands(operands);
    state.addAttributes(attributes);
  }
};

// Owns a top-level operation (ConcreteOp class or Operation*) and erases it on destruction unless
// released. Move-only.
template <typename OpT>
class OwningOpRef {
 public:
  OwningOpRef() = default;
  OwningOpRef(OpT op) : op(op) {}
  OwningOpRef(OwningOpRef&& other) noexcept : op(other.release()) {}
  OwningOpRef& operator=(OwningOpRef&& other) noexcept {
    if (this != &other) {
      reset();
      op = other.release();
    }
    return *this;
  }
  OwningOpRef(const OwningOpRef&) = delete;
  OwningOpRef& operator=(const OwningOpRef&) = delete;
  ~OwningOpRef() { reset(); }

  OpT get() const { return op; }
  OpT release() {
    OpT released = op;
    op = OpT();
    return released;
  }
  void reset(OpT newOp = OpT()) {
    if (Operation* owned = asOperation(op)) owned->erase();
    op = newOp;
  }
  explicit operator bool() const { return asOperation(op) != nullptr; }
  auto operator->() const {
    if constexpr (std::is_pointer_v<OpT>)
      return op;
    else
      return &op;
  }
  auto& operator*() const {
    if constexpr (std::is_pointer_v<OpT>)
      return *op;
    else
      return op;
  }

 private:
  static Operation* asOperation(OpT value) {
    if constexpr (std::is_pointer_v<OpT>)
      return value;
    else
      return value.getOperation();
  }
  // Mutable so that operator-> can hand out the class handle of a const reference.
  mutable OpT op = OpT();
};

}  // namespace vesk

#endif  // VESK_IR_OPDEFINITION_H

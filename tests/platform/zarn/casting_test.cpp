/*
 * Exercises the casting helpers on three shapes of hierarchy: value handles around a storage
 * pointer, plain pointers to a base struct, and a wrapper object around a pointer. Each target
 * class decides membership in its own classof by comparing a kind number, and the helpers turn
 * that answer into a bool, a cast or an empty result. A short last test covers FailureOr.
 */
#include "zarn/Casting.h"

#include <gtest/gtest.h>

#include "zarn/LogicalResult.h"

namespace zarn {
namespace {

// A value-handle hierarchy shaped like the IR's types (see Casting.h).
struct Storage {
  int kind;
};
class Type {
 public:
  Type() = default;
  Type(Storage* impl) : impl_(impl) {}
  Storage* getImpl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  Storage* impl_ = nullptr;
};
class IntegerType : public Type {
 public:
  using Type::Type;
  // Reads through the storage pointer, so a null handle must be stopped before it gets here. That
  // is what the null-accepting helpers are checked for below.
  static bool classof(Type type) { return type.getImpl()->kind == 1; }
};
class FloatType : public Type {
 public:
  using Type::Type;
  static bool classof(Type type) { return type.getImpl()->kind == 2; }
};

// A pointer hierarchy, and a wrapper class around a pointer, like an operation class.
struct Node {
  int kind;
};
struct Leaf : Node {
  static bool classof(const Node* node) { return node->kind == 7; }
};
// Not derived from Node, so a cast to it yields a view by value, and a failed dyn_cast yields an
// empty view instead of a null pointer.
class LeafView {
 public:
  LeafView() = default;
  LeafView(Node* node) : node_(node) {}
  static bool classof(Node* node) { return node->kind == 7; }
  explicit operator bool() const { return node_ != nullptr; }
  Node* get() const { return node_; }

 private:
  Node* node_ = nullptr;
};

TEST(CastingTest, ValueHandles) {
  Storage integer{1};
  Type type(&integer);
  EXPECT_TRUE(isa<IntegerType>(type));
  EXPECT_FALSE(isa<FloatType>(type));
  // True if any listed class matches. The extra parentheses keep the comma between template
  // arguments from splitting the macro's argument.
  EXPECT_TRUE((isa<FloatType, IntegerType>(type)));
  EXPECT_EQ(cast<IntegerType>(type).getImpl(), &integer);
  EXPECT_FALSE(dyn_cast<FloatType>(type));
  EXPECT_TRUE(isa<Type>(cast<IntegerType>(type)));  // Up the hierarchy: always.
  EXPECT_FALSE(dyn_cast_or_null<IntegerType>(Type()));
  EXPECT_FALSE(isa_and_nonnull<IntegerType>(Type()));
}

TEST(CastingTest, PointersAndWrappers) {
  Leaf leaf;
  // Leaf does not set its own kind, so this must come before any cast reads it.
  leaf.kind = 7;
  Node other{3};
  Node* node = &leaf;
  EXPECT_EQ(cast<Leaf>(node), &leaf);
  EXPECT_EQ(dyn_cast<Leaf>(&other), nullptr);
  const Node* constNode = node;
  const Leaf* constLeaf = dyn_cast<Leaf>(constNode);
  EXPECT_EQ(constLeaf, &leaf);
  EXPECT_EQ(dyn_cast_or_null<Leaf>(static_cast<Node*>(nullptr)), nullptr);

  EXPECT_EQ(cast<LeafView>(node).get(), node);
  EXPECT_FALSE(dyn_cast<LeafView>(&other));
  EXPECT_FALSE(dyn_cast_or_null<LeafView>(static_cast<Node*>(nullptr)));
}

// Either a value or a failure converts to the return type: 8 gives 4, while 3 leaves a remainder
// and fails.
FailureOr<int> half(int value) {
  if (value % 2 != 0) return failure();
  return value / 2;
}

TEST(LogicalResultTest, FailureOrCarriesAValueOrFailure) {
  EXPECT_EQ(*half(8), 4);
  EXPECT_TRUE(failed(half(3)));
  EXPECT_TRUE(succeeded(success()) && failed(failure()));
}

}  // namespace
}  // namespace zarn

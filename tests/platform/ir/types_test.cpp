// Builtin types: uniquing, kind tests, checked getters, shapes; and a test-only dialect kind with
// identified (mutable) storage, defined the way a dialect defines its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/VeskContext.h"
#include "zarn/DenseMap.h"
#include "zarn/DenseSet.h"

using namespace vesk;

namespace {

// An identified struct: one storage per name, a body set once.
struct TestStructStorage : TypeStorage {
  using KeyTy = zarn::StringRef;
  explicit TestStructStorage(zarn::StringRef name) : name(name) {}
  // Hashes the characters, matching the comparison below. Equal names must hash alike, or one name
  // could end up with two storages.
  static size_t hashKey(zarn::StringRef key) { return std::hash<std::string_view>()(key); }
  bool operator==(zarn::StringRef key) const { return name == key; }
  // Runs when the name has no storage yet. The key is copied into the allocator first because the
  // caller's characters may be gone long before the storage is.
  static TestStructStorage* construct(StorageAllocator& allocator, zarn::StringRef key) {
    return allocator.create<TestStructStorage>(allocator.copyInto(key));
  }
  // Sets the body on the first call. After that nothing changes: the result is success if the same
  // types are passed again in the same order, and failure otherwise. The body array is copied, so
  // callers may pass a temporary list.
  zarn::LogicalResult mutate(StorageAllocator& allocator, zarn::ArrayRef<Type> newBody) {
    if (hasBody) return zarn::success(body.equals(newBody));
    body = allocator.copyInto(newBody);
    hasBody = true;
    return zarn::success();
  }
  zarn::StringRef name;
  zarn::ArrayRef<Type> body;
  // Kept apart from the body because an empty body is also a valid one. Without the flag, a struct
  // set to {} would look unset and would accept a second, different body.
  bool hasBody = false;
};

class TestStructType : public Type {
 public:
  // The offset places this kind inside the range that the printing tests register a printer for,
  // from kFirstDialectKind to kFirstDialectKind + 100.
  static constexpr unsigned kKind = kFirstDialectKind + 7;
  using Type::Type;
  static TestStructType get(VeskContext* ctx, zarn::StringRef name) {
    // The name alone is the key. The body takes no part in uniquing, which is what allows it to be
    // filled in later.
    return TestStructType(ctx->getUniquer().getIdentified<TestStructStorage>(kKind, name));
  }
  zarn::LogicalResult setBody(zarn::ArrayRef<Type> body) {
    // Goes through the uniquer so that the storage's mutate receives the allocator that the body
    // must be copied into.
    return getContext()->getUniquer().mutate(storage(), body);
  }
  // The cast is unchecked, so it holds only for a handle whose kind is kKind, as get makes and
  // classof tests.
  TestStructStorage* storage() const { return static_cast<TestStructStorage*>(getImpl()); }
  static bool classof(Type type) { return type.getKind() == kKind; }
};

// Prints `struct<"name", {body}>`, or `struct<"name">` inside itself.
void printTestType(Type type, AttrTypePrinter& printer) {
  TestStructStorage* storage = cast<TestStructType>(type).storage();
  printer << "struct<";
  printer.printString(storage->name);
  // hasBody is tested first so that a struct without a body never enters and so needs no exit.
  // enterIdentified refuses a storage that is already being printed, which ends the recursion of a
  // struct that contains itself. Each successful enter must be matched by the exit below.
  if (storage->hasBody && printer.enterIdentified(storage)) {
    printer << ", {";
    printer.printTypeList(storage->body);
    printer << "}";
    printer.exitIdentified(storage);
  }
  printer << ">";
}

TEST(Types, SameParametersGiveTheSameHandle) {
  VeskContext ctx;
  Type i32 = IntegerType::get(&ctx, 32), f32 = FloatType::getF32(&ctx);
  // A handle is one pointer wide, so passing it by value costs no more than passing a pointer.
  EXPECT_EQ(sizeof(Type), sizeof(void*));
  // Signless is the default signedness, so leaving it out and spelling it out give one type.
  EXPECT_EQ(i32, IntegerType::get(&ctx, 32, IntegerType::Signless));
  EXPECT_EQ(IntegerType::get(&ctx, 17, IntegerType::Signed),
            IntegerType::get(&ctx, 17, IntegerType::Signed));
  EXPECT_EQ(VectorType::get({4}, f32), VectorType::get({4}, f32));
  EXPECT_EQ(FunctionType::get(&ctx, {i32, f32}, {i32}), FunctionType::get(&ctx, {i32, f32}, {i32}));
  EXPECT_EQ(NoneType::get(&ctx), NoneType::get(&ctx));

  // The types of a range read through an accessor unique with the same array.
  Type both[] = {i32, f32};
  // The range holds an untyped base pointer, a count and a function that fetches element i.
  // Uniquing must depend on the types it yields, not on how they are stored.
  TypeRange viaAccessor(
      both, 2, [](const void* base, size_t i) { return static_cast<const Type*>(base)[i]; });
  EXPECT_EQ(FunctionType::get(&ctx, viaAccessor, {}), FunctionType::get(&ctx, both, {}));
}

TEST(Types, DifferentParametersGiveDifferentHandles) {
  VeskContext ctx;
  Type i32 = IntegerType::get(&ctx, 32), f32 = FloatType::getF32(&ctx);
  // Each pair differs in a single respect, such as signedness, width, float format, shape, element
  // type, input/result split or function against graph. A key that ignored that respect would make
  // the two handles equal.
  std::vector<std::pair<Type, Type>> pairs = {
      {i32, IntegerType::get(&ctx, 32, IntegerType::Signed)},
      {IntegerType::get(&ctx, 32, IntegerType::Signed),
       IntegerType::get(&ctx, 32, IntegerType::Unsigned)},
      {i32, IntegerType::get(&ctx, 64)},
      {f32, FloatType::getF64(&ctx)},
      {FloatType::getF16(&ctx), FloatType::getBF16(&ctx)},
      {FloatType::getF8E4M3FN(&ctx), FloatType::getF8E5M2(&ctx)},
      {VectorType::get({4}, f32), VectorType::get({2, 2}, f32)},
      {VectorType::get({4}, f32), VectorType::get({4}, i32)},
      // Where the inputs end is part of the key.
      {FunctionType::get(&ctx, {i32, f32}, {}), FunctionType::get(&ctx, {i32}, {f32})},
      {FunctionType::get(&ctx, {i32}, {}), GraphType::get(&ctx, {i32}, {})},
  };
  for (auto [a, b] : pairs) EXPECT_NE(a, b) << printToString(a) << " vs " << printToString(b);

  VeskContext other;
  // Uniquing is per context: the same parameters in another context give a different handle, so
  // types of two contexts must not be mixed.
  EXPECT_NE(IntegerType::get(&other, 32), i32);
}

TEST(Types, ManyTypesSurviveTableGrowth) {
  VeskContext ctx;
  Type f32 = FloatType::getF32(&ctx);
  // The handles are kept in creation order, so index i - 1 holds the type made for i. The largest
  // dimension, 5000 << 40, is below 2^53 and fits in int64_t. The low 40 bits are zero in each
  // one, which would expose a hash that looks at low bits only.
  std::vector<Type> made;
  // Dimensions that differ only in their high bits.
  for (int64_t i = 1; i <= 5000; ++i) made.push_back(VectorType::get({i << 40}, f32));
  // Looks each type up again once all 5000 exist. Growth of the table must neither lose an entry
  // nor move a storage, since the handles point at it.
  for (int64_t i = 1; i <= 5000; ++i) EXPECT_EQ(VectorType::get({i << 40}, f32), made[i - 1]);
  // Sorting by address puts equal handles side by side, so finding no equal neighbours proves that
  // all 5000 are distinct.
  std::sort(made.begin(), made.end(),
            [](Type a, Type b) { return a.getAsOpaquePointer() < b.getAsOpaquePointer(); });
  EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());
}

TEST(Types, HandlesAreMapKeys) {
  VeskContext ctx;
  zarn::DenseMap<Type, unsigned> widths;
  // Fills the map with signless types of each allowed width. The signed i17 looked up below is
  // therefore a different key and must be absent.
  for (unsigned w = 1; w <= kMaxIntegerWidth; ++w) widths[IntegerType::get(&ctx, w)] = w;
  EXPECT_EQ(widths.lookup(IntegerType::get(&ctx, 17)), 17u);
  EXPECT_FALSE(widths.contains(IntegerType::get(&ctx, 17, IntegerType::Signed)));
  zarn::DenseSet<Type> seen;
  EXPECT_TRUE(seen.insert(FloatType::getF32(&ctx)).second);
  EXPECT_FALSE(seen.insert(FloatType::getF32(&ctx)).second);
  // Three initializers but two distinct types: f32 is listed twice and must collapse through
  // std::hash and equality.
  std::unordered_set<Type> standard = {FloatType::getF32(&ctx), FloatType::getF32(&ctx),
                                       FloatType::getF16(&ctx)};
  EXPECT_EQ(standard.size(), 2u);
}

TEST(Types, KindTests) {
  VeskContext ctx;
  Type si8 = IntegerType::get(&ctx, 8, IntegerType::Signed);
  Type vec = VectorType::get({3}, si8);
  Type fn = FunctionType::get(&ctx, {}, {});
  EXPECT_TRUE(isa<IntegerType>(si8));
  EXPECT_FALSE(isa<FloatType>(si8));
  // Signedness is part of the tests: a signed 8-bit integer passes the plain width check but not
  // the signless one.
  EXPECT_TRUE(si8.isInteger(8) && si8.isSignedInteger() && !si8.isSignlessInteger(8));
  EXPECT_EQ(cast<IntegerType>(si8).getWidth(), 8u);
  EXPECT_TRUE(cast<IntegerType>(si8).isSigned());
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // between the template arguments. With several types listed, isa is true if one of them matches.
  EXPECT_TRUE((isa<ShapedType, FunctionType>(vec)));
  EXPECT_TRUE(isa<VectorType>(vec) && !isa<VectorType>(si8) && !isa<ShapedType>(fn));
  // A failed dyn_cast gives a null handle, which converts to false.
  EXPECT_FALSE(dyn_cast<FunctionType>(vec));
  EXPECT_EQ(cast<ShapedType>(vec).getElementType(), si8);
  EXPECT_EQ(cast<VectorType>(vec).getNumElements(), 3);
  EXPECT_TRUE(isa<FunctionType>(fn) && !isa<GraphType>(fn));
  Type graph = GraphType::get(&ctx, {si8}, {});
  EXPECT_TRUE(isa<GraphType>(graph) && !isa<FunctionType>(graph));
  // SignatureType covers functions and graphs, so code that needs only inputs and results can take
  // either. The two concrete kinds still don't match each other.
  EXPECT_TRUE(isa<SignatureType>(fn) && isa<SignatureType>(graph) && !isa<SignatureType>(vec));
  EXPECT_EQ(cast<SignatureType>(graph).getInput(0), si8);
  EXPECT_TRUE(NoneType::get(&ctx).isNone());

  // Ties a float type to its width and to its own predicate. The predicate is a pointer to a
  // member of Type, so one loop body can check every row.
  struct FloatCase {
    FloatType type;
    unsigned width;
    bool (Type::*is)() const;
  };
  for (auto [type, width, is] :
       std::vector<FloatCase>{{FloatType::getF16(&ctx), 16, &Type::isF16},
                              {FloatType::getBF16(&ctx), 16, &Type::isBF16},
                              {FloatType::getF32(&ctx), 32, &Type::isF32},
                              {FloatType::getF64(&ctx), 64, &Type::isF64},
                              {FloatType::getF8E4M3FN(&ctx), 8, &Type::isF8E4M3FN},
                              {FloatType::getF8E5M2(&ctx), 8, &Type::isF8E5M2}}) {
    // Converting to the base Type first makes isa decide by the stored kind instead of by the
    // static type FloatType.
    EXPECT_TRUE(isa<FloatType>(Type(type)) && (type.*is)() && type.isIntOrFloat());
    EXPECT_EQ(type.getIntOrFloatBitWidth(), width);
    EXPECT_EQ(type.getFloatSemantics().totalBits, width);
  }
}

TEST(Types, CheckedGettersReturnNull) {
  VeskContext ctx;
  Type f32 = FloatType::getF32(&ctx);
  // Covers zero, the first width past the limit, a larger one and the largest unsigned value. The
  // valid ends of the range, 1 and kMaxIntegerWidth, are checked after the loop.
  for (unsigned width : {0u, kMaxIntegerWidth + 1, 1000u, ~0u})
    EXPECT_FALSE(IntegerType::getChecked(&ctx, width)) << width;
  EXPECT_TRUE(IntegerType::getChecked(&ctx, 1));
  EXPECT_TRUE(IntegerType::getChecked(&ctx, kMaxIntegerWidth, IntegerType::Unsigned));

  // Used for the overflow row: kMax times 2 doesn't fit in int64_t, so that shape is refused
  // although each dimension is valid by itself.
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  struct VectorCase {
    std::vector<int64_t> shape;
    Type element;
  };
  // The rows are, in order: no dimensions, a zero, a negative, a zero after a valid dimension, an
  // overflowing element count, a null element type, and two element types a vector can't hold.
  // Each must give a null handle instead of stopping the program.
  for (const VectorCase& c : std::vector<VectorCase>{{{}, f32},
                                                     {{0}, f32},
                                                     {{-1}, f32},
                                                     {{4, 0}, f32},
                                                     {{kMax, 2}, f32},
                                                     {{4}, Type()},
                                                     {{4}, NoneType::get(&ctx)},
                                                     {{4}, VectorType::get({4}, f32)}})
    EXPECT_FALSE(VectorType::getChecked(c.shape, c.element)) << c.shape.size();
  // A single dimension of kMax is accepted, which shows that the limit is on the product and that
  // the largest value itself is still allowed.
  EXPECT_TRUE(VectorType::getChecked({kMax}, f32));
}

TEST(Types, ShapedNumElementsDoesNotOverflow) {
  VeskContext ctx;
  // 2^40 times 2^20 is 2^60, which fits in int64_t but would be lost in 32-bit arithmetic.
  ShapedType huge = VectorType::get({int64_t(1) << 40, int64_t(1) << 20}, FloatType::getF32(&ctx));
  EXPECT_EQ(huge.getNumElementsChecked(), int64_t(1) << 60);
  EXPECT_TRUE(huge.hasStaticShape());
  EXPECT_EQ(huge.getRank(), 2);
}

TEST(Types, IdentifiedStorageHasOneBodySetOnce) {
  VeskContext ctx;
  Type i32 = IntegerType::get(&ctx, 32), f32 = FloatType::getF32(&ctx);
  TestStructType node = TestStructType::get(&ctx, "node");
  EXPECT_EQ(TestStructType::get(&ctx, "node"), node);
  EXPECT_NE(TestStructType::get(&ctx, "other"), node);
  EXPECT_TRUE(isa<TestStructType>(Type(node)));
  // The flag marks storage that is uniqued by name and whose contents may be set later.
  EXPECT_TRUE(node.getImpl()->hasFlag(BaseStorage::kIdentified));

  // The body may name the struct itself.
  Type self = FunctionType::get(&ctx, {node}, {});
  EXPECT_TRUE(zarn::succeeded(node.setBody({i32, self})));
  // Repeating the same body succeeds, so code that builds a struct twice needs no check of its
  // own. A different body fails on the next line.
  EXPECT_TRUE(zarn::succeeded(node.setBody({i32, self})));
  EXPECT_TRUE(zarn::failed(node.setBody({f32})));
  // The failed call must leave the first body in place: two types, not the single f32.
  ASSERT_EQ(node.storage()->body.size(), 2u);
  EXPECT_EQ(node.storage()->body[1], self);
}

TEST(Types, TwoContextsOnTwoThreadsShareNothing) {
  // Runs on its own thread with its own context and writes only to the vector it was given, so no
  // lock is needed. Addresses are stored instead of types because the context is destroyed when
  // the lambda returns, and they are compared only while it is alive.
  auto build = [](std::vector<const void*>* out) {
    VeskContext ctx;
    for (unsigned i = 0; i < 2000; ++i) {
      // The dimension i + 1 makes each vector type distinct, while the widths cycle through 1 to
      // 64. At i = 64 the width is 1 again, so element types are reused across many vectors.
      Type t = VectorType::get({int64_t(i) + 1}, IntegerType::get(&ctx, 1 + i % 64));
      out->push_back(t.getAsOpaquePointer());
    }
    // A second round finds every type again.
    for (unsigned i = 0; i < 2000; ++i)
      if (VectorType::get({int64_t(i) + 1}, IntegerType::get(&ctx, 1 + i % 64))
              .getAsOpaquePointer() != (*out)[i])
        out->clear();
  };
  std::vector<const void*> a, b;
  std::thread ta(build, &a), tb(build, &b);
  // Both threads must finish before their vectors are read below.
  ta.join();
  tb.join();
  EXPECT_EQ(a.size(), 2000u);
  EXPECT_EQ(b.size(), 2000u);
}

TEST(TypesPrinting, PrintedForms) {
  VeskContext ctx;
  Type i32 = IntegerType::get(&ctx, 32), f32 = FloatType::getF32(&ctx);
  // Signless integers print with a plain i, signed ones with si and unsigned ones with ui.
  Type si32 = IntegerType::get(&ctx, 32, IntegerType::Signed);
  std::vector<std::pair<Type, std::string>> cases = {
      {i32, "i32"},
      {si32, "si32"},
      {IntegerType::get(&ctx, 1), "i1"},
      {IntegerType::get(&ctx, 64, IntegerType::Unsigned), "ui64"},
      {FloatType::getF16(&ctx), "f16"},
      {FloatType::getBF16(&ctx), "bf16"},
      {f32, "f32"},
      {FloatType::getF64(&ctx), "f64"},
      {FloatType::getF8E4M3FN(&ctx), "f8E4M3FN"},
      {FloatType::getF8E5M2(&ctx), "f8E5M2"},
      {NoneType::get(&ctx), "none"},
      {VectorType::get({4}, f32), "vector<4xf32>"},
      {VectorType::get({2, 3}, si32), "vector<2x3xsi32>"},
      {FunctionType::get(&ctx, {si32, f32}, {si32}), "fn<(si32, f32), (si32)>"},
      {FunctionType::get(&ctx, {}, {}), "fn<(), ()>"},
      {GraphType::get(&ctx, {VectorType::get({2}, i32)}, {i32, i32}),
       "graph<(vector<2xi32>), (i32, i32)>"},
  };
  for (const auto& [type, text] : cases) EXPECT_EQ(printToString(type), text);

  std::ostringstream os;
  // Streaming a type must give the same text as printToString.
  os << VectorType::get({4}, f32);
  EXPECT_EQ(os.str(), "vector<4xf32>");
}

TEST(TypesPrinting, DialectKindsPrintThroughTheirHook) {
  VeskContext ctx;
  TestStructType node = TestStructType::get(&ctx, "node");
  // With no printer registered for its kind, a type prints as its kind number. Here
  // kFirstDialectKind + 7 is 1007.
  EXPECT_EQ(printToString(node), "<type kind 1007>");

  // One hook serves a whole range of kinds. It takes effect for types that already exist, and
  // since node has no body yet, only its name is printed.
  ctx.registerTypePrinter(kFirstDialectKind, kFirstDialectKind + 100, printTestType);
  EXPECT_EQ(printToString(node), "struct<\"node\">");
  // A struct that holds itself prints its name on re-entry.
  Type self = FunctionType::get(&ctx, {node}, {});
  // Setting the body changes what the existing handle prints, without making a new type.
  ASSERT_TRUE(zarn::succeeded(node.setBody({IntegerType::get(&ctx, 8), self})));
  EXPECT_EQ(printToString(FunctionType::get(&ctx, {}, {node})),
            "fn<(), (struct<\"node\", {i8, fn<(struct<\"node\">), ()>}>)>");
}

// A hostile type costs at most the budget, or the depth limit, whatever its size.
TEST(TypesPrinting, BudgetAndDepthBoundEveryPrint) {
  VeskContext ctx;
  ctx.registerTypePrinter(kFirstDialectKind, kFirstDialectKind + 100, printTestType);
  Type deep = IntegerType::get(&ctx, 32);
  // Each step wraps the previous type once, so the nesting is 80000 levels deep. A printer that
  // recursed without a limit could exhaust the stack.
  for (int i = 0; i < 80000; ++i) deep = FunctionType::get(&ctx, {deep}, {});
  Type doubling = IntegerType::get(&ctx, 32);
  // Each level names the previous one three times. Uniquing keeps this to one new type per level,
  // but the full text would repeat the innermost type 3^64 times.
  for (int i = 0; i < 64; ++i) doubling = FunctionType::get(&ctx, {doubling, doubling}, {doubling});
  // Nested dialect types go through the same budget.
  TestStructType wrapper = TestStructType::get(&ctx, "wrapper");
  // Puts both extremes inside a dialect type, so the hook's calls back into the printer have to
  // respect the limits too.
  ASSERT_TRUE(zarn::succeeded(wrapper.setBody({doubling, deep})));

  struct Case {
    Type type;
    size_t budget;
    // Upper bound for the printed text. Rows limited by the budget allow 3 characters more for the
    // "..." marker, so a budget of 100 may give 103.
    size_t maxLength;
  };
  // Nesting stops at the depth limit: "fn<(" per level and ")>, ()>" on the way out.
  const size_t depthLimited = kMaxPrintDepth * 11 + 3;
  for (auto [type, budget, maxLength] : std::vector<Case>{
           {deep, kDefaultPrintBudget, depthLimited},
           {deep, 100, 103},
           {doubling, kDefaultPrintBudget, kDefaultPrintBudget + 3},
           {doubling, kDiagnosticPrintBudget, kDiagnosticPrintBudget + 3},
           {wrapper, 1000, 1003},
       }) {
    // Measures the print alone. The time limit catches a printer that walks the whole type and
    // cuts the text afterwards, which the length check would miss.
    auto start = std::chrono::steady_clock::now();
    std::string text = printToString(type, budget);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LE(text.size(), maxLength);
    // Every row is too large to print in full, so a text without the marker would have lost
    // content silently.
    EXPECT_NE(text.find("..."), std::string::npos);
    EXPECT_LT(elapsed, std::chrono::milliseconds(50));
  }
  // Exhausting the budget shows as a trailing elision.
  std::string cut = printToString(doubling, 40);
  // Exactly 40 characters of type text are kept, and the 3 of the marker come on top of the
  // budget.
  EXPECT_EQ(cut.size(), 43u);
  EXPECT_EQ(cut.substr(40), "...");
}

}  // namespace

// The IR platform's creation path, one step at a time: what the decoder does per instruction
// (create and insert an operation, materialise a constant at its use) and what happens to the IR
// afterwards (erase, print), plus the lookups each step is made of.
//
// Each measured step is a non-inlined function in namespace `irbench::step`, so that an
// instruction count can be taken of the steps alone:
//   valgrind --tool=callgrind --toggle-collect='irbench::step::*'
//       build/ir_benchmark --ir_iterations=100000 --benchmark_filter=create_insert
// and the collected total divided by the iterations. `--ir_iterations=N` runs every benchmark
// exactly N iterations (Google Benchmark otherwise picks the count by time).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/OperationSupport.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/Region.h"
#include "vesk/IR/VeskContext.h"

namespace irbench {
namespace {

using namespace vesk;

// Operations created between two clean-ups of the block, outside the timed region: enough to
// make the clean-up's cost per operation nothing, few enough to stay in the caches.
constexpr size_t kBatch = 4096;
// Operations in the printed module.
constexpr size_t kPrintedOps = 1000;

// A constant-like class as the dialect declares them: its create goes through the generic build.
class ConstantLikeOp : public Op<ConstantLikeOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "bench.constant"; }
};

// A context with a top-level operation whose one block holds two arguments to use as operands,
// and a builder at the end of that block.
struct Fixture {
  Fixture() : builder(&context) {
    context.registerOperation("bench.add", OperationProperties::None);
    context.registerOperation("bench.constant", OperationProperties::ConstantLike);
    context.registerOperation("bench.top", OperationProperties::NoTerminator);
    i32 = builder.getI32Type();
    top = Operation::create(UnknownLoc::get(&context), context.getOperationName("bench.top"), {},
                            {}, DictionaryAttr(), {}, 1);
    block = top->getRegion(0).emplaceBlock();
    lhs = block->addArgument(i32, UnknownLoc::get(&context));
    rhs = block->addArgument(i32, UnknownLoc::get(&context));
    builder.setInsertionPointToEnd(block);
  }
  ~Fixture() { top->destroy(); }
  void clearBlock() {
    while (!block->empty()) block->back().erase();
  }

  VeskContext context;
  OpBuilder builder;
  Type i32;
  Operation* top = nullptr;
  Block* block = nullptr;
  Value lhs, rhs;
};

// A stream that counts characters and keeps none.
class NullBuffer : public std::streambuf {
 public:
  size_t count = 0;

 protected:
  int overflow(int c) override {
    ++count;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<size_t>(n);
    return n;
  }
};

// What the steps do, callable from the setup too without being counted.
Operation* createAdd(Fixture& f, OperationState& state) {
  Value operands[] = {f.lhs, f.rhs};
  state.addOperands(zarn::ArrayRef<Value>(operands));
  state.addTypes(f.i32);
  return f.builder.create(state);
}

// As the decoder materialises a normal constant at a use: {value = ATTR} on a one-result
// operation created through the class's generic build.
Value createConstant(Fixture& f, Location loc, Attribute value) {
  NamedAttribute named(f.builder.getStringAttr("value"), value);
  return ConstantLikeOp::create(f.builder, loc, TypeRange(f.i32), ValueRange(),
                                zarn::ArrayRef<NamedAttribute>(named))
      ->getResult(0);
}

}  // namespace

// The measured steps.
namespace step {

// As the decoder's generic builder does: the name by string, two operands, one result type.
[[gnu::noinline]] Operation* createInsert(Fixture& f) {
  OperationState state(UnknownLoc::get(&f.context), "bench.add");
  return createAdd(f, state);
}

// The same with the name already interned.
[[gnu::noinline]] Operation* createInsertByName(Fixture& f, OperationName name) {
  OperationState state(UnknownLoc::get(&f.context), name);
  return createAdd(f, state);
}

[[gnu::noinline]] Value materialize(Fixture& f, Location loc, Attribute value) {
  return createConstant(f, loc, value);
}

[[gnu::noinline]] IntegerAttr integerAttr(Type type, int64_t value) {
  return IntegerAttr::get(type, value);
}

[[gnu::noinline]] void erase(Operation* op) { op->erase(); }

[[gnu::noinline]] size_t print(Operation* top) {
  NullBuffer buffer;
  std::ostream os(&buffer);
  printOperation(os, top);
  return buffer.count;
}

[[gnu::noinline]] OperationName operationName(VeskContext& ctx) {
  return ctx.getOperationName("bench.add");
}

[[gnu::noinline]] StringAttr stringAttr(VeskContext& ctx) { return StringAttr::get(&ctx, "value"); }

[[gnu::noinline]] FloatAttr floatAttr(Type type, double value) {
  return FloatAttr::get(type, value);
}

[[gnu::noinline]] DictionaryAttr dictionary(VeskContext& ctx, zarn::ArrayRef<NamedAttribute> e) {
  return DictionaryAttr::get(&ctx, e);
}

[[gnu::noinline]] Location fileLoc(StringAttr file, unsigned line) {
  return FileLineColLoc::get(file, line, 7);
}

}  // namespace step

namespace {

// Runs STEP once per iteration and empties the fixture's block, untimed, after every kBatch steps.
template <typename Step>
void inBatches(benchmark::State& state, Fixture& f, Step step) {
  size_t made = 0;
  for (auto _ : state) {
    step();
    if (++made % kBatch == 0) {
      state.PauseTiming();
      f.clearBlock();
      state.ResumeTiming();
    }
  }
}

void BM_CreateInsert(benchmark::State& state) {
  Fixture f;
  inBatches(state, f, [&] { benchmark::DoNotOptimize(step::createInsert(f)); });
  state.SetItemsProcessed(state.iterations());
}

void BM_CreateInsertByName(benchmark::State& state) {
  Fixture f;
  OperationName name = f.context.getOperationName("bench.add");
  inBatches(state, f, [&] { benchmark::DoNotOptimize(step::createInsertByName(f, name)); });
}

// The constant exists already, as every constant the decoder materialises does.
void BM_MaterializeExisting(benchmark::State& state) {
  Fixture f;
  Attribute seven = f.builder.getI32IntegerAttr(7);
  Location loc = UnknownLoc::get(&f.context);
  inBatches(state, f, [&] { benchmark::DoNotOptimize(step::materialize(f, loc, seven)); });
}

// A new integer attribute and so a new dictionary every time.
void BM_MaterializeFresh(benchmark::State& state) {
  Fixture f;
  Location loc = UnknownLoc::get(&f.context);
  int64_t next = 0;
  inBatches(state, f, [&] {
    benchmark::DoNotOptimize(step::materialize(f, loc, step::integerAttr(f.i32, next++)));
  });
}

void BM_Erase(benchmark::State& state) {
  Fixture f;
  OperationName name = f.context.getOperationName("bench.add");
  for (auto _ : state) {
    if (f.block->empty()) {
      state.PauseTiming();
      for (size_t i = 0; i < kBatch; ++i) {
        OperationState add(UnknownLoc::get(&f.context), name);
        createAdd(f, add);
      }
      state.ResumeTiming();
    }
    step::erase(&f.block->back());
  }
}

// Per printed operation: a module of adds, each using the previous result, and constants.
void BM_Print(benchmark::State& state) {
  Fixture f;
  Value last = f.lhs;
  Location loc = FileLineColLoc::get(&f.context, "shader.comp", 3, 7);
  for (size_t i = 0; i < kPrintedOps; ++i) {
    Value constant = createConstant(f, loc, f.builder.getI32IntegerAttr(int32_t(i % 16)));
    OperationState add(UnknownLoc::get(&f.context), "bench.add");
    add.addOperands({last, constant});
    add.addTypes(f.i32);
    last = f.builder.create(add)->getResult(0);
  }
  size_t chars = 0;
  for (auto _ : state) chars += step::print(f.top);
  benchmark::DoNotOptimize(chars);
  state.SetItemsProcessed(state.iterations() * int64_t(2 * kPrintedOps));
}

void BM_OperationName(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(step::operationName(f.context));
}

void BM_StringAttr(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(step::stringAttr(f.context));
}

void BM_IntegerAttrExisting(benchmark::State& state) {
  Fixture f;
  step::integerAttr(f.i32, 7);
  for (auto _ : state) benchmark::DoNotOptimize(step::integerAttr(f.i32, 7));
}

void BM_FloatAttrExisting(benchmark::State& state) {
  Fixture f;
  Type f32 = f.builder.getF32Type();
  step::floatAttr(f32, 1.5);
  for (auto _ : state) benchmark::DoNotOptimize(step::floatAttr(f32, 1.5));
}

void BM_Dictionary1Existing(benchmark::State& state) {
  Fixture f;
  NamedAttribute entries[] = {{f.builder.getStringAttr("value"), f.builder.getI32IntegerAttr(7)}};
  step::dictionary(f.context, entries);
  for (auto _ : state) benchmark::DoNotOptimize(step::dictionary(f.context, entries));
}

void BM_Dictionary2Existing(benchmark::State& state) {
  Fixture f;
  NamedAttribute entries[] = {
      {f.builder.getStringAttr("memory_access"), f.builder.getUnitAttr()},
      {f.builder.getStringAttr("alignment"), f.builder.getI32IntegerAttr(4)}};
  step::dictionary(f.context, entries);
  for (auto _ : state) benchmark::DoNotOptimize(step::dictionary(f.context, entries));
}

void BM_FileLocExisting(benchmark::State& state) {
  Fixture f;
  StringAttr file = f.builder.getStringAttr("shader.comp");
  step::fileLoc(file, 3);
  for (auto _ : state) benchmark::DoNotOptimize(step::fileLoc(file, 3));
}

struct Case {
  const char* name;
  void (*fn)(benchmark::State&);
};
constexpr Case kCases[] = {
    {"create_insert", BM_CreateInsert},
    {"create_insert_by_name", BM_CreateInsertByName},
    {"materialize_existing", BM_MaterializeExisting},
    {"materialize_fresh", BM_MaterializeFresh},
    {"erase", BM_Erase},
    {"print", BM_Print},
    {"operation_name", BM_OperationName},
    {"string_attr", BM_StringAttr},
    {"integer_attr_existing", BM_IntegerAttrExisting},
    {"float_attr_existing", BM_FloatAttrExisting},
    {"dictionary1_existing", BM_Dictionary1Existing},
    {"dictionary2_existing", BM_Dictionary2Existing},
    {"file_loc_existing", BM_FileLocExisting},
};

}  // namespace
}  // namespace irbench

int main(int argc, char** argv) {
  constexpr const char kIterationsFlag[] = "--ir_iterations=";
  long iterations = 0;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kIterationsFlag, sizeof(kIterationsFlag) - 1) == 0)
      iterations = std::strtol(argv[i] + sizeof(kIterationsFlag) - 1, nullptr, 10);
    else
      args.push_back(argv[i]);
  }
  for (const irbench::Case& c : irbench::kCases) {
    auto* registered = benchmark::RegisterBenchmark(c.name, c.fn);
    if (iterations > 0) registered->Iterations(iterations);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Regions nested far deeper than real IR: printing, walking, cloning and erasing must not
// recurse, so they run here on a thread with a small stack.
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <streambuf>

#include "ops_fixture.h"

namespace vesk::testing {
namespace {

// Well past the 20,000 levels the IR must take.
constexpr unsigned kDepth = 50000;
// An eighth of a thread's usual 8 MiB: recursion over 50,000 levels would need more than 20
// bytes a level, which no frame is, while the iterative code needs a few KiB.
constexpr size_t kStackBytes = size_t(1) << 20;

void runOnStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Reduces printed output to a hash, a line count and the widest line, so that megabytes of
// output need no memory.
class DigestBuf : public std::streambuf {
 public:
  uint64_t hash = 1469598103934665603ull;
  size_t lines = 0;
  size_t widest = 0;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) take(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) take(s[i]);
    return n;
  }

 private:
  void take(char c) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    if (c != '\n') {
      widest = std::max(widest, ++width);
      return;
    }
    ++lines;
    width = 0;
  }
  size_t width = 0;
};

DigestBuf digest(Operation* op) {
  DigestBuf buf;
  std::ostream os(&buf);
  printOperation(os, op);
  return buf;
}

using DeepTest = IRTest;

TEST_F(DeepTest, NestedRegionsPrintWalkCloneAndErase) {
  runOnStack(kStackBytes, [&] {
    Type i32 = builder.getI32Type();
    Block* block;
    Operation* root = makeWithBody("test.nest", nullptr, &block);
    Value outer = make("test.def", {.results = {i32}}, block)->getResult(0);
    Block* first = block;
    for (unsigned i = 0; i < kDepth; ++i) makeWithBody("test.nest", block, &block);
    // The innermost operations use a value and a block from the outermost level.
    make("test.use", {.operands = {outer}}, block);
    make("test.br", {.successors = {first}}, block);

    DigestBuf printed = digest(root);
    // A line per operation and per block.
    EXPECT_EQ(printed.lines, 2 * (kDepth + 1) + 3);
    EXPECT_LE(printed.widest, 2 * kMaxPrintIndentLevel + 40);

    size_t ops = 0, blocks = 0;
    root->walk([&](Operation*) { ++ops; });
    root->walk<WalkOrder::PreOrder>([&](Block*) { ++blocks; });
    EXPECT_EQ(ops, kDepth + 4);
    EXPECT_EQ(blocks, kDepth + 1);

    Operation* copy = root->clone();
    DigestBuf copied = digest(copy);
    EXPECT_EQ(copied.hash, printed.hash);
    copy->dropAllReferences();
    copy->erase();

    // Cross-level uses are still in place when the whole nest goes.
    EXPECT_FALSE(outer.use_empty());
    root->erase();
  });
}

}  // namespace
}  // namespace vesk::testing

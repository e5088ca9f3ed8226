// A context with a builder, and a one-line way to make an operation of any (unregistered) name.
#ifndef TESTS_PLATFORM_IR_OPS_FIXTURE_H
#define TESTS_PLATFORM_IR_OPS_FIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vesk/IR/Builders.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"

namespace vesk::testing {

struct OpSpec {
  zarn::ArrayRef<Type> results = {};
  zarn::ArrayRef<Value> operands = {};
  zarn::ArrayRef<NamedAttribute> attrs = {};
  zarn::ArrayRef<Block*> successors = {};
  zarn::ArrayRef<ValueRange> successorOperands = {};
  unsigned numRegions = 0;
};

class IRTest : public ::testing::Test {
 public:
  IRTest() : builder(&ctx) {}

  // Appended to `block` when one is given.
  Operation* make(zarn::StringRef name, const OpSpec& spec = {}, Block* block = nullptr,
                  std::optional<Location> loc = std::nullopt) {
    Location at = loc ? *loc : builder.getUnknownLoc();
    Operation* op = Operation::create(at, ctx.getOperationName(name), spec.results, spec.operands,
                                      builder.getDictionaryAttr(spec.attrs), spec.successors,
                                      spec.successorOperands, spec.numRegions);
    if (block) block->push_back(op);
    return op;
  }
  // An operation with one region holding one empty block, appended to `block`.
  Operation* makeWithBody(zarn::StringRef name, Block* block, Block** body) {
    Operation* op = make(name, {.numRegions = 1}, block);
    *body = op->getRegion(0).emplaceBlock();
    return op;
  }

  VeskContext ctx;
  OpBuilder builder;
};

}  // namespace vesk::testing

#endif  // TESTS_PLATFORM_IR_OPS_FIXTURE_H

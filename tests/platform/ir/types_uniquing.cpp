/*
 * Checks that asking one context twice for a 32-bit integer gives equal handles.
 */
#include <gtest/gtest.h>

#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/VeskContext.h"

using namespace vesk;

TEST(TypesUniquing, SameParametersSameHandle) {
  VeskContext ctx;
  EXPECT_EQ(IntegerType::get(&ctx, 32), IntegerType::get(&ctx, 32));
}

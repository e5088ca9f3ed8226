// The context: operation names, dialect bookkeeping.

#include <gtest/gtest.h>

#include <string>

#include "vesk/IR/OperationName.h"
#include "vesk/IR/VeskContext.h"

using namespace vesk;

namespace {

TEST(Context, OperationNamesAreInternedAndRegistered) {
  VeskContext ctx;
  std::string spelled = "test.Return";
  // The handle is taken before any registration and kept, so the later checks show that
  // registering updates names already handed out.
  OperationName name = ctx.getOperationName(spelled);
  // Changing the source string proves the interned name doesn't point into the caller's buffer.
  spelled = "overwritten";
  EXPECT_EQ(name, ctx.getOperationName("test.Return"));
  EXPECT_EQ(name.getStringRef(), "test.Return");
  EXPECT_EQ(name.getIdentifier().getValue(), "test.Return");
  EXPECT_FALSE(name.isRegistered());
  EXPECT_FALSE(ctx.isOperationRegistered("test.Return"));
  EXPECT_FALSE(ctx.isOperationRegistered("test.Unknown"));

  zarn::StringRef attrs[] = {"value", "sym_name"};
  // Registering the same name twice must be harmless: the attribute list still has 2 entries
  // afterwards, not 4.
  for (int round = 0; round < 2; ++round)
    ctx.registerOperation("test.Return",
                          OperationProperties(OperationProperties::IsTerminator, attrs));
  EXPECT_TRUE(name.isRegistered());
  EXPECT_TRUE(ctx.isOperationRegistered("test.Return"));
  EXPECT_TRUE(name.hasTrait<OpTrait::IsTerminator>());
  EXPECT_TRUE(name.isTerminator());
  EXPECT_FALSE(name.hasTrait<OpTrait::IsIsolatedFromAbove>());
  ASSERT_EQ(name.getInherentAttrNames().size(), 2u);
  // Inherent attribute names are interned as attributes of the same context, so they compare equal
  // as handles.
  EXPECT_EQ(name.getInherentAttrNames()[0], StringAttr::get(&ctx, "value"));
  EXPECT_EQ(name.getInherentAttrNames()[1].getValue(), "sym_name");

  // Properties can be the bare flag, with no attribute names.
  ctx.registerOperation("test.Add", OperationProperties::None);
  EXPECT_FALSE(ctx.getOperationName("test.Add").isTerminator());
  EXPECT_NE(ctx.getOperationName("test.Add"), name);
}

TEST(Context, DialectsLoadOnce) {
  VeskContext ctx;
  EXPECT_FALSE(ctx.isDialectLoaded("spirv"));
  EXPECT_TRUE(ctx.markDialectLoaded("spirv"));
  // The result says whether this call did the loading, so a repeat gives false while the dialect
  // stays loaded.
  EXPECT_FALSE(ctx.markDialectLoaded("spirv"));
  EXPECT_TRUE(ctx.isDialectLoaded("spirv"));
}

}  // namespace

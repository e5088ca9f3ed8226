/*
 * Checks the SPIR-V attributes: how they are uniqued, told apart, read back and printed. Each test
 * gets a fresh context in which the dialect is already registered, builds attributes through their
 * get functions and compares handles or printed text. Enum attributes must carry numbers that have
 * no name, and the version, capability and extension triple must keep its lists in the order
 * given.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"

namespace vesk::spirv {
namespace {

class SPIRVAttributes : public ::testing::Test {
 protected:
  // Must run before a test prints an attribute, since dialect kinds depend on what is registered
  // in the context. The body runs after the members are built, so the context is ready to use.
  SPIRVAttributes() { registerSPIRVDialect(context); }

  VeskContext context;
  // Shorthand for the get calls, which take a pointer. It points at the member above and is valid
  // as long as the fixture.
  VeskContext* ctx = &context;
};

TEST_F(SPIRVAttributes, EnumAttributesTakeAnyValue) {
  struct Case {
    Attribute attr;
    const char* printed;
  };
  // A value without a name prints as its decimal number. In a mask the named bits come first and
  // the leftover bits follow as one number: Unroll with 0x40000000 gives "Unroll|1073741824". The
  // composite attributes print their parts inside angle brackets.
  const Case cases[] = {
      {ScopeAttr::get(ctx, Scope::Subgroup), "Subgroup"},
      {ScopeAttr::get(ctx, Scope(0xFFFFFFFFu)), "4294967295"},
      {MemoryAccessAttr::get(ctx, MemoryAccess::Volatile | MemoryAccess::Aligned),
       "Volatile|Aligned"},
      {FunctionControlAttr::get(ctx, FunctionControl::None), "None"},
      {LoopControlAttr::get(ctx, LoopControl::Unroll | LoopControl(0x40000000u)),
       "Unroll|1073741824"},
      {TosaExtAccTypeAttr::get(ctx, TosaExtAccType(3)), "3"},
      {QuadSwapDirectionAttr::get(ctx, QuadSwapDirection(3)), "3"},
      {CooperativeMatrixLayoutKHRAttr::get(ctx, CooperativeMatrixLayoutKHR::RowMajorKHR),
       "RowMajorKHR"},
      {LinkageAttributesAttr::get(ctx, StringAttr::get(ctx, "outer"),
                                  LinkageTypeAttr::get(ctx, LinkageType::Import)),
       "linkage<\"outer\", Import>"},
      {CacheControlLoadINTELAttr::get(ctx, 1, LoadCacheControl::CachedINTEL),
       "cache_control_load<1, CachedINTEL>"},
      {CacheControlStoreINTELAttr::get(ctx, 2, StoreCacheControl::WriteBackINTEL),
       "cache_control_store<2, WriteBackINTEL>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printToString(c.attr), c.printed);
  }

  auto scope = ScopeAttr::get(ctx, Scope(123456));
  // The raw number survives a round trip through the attribute even though no scope has that
  // value.
  EXPECT_EQ(static_cast<uint32_t>(scope.getValue()), 123456u);
  EXPECT_EQ(scope, ScopeAttr::get(ctx, Scope(123456)));
  // Two enumerations with the same number are different attributes, told apart by kind.
  Attribute storageClass = StorageClassAttr::get(ctx, StorageClass(3));
  Attribute scope3 = ScopeAttr::get(ctx, Scope(3));
  EXPECT_NE(storageClass, scope3);
  EXPECT_TRUE(isa<StorageClassAttr>(storageClass));
  EXPECT_FALSE(isa<ScopeAttr>(storageClass));
  // EnumAttrBase matches attributes of different enumerations, while each concrete class matches
  // only its own.
  EXPECT_TRUE(isa<EnumAttrBase>(storageClass));
  EXPECT_FALSE(isa<ScopeAttr>(Attribute(UnitAttr::get(ctx))));
  // So are a load and a store cache control of the same numbers.
  Attribute load = CacheControlLoadINTELAttr::get(ctx, 1, LoadCacheControl(1));
  Attribute store = CacheControlStoreINTELAttr::get(ctx, 1, StoreCacheControl(1));
  EXPECT_NE(load, store);
  EXPECT_TRUE(isa<CacheControlStoreINTELAttr>(store));
  EXPECT_FALSE(isa<CacheControlLoadINTELAttr>(store));
  // Reading back through the concrete class gives the level and the control separately, the level
  // first as passed to get.
  EXPECT_EQ(cast<CacheControlStoreINTELAttr>(store).getCacheLevel(), 1u);
  EXPECT_EQ(cast<CacheControlLoadINTELAttr>(load).getCacheControl(), LoadCacheControl(1));
}

TEST_F(SPIRVAttributes, VerCapExtTriple) {
  // The context comes last here, unlike in the other get functions of these tests.
  auto triple = VerCapExtAttr::get(Version::V_1_3, {Capability::Shader, Capability::Matrix},
                                   {Extension::SPV_KHR_storage_buffer_storage_class}, ctx);
  EXPECT_EQ(printToString(triple),
            "vce<1.3, [Shader, Matrix], [SPV_KHR_storage_buffer_storage_class]>");
  EXPECT_EQ(triple.getVersion(), Version::V_1_3);
  // Stops the test if the count is wrong, because the next check indexes the second entry.
  ASSERT_EQ(triple.getCapabilities().size(), 2u);
  EXPECT_EQ(triple.getCapabilities()[1], Capability::Matrix);
  EXPECT_EQ(triple.getExtensions().size(), 1u);
  // New lists with equal contents give the same attribute, so uniquing compares the elements, not
  // the arrays' addresses.
  EXPECT_EQ(triple, VerCapExtAttr::get(Version::V_1_3, {Capability::Shader, Capability::Matrix},
                                       {Extension::SPV_KHR_storage_buffer_storage_class}, ctx));
  // Order is kept: it is the order of first appearance in the module.
  EXPECT_NE(triple, VerCapExtAttr::get(Version::V_1_3, {Capability::Matrix, Capability::Shader},
                                       {Extension::SPV_KHR_storage_buffer_storage_class}, ctx));
  // Empty lists are allowed and still print their brackets.
  EXPECT_EQ(printToString(VerCapExtAttr::get(Version::V_1_0, {}, {}, ctx)), "vce<1.0, [], []>");
}

}  // namespace
}  // namespace vesk::spirv

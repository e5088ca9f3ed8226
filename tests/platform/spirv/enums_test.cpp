/*
 * Checks the conversions between SPIR-V enumerants, their numbers and their names. The first test
 * walks the tables of every enumeration through the generic lookups, and the others pin chosen
 * results of the typed functions. Stringify turns a value into its main name, or an empty string
 * if a plain enumeration has none. Symbolize goes the other way from a number or a name and gives
 * nullopt for what it doesn't know. Bit masks are joined and split at "|".
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::spirv {
namespace {

// Gives the enumeration's own name, used to label failures in the loop below.
std::string kindName(uint32_t kind) { return getEnumInfo(EnumKind(kind)).kindName; }

// Every enumeration: its tables are sorted as the lookups assume, every value and every name
// (aliases too) round-trips, and a value's stringify gives its main name.
TEST(SPIRVEnums, EveryEnumerationRoundTrips) {
  // The kinds are numbered from 0 without gaps, so a counter can be cast to each one.
  for (uint32_t k = 0; k < kNumEnumKinds; ++k) {
    auto kind = EnumKind(k);
    const EnumInfo& info = getEnumInfo(kind);
    // Adds the enumeration's name to any failure inside the loop, which would otherwise show only
    // numbers.
    SCOPED_TRACE(kindName(k));
    for (uint32_t i = 0; i < info.numValues; ++i) {
      const EnumEntry& entry = info.valueEntries[i];
      if (i > 0) {
        // Strictly less, so the value table is sorted and also holds each number once. A lookup
        // that halves the table depends on this order.
        EXPECT_LT(info.valueEntries[i - 1].value, entry.value);
      }
      zarn::StringRef name = info.getName(entry);
      EXPECT_FALSE(name.empty());
      EXPECT_EQ(stringifyEnumValue(kind, entry.value), name);
      // symbolizeEnumValue is overloaded: this call looks up the number, the next one the name.
      EXPECT_EQ(symbolizeEnumValue(kind, entry.value), entry.value);
      EXPECT_EQ(symbolizeEnumValue(kind, name), entry.value) << name.str();
    }
    // The name table is sorted by text and also lists aliases, so several of its entries may share
    // a value.
    for (uint32_t i = 0; i < info.numNames; ++i) {
      const EnumEntry& entry = info.nameEntries[i];
      if (i > 0) {
        EXPECT_LT(info.getName(info.nameEntries[i - 1]), info.getName(entry));
      }
      EXPECT_EQ(symbolizeEnumValue(kind, info.getName(entry)), entry.value);
      // Only checks that some name exists. For an alias, stringify returns the main name, which
      // differs from the entry's own.
      EXPECT_FALSE(stringifyEnumValue(kind, entry.value).empty());
    }
    // An unknown name must be rejected by every kind, including masks, where text is parsed piece
    // by piece.
    EXPECT_EQ(symbolizeEnumValue(kind, zarn::StringRef("NoSuchEnumerant")), std::nullopt);
  }
}

TEST(SPIRVEnums, GrammarNamesAndValues) {
  EXPECT_EQ(static_cast<uint32_t>(Opcode::OpIAdd), 128u);
  EXPECT_EQ(stringifyOpcode(Opcode::OpIAdd), "OpIAdd");
  EXPECT_EQ(stringifyOpcode(Opcode::OpNop), "OpNop");
  EXPECT_EQ(stringifyOpcode(Opcode::OpTypeCooperativeMatrixKHR), "OpTypeCooperativeMatrixKHR");
  EXPECT_EQ(stringifyOpcode(Opcode(89)), "OpImageSampleDrefImplicitLod");
  // No opcode has this number, so the result is an empty string. Callers must test for that before
  // using the name.
  EXPECT_EQ(stringifyOpcode(Opcode(0xFFFF)), "");
  EXPECT_EQ(symbolizeOpcode(4456u), Opcode::OpTypeCooperativeMatrixKHR);
  // A number is checked against the table and not simply cast, so an unknown one gives nullopt.
  EXPECT_EQ(symbolizeOpcode(9999u), std::nullopt);

  EXPECT_EQ(stringifyCapability(Capability::Shader), "Shader");
  EXPECT_EQ(symbolizeCapability(123456u), std::nullopt);
  // An alias symbolizes to the value whose main name stringify gives.
  EXPECT_EQ(symbolizeCapability("StorageUniformBufferBlock16"),
            Capability::StorageBuffer16BitAccess);
  // Together with the check above, this shows that an alias doesn't survive a round trip: it reads
  // in, but the main name comes out.
  EXPECT_EQ(stringifyCapability(Capability::StorageBuffer16BitAccess), "StorageBuffer16BitAccess");
  EXPECT_EQ(stringifyDecoration(Decoration::BuiltIn), "BuiltIn");
  EXPECT_EQ(static_cast<uint32_t>(StorageClass::StorageBuffer), 12u);
  // Names that start with a digit keep them; the identifier gets the kind in front.
  EXPECT_EQ(stringifyDim(Dim::Dim2D), "2D");
  // The text is "1D" although the C++ identifier is Dim1D, because an identifier can't start with
  // a digit.
  EXPECT_EQ(symbolizeDim("1D"), Dim::Dim1D);
  EXPECT_EQ(stringifyCooperativeMatrixUseKHR(CooperativeMatrixUseKHR::MatrixAccumulatorKHR),
            "MatrixAccumulatorKHR");
  EXPECT_EQ(stringifyImageDepthInfo(ImageDepthInfo::DepthUnknown), "DepthUnknown");
  EXPECT_EQ(symbolizeImageSamplerUseInfo(2u), ImageSamplerUseInfo::NoSampler);
}

TEST(SPIRVEnums, VersionAndExtensions) {
  // Versions are numbered by their minor part, 1.0 as 0 up to 1.6 as 6, so 7 is the first number
  // out of range.
  EXPECT_EQ(static_cast<uint32_t>(Version::V_1_0), 0u);
  EXPECT_EQ(static_cast<uint32_t>(Version::V_1_6), 6u);
  EXPECT_EQ(symbolizeVersion(7u), std::nullopt);

  for (const char* name : {"SPV_KHR_storage_buffer_storage_class", "SPV_KHR_cooperative_matrix",
                           "SPV_ARM_tensors", "SPV_ARM_graph", "SPV_KHR_non_semantic_info",
                           "SPV_AMD_gcn_shader", "SPV_AMD_shader_trinary_minmax",
                           "SPV_AMD_gpu_shader_half_float", "SPV_AMD_gpu_shader_int16"}) {
    std::optional<Extension> extension = symbolizeExtension(name);
    // Stops here on an unknown name, since the next line dereferences the optional.
    ASSERT_TRUE(extension) << name;
    EXPECT_EQ(stringifyExtension(*extension), name);
  }
  EXPECT_EQ(symbolizeExtension(""), std::nullopt);
  EXPECT_EQ(symbolizeExtension("SPV_KHR_no_such_thing"), std::nullopt);
  // Matching is case-sensitive: the lowercase spelling of a known extension is not found.
  EXPECT_EQ(symbolizeExtension("spv_khr_storage_buffer_storage_class"), std::nullopt);
}

TEST(SPIRVEnums, BitMasks) {
  struct Case {
    MemoryAccess mask;
    const char* printed;
  };
  // The last two rows set bit 31, which has no name here. It prints as 2147483648, alone or after
  // the named bits.
  const Case cases[] = {
      {MemoryAccess::None, "None"},
      {MemoryAccess::Volatile, "Volatile"},
      {MemoryAccess::Volatile | MemoryAccess::Aligned, "Volatile|Aligned"},
      {MemoryAccess::Aligned | MemoryAccess::Nontemporal, "Aligned|Nontemporal"},
      {MemoryAccess(0x80000000u), "2147483648"},
      {MemoryAccess::Volatile | MemoryAccess(0x80000000u), "Volatile|2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stringifyMemoryAccess(c.mask), c.printed);
    // Stringify and symbolize differ on unknown bits: printing shows them as a number, while
    // symbolize refuses the whole mask. Masks made of known bits must come back unchanged from
    // both their number and their text.
    if (static_cast<uint32_t>(c.mask) & 0x80000000u) {
      EXPECT_EQ(symbolizeMemoryAccess(static_cast<uint32_t>(c.mask)), std::nullopt);
    } else {
      EXPECT_EQ(symbolizeMemoryAccess(static_cast<uint32_t>(c.mask)), c.mask);
      EXPECT_EQ(symbolizeMemoryAccess(c.printed), c.mask);
    }
  }
  // The zero name is the grammar's, not always None.
  EXPECT_EQ(stringifyMemorySemantics(MemorySemantics(0)), "Relaxed");
  // "None" is accepted for zero even where the main name is another, so it reads in as Relaxed.
  EXPECT_EQ(symbolizeMemorySemantics("None"), MemorySemantics::Relaxed);
  // Spaces around the bar are ignored when a mask is read, though stringify writes none.
  EXPECT_EQ(symbolizeMemoryAccess("Volatile | Aligned"),
            MemoryAccess::Volatile | MemoryAccess::Aligned);
  EXPECT_EQ(symbolizeMemoryAccess("Volatile|Bogus"), std::nullopt);
  // One bad piece rejects the whole text, and the empty piece after a trailing bar counts as bad.
  EXPECT_EQ(symbolizeMemoryAccess("Volatile|"), std::nullopt);

  MemoryAccess access = MemoryAccess::Volatile | MemoryAccess::Aligned;
  // The mask holds Volatile and Aligned. Against Aligned|Nontemporal, containsAll fails because
  // Nontemporal is missing, while containsAny succeeds through Aligned.
  EXPECT_TRUE(bitEnumContainsAll(access, MemoryAccess::Aligned));
  EXPECT_FALSE(bitEnumContainsAll(access, MemoryAccess::Aligned | MemoryAccess::Nontemporal));
  EXPECT_TRUE(bitEnumContainsAny(access, MemoryAccess::Aligned | MemoryAccess::Nontemporal));
  EXPECT_FALSE(bitEnumContainsAny(access, MemoryAccess::Nontemporal));
  EXPECT_EQ(access & MemoryAccess::Aligned, MemoryAccess::Aligned);
}

TEST(SPIRVEnums, NamelessValues) {
  // A value enum's stringify is empty; the printed form is the number.
  EXPECT_EQ(stringifyStorageClass(StorageClass(999)), "");
  // Prints four values into one stream, separated by spaces, so a single comparison covers them
  // all.
  std::ostringstream os;
  printEnumValue(os, EnumKind::StorageClass, 999);
  os << ' ';
  printEnumValue(os, EnumKind::TosaExtAccType, 3);
  os << ' ';
  // Zero prints as a name only where the mask has one: None for FunctionControl, but plain 0 for
  // FragmentShadingRate below.
  printEnumValue(os, EnumKind::FunctionControl, 0);
  os << ' ';
  printEnumValue(os, EnumKind::FragmentShadingRate, 0);
  EXPECT_EQ(os.str(), "999 3 None 0");
}

}  // namespace
}  // namespace vesk::spirv

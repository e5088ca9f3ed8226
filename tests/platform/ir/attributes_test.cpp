// Builtin attributes and locations: uniquing, checked getters, dense splats, dictionary order,
// named attribute lists, and the printed forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <unordered_set>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/NamedAttrList.h"
#include "vesk/IR/VeskContext.h"
#include "zarn/DenseMap.h"
#include "zarn/DenseSet.h"

using namespace vesk;

namespace {

// GoogleTest constructs a new fixture for each test, so every test starts with its own context and
// shares no uniqued attributes with the others.
class AttributesTest : public ::testing::Test {
 protected:
  NamedAttribute named(zarn::StringRef name, Attribute value) {
    return NamedAttribute(StringAttr::get(&ctx, name), value);
  }
  // Returns the base handle rather than IntegerAttr, so results fit directly into lists of
  // Attribute. A test that needs the integer accessors has to cast first.
  Attribute i32Attr(int64_t value) { return IntegerAttr::get(i32, value); }

  // Must be declared before the types below: members are initialized in declaration order, and
  // each type is obtained from this context.
  VeskContext ctx;
  Type i32 = IntegerType::get(&ctx, 32);
  Type i64 = IntegerType::get(&ctx, 64);
  Type f32 = FloatType::getF32(&ctx);
};

TEST_F(AttributesTest, Uniquing) {
  // A handle is a single pointer. The equalities below therefore rest on equal contents leading to
  // the same storage, not on comparing contents at each use.
  EXPECT_EQ(sizeof(Attribute), sizeof(void*));
  EXPECT_EQ(i32Attr(7), i32Attr(7));
  // The two names live at different addresses, so they can only match if the lookup goes by
  // characters.
  EXPECT_EQ(StringAttr::get(&ctx, std::string("main")), StringAttr::get(&ctx, "main"));
  EXPECT_EQ(DictionaryAttr::get(&ctx), DictionaryAttr::get(&ctx, {}));
  EXPECT_EQ(SymbolRefAttr::get(&ctx, "f"), SymbolRefAttr::get(StringAttr::get(&ctx, "f")));
  EXPECT_EQ(BoolAttr::get(&ctx, true), BoolAttr::get(&ctx, true));
  EXPECT_EQ(FileLineColLoc::get(&ctx, "a.comp", 3, 7), FileLineColLoc::get(&ctx, "a.comp", 3, 7));

  // Each pair differs in something the uniquing key must include. 0 and INT64_MIN differ in bit 63
  // alone, so a key cut to 32 bits would merge them. 0.0 and -0.0 compare equal as numbers and
  // need a comparison of bits. The explicit length 3 makes the NUL part of the string. A bool and
  // an i1 integer stay apart by kind, although both have type i1.
  std::vector<std::pair<Attribute, Attribute>> different = {
      // Values that differ only in their high bits.
      {IntegerAttr::get(i64, 1), IntegerAttr::get(i64, int64_t(1) << 40)},
      {IntegerAttr::get(i64, 0), IntegerAttr::get(i64, INT64_MIN)},
      {i32Attr(1), IntegerAttr::get(IntegerType::get(&ctx, 32, IntegerType::Signed), 1)},
      {FloatAttr::get(f32, 0.0), FloatAttr::get(f32, -0.0)},
      {FloatAttr::get(f32, 1.0), FloatAttr::get(FloatType::getF64(&ctx), 1.0)},
      {StringAttr::get(&ctx, "ab"), StringAttr::get(&ctx, zarn::StringRef("ab\0", 3))},
      {BoolAttr::get(&ctx, true), IntegerAttr::get(IntegerType::get(&ctx, 1), 1)},
      {ArrayAttr::get(&ctx, {i32Attr(1), i32Attr(2)}),
       ArrayAttr::get(&ctx, {i32Attr(2), i32Attr(1)})},
      {SymbolRefAttr::get(&ctx, "f"), StringAttr::get(&ctx, "f")},
      {TypeAttr::get(i32), TypeAttr::get(i64)},
      {FileLineColLoc::get(&ctx, "a", 1, 2), FileLineColLoc::get(&ctx, "a", 2, 1)},
      {NameLoc::get(StringAttr::get(&ctx, "x")),
       NameLoc::get(StringAttr::get(&ctx, "x"), FileLineColLoc::get(&ctx, "a", 1, 2))},
  };
  for (auto [a, b] : different) EXPECT_NE(a, b) << printToString(a) << " vs " << printToString(b);
}

TEST_F(AttributesTest, ManyAttributesSurviveTableGrowth) {
  std::vector<Attribute> made;
  // The low 44 bits of every value are zero, so a hash that looked only at low bits would put all
  // of them together. The largest, 19999 << 44, stays below 2^59 and does not overflow.
  for (int64_t i = 0; i < 20000; ++i) made.push_back(IntegerAttr::get(i64, i << 44));
  // Runs after all insertions, so each lookup goes through the fully grown table and must still
  // find the storage handed out earlier. ASSERT stops at the first mismatch instead of printing
  // thousands.
  for (int64_t i = 0; i < 20000; ++i) ASSERT_EQ(IntegerAttr::get(i64, i << 44), made[i]);
  // Reads through old handles, which the comparison above does not do; a step of 997 samples 21 of
  // them.
  for (int64_t i = 0; i < 20000; i += 997) EXPECT_EQ(cast<IntegerAttr>(made[i]).getSInt(), i << 44);
}

// Attributes, names and locations key maps by the storage they point at.
TEST_F(AttributesTest, HandlesAreMapKeys) {
  zarn::DenseMap<Attribute, int> values;
  values[i32Attr(1)] = 1;
  values[i32Attr(2)] = 2;
  EXPECT_EQ(values.lookup(i32Attr(2)), 2);
  // Same number, other type: the i64 attribute is a different key from the i32 one stored above.
  EXPECT_FALSE(values.contains(IntegerAttr::get(i64, 2)));
  zarn::DenseSet<StringAttr> names;
  EXPECT_TRUE(names.insert(StringAttr::get(&ctx, "a")).second);
  // The second attribute is made anew from the same text, yet the insertion is refused because
  // both handles point at one storage.
  EXPECT_FALSE(names.insert(StringAttr::get(&ctx, "a")).second);
  zarn::DenseSet<Location> locations;
  EXPECT_TRUE(locations.insert(FileLineColLoc::get(&ctx, "a", 1, 2)).second);
  EXPECT_FALSE(locations.insert(FileLineColLoc::get(&ctx, "a", 1, 2)).second);
  // Exercises the std::hash support as well as the library's own containers; the repeated 1 leaves
  // two elements.
  std::unordered_set<Attribute> standard = {i32Attr(1), i32Attr(1), i32Attr(2)};
  EXPECT_EQ(standard.size(), 2u);
}

TEST_F(AttributesTest, Accessors) {
  Type ui8 = IntegerType::get(&ctx, 8, IntegerType::Unsigned);
  // -1 is kept in eight bits as 0xFF. getUInt zero-extends it to 255, getSInt sign-extends it to
  // -1, and getInt follows the type, which is unsigned here. For the signless i32 below, getInt
  // reads the value as signed.
  auto byte = IntegerAttr::get(ui8, -1);
  EXPECT_EQ(byte.getUInt(), 255u);
  EXPECT_EQ(byte.getInt(), 255);
  EXPECT_EQ(byte.getSInt(), -1);
  EXPECT_EQ(cast<IntegerAttr>(i32Attr(-3)).getInt(), -3);
  EXPECT_EQ(byte.getType(), ui8);
  EXPECT_EQ(BoolAttr::get(&ctx, true).getType(), IntegerType::get(&ctx, 1));
  EXPECT_EQ(FloatAttr::get(f32, 1.5).getValueAsDouble(), 1.5);
  // 0.1 is rounded to half precision, not just stored as a double: 0x2e66 has exponent 11 - 15 =
  // -4 and fraction 614/1024, so about 0.09998.
  EXPECT_EQ(FloatAttr::get(FloatType::getF16(&ctx), 0.1).getValue().bitcastToAPInt().getZExtValue(),
            0x2e66u);
  EXPECT_EQ(StringAttr::get(&ctx, "abc").size(), 3u);
  EXPECT_FALSE(StringAttr::get(&ctx, "abc").getType());
  // The conversion to Attribute drops the static type, so isa has to decide from the stored kind.
  EXPECT_TRUE(isa<UnitAttr>(Attribute(UnitAttr::get(&ctx))));
  EXPECT_TRUE(isa<LocationAttr>(Attribute(UnknownLoc::get(&ctx))));
  EXPECT_FALSE(isa<LocationAttr>(Attribute(StringAttr::get(&ctx, "x"))));

  Location loc = FileLineColLoc::get(&ctx, "a.comp", 3, 7);
  auto file = cast<FileLineColLoc>(loc);
  EXPECT_EQ(file.getFilename().getValue(), "a.comp");
  EXPECT_EQ(file.getLine(), 3u);
  EXPECT_EQ(file.getColumn(), 7u);
  EXPECT_TRUE(loc.isa<FileLineColLoc>());
  EXPECT_EQ(NameLoc::get(StringAttr::get(&ctx, "n"), loc).getChildLoc(), loc);
}

TEST_F(AttributesTest, CheckedGettersReturnNull) {
  ShapedType vec4 = VectorType::get({4}, i32);
  // The APInt's width must equal the type's width, even when the value itself would fit.
  EXPECT_FALSE(IntegerAttr::getChecked(i32, zarn::APInt(64, 1)));
  // The width of 32 matches here, so the refusal comes from the type not being an integer type.
  EXPECT_FALSE(IntegerAttr::getChecked(f32, zarn::APInt(32, 1)));
  EXPECT_TRUE(IntegerAttr::getChecked(i32, zarn::APInt(32, 1)));

  Attribute one = i32Attr(1), two = i32Attr(2);
  // A single element counts as a splat, so a list of one is refused only for its type; any other
  // length must equal the shape's element count.
  std::vector<std::vector<Attribute>> refused = {
      {},                                       // no elements for a shape of four
      {one, two},                               // too few
      {one, two, one, two, one},                // too many
      {one, two, FloatAttr::get(f32, 1), one},  // an element of another type
      {one, Attribute(), one, one},             // a null element
      {IntegerAttr::get(i64, 1)},               // a splat of another type
  };
  for (const auto& elements : refused)
    EXPECT_FALSE(DenseElementsAttr::getChecked(vec4, elements)) << elements.size();
  // A null type must give a null result too, before anything is asked of its shape.
  EXPECT_FALSE(DenseElementsAttr::getChecked(ShapedType(), {one}));
}

TEST_F(AttributesTest, EqualElementsAreOneSplat) {
  Attribute zero = i32Attr(0);
  // Two thousand million zeros cost one element.
  auto big = DenseElementsAttr::getSplat(VectorType::get({int64_t(1) << 31}, i32), zero);
  EXPECT_TRUE(big.isSplat());
  // 2^31 is one more than a signed 32-bit integer can hold, so the count has to be 64 bits wide.
  EXPECT_EQ(big.getNumElements(), int64_t(1) << 31);
  EXPECT_EQ(big.getStoredElements().size(), 1u);
  EXPECT_EQ(big.getElement(123456789), zero);

  ShapedType vec4 = VectorType::get({4}, i32);
  // Four equal elements listed one by one are reduced to one splat. Without that, the same
  // contents would have two storages and the equality below would fail.
  auto listed = DenseElementsAttr::get(vec4, {zero, zero, zero, zero});
  EXPECT_TRUE(listed.isSplat());
  EXPECT_EQ(listed, DenseElementsAttr::getSplat(vec4, zero));
  EXPECT_EQ(listed.getSplatValue(), zero);

  // One differing element is enough to keep all four stored, including the repeated zeros.
  auto mixed = DenseElementsAttr::get(vec4, {zero, i32Attr(1), zero, zero});
  EXPECT_FALSE(mixed.isSplat());
  EXPECT_EQ(mixed.getStoredElements().size(), 4u);
  EXPECT_EQ(mixed.getElement(1), i32Attr(1));
  EXPECT_EQ(mixed.getType(), vec4);
}

TEST_F(AttributesTest, DictionaryKeepsTheGivenOrder) {
  NamedAttribute b = named("b", i32Attr(1)), a = named("a", i32Attr(2));
  DictionaryAttr ba = DictionaryAttr::get(&ctx, {b, a});
  // An assertion, because the next two lines index the elements.
  ASSERT_EQ(ba.size(), 2u);
  EXPECT_EQ(ba.getValue()[0], b);
  EXPECT_EQ(ba.getValue()[1], a);
  // Order is part of a dictionary's identity: the same two entries in the other order are another
  // attribute.
  EXPECT_NE(ba, DictionaryAttr::get(&ctx, {a, b}));
  // Lookup has to work on entries that are not sorted by name, since "b" stands before "a" here.
  EXPECT_EQ(ba.get("a"), i32Attr(2));
  EXPECT_EQ(ba.get(StringAttr::get(&ctx, "b")), i32Attr(1));
  EXPECT_FALSE(ba.get("c"));
}

TEST_F(AttributesTest, NamedAttrListSetsInPlace) {
  NamedAttrList list;
  list.append("x", i32Attr(1));
  list.append(StringAttr::get(&ctx, "y"), i32Attr(2));
  list.append("z", i32Attr(3));
  // set returns the value it replaced and leaves the entry in its place; for a name not yet
  // present, as below, it appends and returns null.
  EXPECT_EQ(list.set("y", i32Attr(20)), i32Attr(2));
  EXPECT_FALSE(list.set(StringAttr::get(&ctx, "w"), UnitAttr::get(&ctx)));
  EXPECT_EQ(list.erase("x"), i32Attr(1));
  EXPECT_FALSE(list.erase("x"));

  std::vector<std::string> names;
  for (const NamedAttribute& attr : list) names.push_back(attr.getName().str());
  // y keeps its place despite the new value, the entries after the erased x move up in order, and
  // w comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"y", "z", "w"}));
  EXPECT_EQ(list.get("y"), i32Attr(20));
  EXPECT_EQ(list.get(StringAttr::get(&ctx, "z")), i32Attr(3));
  EXPECT_FALSE(list.get("nothing"));
  // The round trip through a dictionary keeps the order, so the list rebuilt from it equals the
  // original.
  DictionaryAttr dict = list.getDictionary(&ctx);
  EXPECT_EQ(dict.getValue(), list.getAttrs());
  EXPECT_EQ(NamedAttrList(dict), list);
}

TEST_F(AttributesTest, PrintedForms) {
  Type si32 = IntegerType::get(&ctx, 32, IntegerType::Signed);
  Type ui32 = IntegerType::get(&ctx, 32, IntegerType::Unsigned);
  ShapedType vec2 = VectorType::get({2}, i32);
  // The type decides how bits print: -1 as ui32 is 2^32 - 1 = 4294967295, while an i1 holding 1
  // prints as 1, not -1. The f32 nearest to 0.1 still prints as 0.1, not with the digits of its
  // double value. The escaped string is given its length of 12 so that the final NUL counts; bytes
  // without a short escape print as a backslash and two uppercase hex digits.
  std::vector<std::pair<Attribute, std::string>> cases = {
      {IntegerAttr::get(si32, 0), "0: si32"},
      {i32Attr(-1), "-1: i32"},
      {IntegerAttr::get(ui32, -1), "4294967295: ui32"},
      {IntegerAttr::get(IntegerType::get(&ctx, 1), 1), "1: i1"},
      {IntegerAttr::get(i64, INT64_MIN), "-9223372036854775808: i64"},
      {FloatAttr::get(f32, 1.5), "1.5: f32"},
      {FloatAttr::get(f32, 0.1), "0.1: f32"},
      {BoolAttr::get(&ctx, true), "true"},
      {BoolAttr::get(&ctx, false), "false"},
      {StringAttr::get(&ctx, "plain"), "\"plain\""},
      {StringAttr::get(&ctx, zarn::StringRef("q\"b\\n\n\t\r\x01\x7f\xff\0", 12)),
       "\"q\\\"b\\\\n\\n\\t\\r\\01\\7F\\FF\\00\""},
      {ArrayAttr::get(&ctx, {i32Attr(1), StringAttr::get(&ctx, "x")}), "[1: i32, \"x\"]"},
      {ArrayAttr::get(&ctx, {}), "[]"},
      {DictionaryAttr::get(&ctx, {named("a", i32Attr(1)), named("flag", UnitAttr::get(&ctx))}),
       "{a = 1: i32, flag}"},
      {DictionaryAttr::get(&ctx), "{}"},
      {TypeAttr::get(VectorType::get({4}, f32)), "vector<4xf32>"},
      {UnitAttr::get(&ctx), "unit"},
      {SymbolRefAttr::get(&ctx, "total"), "@\"total\""},
      {DenseElementsAttr::get(vec2, {i32Attr(1), i32Attr(2)}),
       "dense<[1: i32, 2: i32]> : vector<2xi32>"},
      {DenseElementsAttr::getSplat(vec2, i32Attr(0)), "dense<splat 0: i32> : vector<2xi32>"},
      {FileLineColLoc::get(&ctx, "a.comp", 3, 7), "loc(\"a.comp\":3:7)"},
      {UnknownLoc::get(&ctx), "loc(unknown)"},
  };
  for (const auto& [attr, text] : cases) EXPECT_EQ(printToString(attr), text);

  std::ostringstream os;
  os << Attribute(i32Attr(5));
  EXPECT_EQ(os.str(), "5: i32");
}

TEST_F(AttributesTest, LocationsAsTheOperationPrinterWritesThem) {
  StringAttr name = StringAttr::get(&ctx, "main");
  Location file = FileLineColLoc::get(&ctx, "abs.comp", 3, 7);
  // Unlike the attribute form loc(...), this form starts with "at", gives only the name when a
  // name wraps a file position, and is empty for an unknown location.
  std::vector<std::pair<Location, std::string>> cases = {
      {file, "at \"abs.comp\":3:7"},
      {NameLoc::get(name), "at \"main\""},
      {NameLoc::get(name, file), "at \"main\""},
      {FileLineColLoc::get(&ctx, "a\"b", 0, 0), "at \"a\\\"b\":0:0"},
      {UnknownLoc::get(&ctx), ""},
  };
  for (const auto& [loc, text] : cases) EXPECT_EQ(formatLocation(loc), text);
}

TEST_F(AttributesTest, NestedAttributesShareTheBudget) {
  Attribute nested = i32Attr(0);
  // Each level refers to the previous one twice, so 80000 small attributes describe a text with
  // 2^80000 leaves. Printing ends only if all levels draw on one limit.
  for (int i = 0; i < 80000; ++i) nested = ArrayAttr::get(&ctx, {nested, nested});
  std::string text = printToString(nested, 200);
  // 200 characters of budget plus the three dots that mark the cut.
  EXPECT_EQ(text.size(), 203u);
  EXPECT_EQ(text.substr(0, 3), "[[[");

  std::string longName(1 << 22, 'a');
  // The opening quote uses one of the 100 characters, leaving 99 for the name. The cut text gets
  // the dots but no closing quote.
  EXPECT_EQ(printToString(StringAttr::get(&ctx, longName), 100),
            "\"" + longName.substr(0, 99) + "...");
}

}  // namespace

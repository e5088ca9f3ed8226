/*
 * Offers shorthand for making types, attributes, blocks and clones in one context. The Builder
 * getters forward to the get functions of the type and attribute classes, whose preconditions
 * therefore apply to the caller. OpBuilder adds an insertion point: its constructor and the two
 * atBlock functions set it, createBlock moves it into the new block, and clone inserts there.
 */
#include "vesk/IR/Builders.h"

#include "vesk/IR/IRMapping.h"

namespace vesk {

//===--------------------------------------------------------------------===//
// Builder
//===--------------------------------------------------------------------===//

IntegerType Builder::getI1Type() { return IntegerType::get(context, 1); }
IntegerType Builder::getI8Type() { return IntegerType::get(context, 8); }
IntegerType Builder::getI16Type() { return IntegerType::get(context, 16); }
IntegerType Builder::getI32Type() { return IntegerType::get(context, 32); }
IntegerType Builder::getI64Type() { return IntegerType::get(context, 64); }
IntegerType Builder::getIntegerType(unsigned width) { return IntegerType::get(context, width); }
// This overload never yields a signless type: width 8 gives `si8` or `ui8`. For `i8`, call the one
// without the flag.
IntegerType Builder::getIntegerType(unsigned width, bool isSigned) {
  return IntegerType::get(context, width, isSigned ? IntegerType::Signed : IntegerType::Unsigned);
}
FloatType Builder::getF16Type() { return FloatType::getF16(context); }
FloatType Builder::getBF16Type() { return FloatType::getBF16(context); }
FloatType Builder::getF32Type() { return FloatType::getF32(context); }
FloatType Builder::getF64Type() { return FloatType::getF64(context); }
FloatType Builder::getF8E4M3FNType() { return FloatType::getF8E4M3FN(context); }
FloatType Builder::getF8E5M2Type() { return FloatType::getF8E5M2(context); }
NoneType Builder::getNoneType() { return NoneType::get(context); }
FunctionType Builder::getFunctionType(TypeRange inputs, TypeRange results) {
  return FunctionType::get(context, inputs, results);
}
GraphType Builder::getGraphType(TypeRange inputs, TypeRange results) {
  return GraphType::get(context, inputs, results);
}

// The name is interned first, so entries with the same name share one StringAttr.
NamedAttribute Builder::getNamedAttr(zarn::StringRef name, Attribute value) {
  return NamedAttribute(getStringAttr(name), value);
}
IntegerAttr Builder::getI32IntegerAttr(int32_t value) {
  return IntegerAttr::get(getI32Type(), value);
}
IntegerAttr Builder::getI64IntegerAttr(int64_t value) {
  return IntegerAttr::get(getI64Type(), value);
}
// The type must be an integer type, which IntegerAttr::get asserts.
IntegerAttr Builder::getIntegerAttr(Type type, int64_t value) {
  return IntegerAttr::get(type, value);
}
// The value must already have the type's width: a 64-bit APInt does not go with i32.
IntegerAttr Builder::getIntegerAttr(Type type, const zarn::APInt& value) {
  return IntegerAttr::get(type, value);
}
// The double is converted to the type's own format, while the overload below expects a value that
// is already in it.
FloatAttr Builder::getFloatAttr(Type type, double value) { return FloatAttr::get(type, value); }
FloatAttr Builder::getFloatAttr(Type type, const zarn::APFloat& value) {
  return FloatAttr::get(type, value);
}
BoolAttr Builder::getBoolAttr(bool value) { return BoolAttr::get(context, value); }
StringAttr Builder::getStringAttr(zarn::StringRef value) { return StringAttr::get(context, value); }
ArrayAttr Builder::getArrayAttr(zarn::ArrayRef<Attribute> elements) {
  return ArrayAttr::get(context, elements);
}
DictionaryAttr Builder::getDictionaryAttr(zarn::ArrayRef<NamedAttribute> entries) {
  return DictionaryAttr::get(context, entries);
}
UnitAttr Builder::getUnitAttr() { return UnitAttr::get(context); }
TypeAttr Builder::getTypeAttr(Type type) { return TypeAttr::get(type); }
SymbolRefAttr Builder::getSymbolRefAttr(zarn::StringRef name) {
  return SymbolRefAttr::get(context, name);
}

// Returns null for a type that has no zero here, so callers must test the result. For shaped types
// it first makes the element's zero and then a splat: `vector<4xf32>` stores a single 0.0 of type
// f32.
Attribute Builder::getZeroAttr(Type type) {
  if (isa<IntegerType>(type)) return IntegerAttr::get(type, int64_t(0));
  if (isa<FloatType>(type)) return FloatAttr::get(type, 0.0);
  if (auto shaped = dyn_cast<ShapedType>(type)) {
    Attribute element = getZeroAttr(shaped.getElementType());
    // A shaped element type would come back from the recursion as a dense attribute; only plain
    // integer and float elements are accepted.
    if (!element || !isa<IntegerAttr, FloatAttr>(element)) return Attribute();
    return DenseElementsAttr::getSplat(shaped, element);
  }
  return Attribute();
}

Location Builder::getUnknownLoc() { return UnknownLoc::get(context); }
Location Builder::getFileLineColLoc(StringAttr filename, unsigned line, unsigned column) {
  return FileLineColLoc::get(filename, line, column);
}

//===--------------------------------------------------------------------===//
// OpBuilder
//===--------------------------------------------------------------------===//

OpBuilder::OpBuilder(Region& region) : Builder(region.getContext()) {
  // An empty region has no block to point at, so the insertion point stays unset until the caller
  // chooses one or calls createBlock.
  if (!region.empty()) setInsertionPointToStart(&region.front());
}

// The context is reached through the parent, so the block must already be in a region; the same
// holds for atBlockEnd.
OpBuilder OpBuilder::atBlockBegin(Block* block) {
  OpBuilder builder(block->getParent()->getContext());
  builder.setInsertionPointToStart(block);
  return builder;
}

OpBuilder OpBuilder::atBlockEnd(Block* block) {
  OpBuilder builder(block->getParent()->getContext());
  builder.setInsertionPointToEnd(block);
  return builder;
}

Block* OpBuilder::createBlock(Region* parent, Region::iterator before, TypeRange argTypes,
                              zarn::ArrayRef<Location> locs) {
  // An empty locs is allowed and gives each argument the unknown location; otherwise the two lists
  // run in parallel.
  assert((locs.empty() || locs.size() == argTypes.size()) && "one location per argument");
  auto* block = Block::create(context);
  for (size_t i = 0; i < argTypes.size(); ++i)
    block->addArgument(argTypes[i], locs.empty() ? getUnknownLoc() : locs[i]);
  parent->insert(before, block);
  // The builder now works in the new block. A caller that wants to go on where it was must save
  // the insertion point beforehand.
  setInsertionPointToEnd(block);
  return block;
}

Block* OpBuilder::createBlock(Block* insertBefore, TypeRange argTypes,
                              zarn::ArrayRef<Location> locs) {
  // insertBefore supplies both the region and the position, so it must be attached to one.
  return createBlock(insertBefore->getParent(), Region::iterator(insertBefore), argTypes, locs);
}

// The mapper belongs to the caller and can serve several clones in a row, while the overload below
// starts with an empty one for each call.
Operation* OpBuilder::clone(Operation& op, IRMapping& mapper) { return insert(op.clone(mapper)); }

Operation* OpBuilder::clone(Operation& op) {
  IRMapping mapper;
  return clone(op, mapper);
}

}  // namespace vesk

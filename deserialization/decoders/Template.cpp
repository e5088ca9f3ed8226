/*
 * Turns the words of one instruction into an operation by walking a layout made from a table row,
 * so one routine serves every generated decoder. decodeLayout reads the result words, then the
 * items in order, and builds the operation once all words are used up. Item kinds it does not read
 * inline go to decodeItem, which advances the same word index and adds to the same
 * DecodedOperation. Names are made on a row's first use and kept in the State for later
 * instructions.
 */
#include "decoders/Template.h"

#include "DeserializeOps/LeafBuilder.h"
#include "DeserializeOps/MemoryOperands.h"
#include "Deserializer/State.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/OperationSupport.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"

namespace vesk::spirv {

namespace {
using decoders::Item;
using decoders::ItemKind;
using decoders::Layout;

constexpr ResultMessages kResultMessages{
    "expected result type <id> while deserializing ",
    "unknown type result <id> : ", "expected result <id> while deserializing "};

// Literal lists this long are gathered without allocating; longer ones are rare.
constexpr size_t kInlineLiterals = 8;
// Operands and attributes of one instruction gathered without allocating: more are rare.
constexpr size_t kInlineOperands = 8;
constexpr size_t kInlineAttributes = 4;

// One i32 attribute per word, as one array.
ArrayAttr literalArray(OpBuilder &builder, zarn::ArrayRef<uint32_t> words) {
  zarn::SmallVector<Attribute, kInlineLiterals> elements;
  elements.reserve(words.size());
  // The cast keeps the bits, so the word 0xFFFFFFFF becomes -1.
  for (uint32_t word : words)
    elements.push_back(builder.getI32IntegerAttr(static_cast<int32_t>(word)));
  return builder.getArrayAttr(elements);
}
}  // namespace

namespace decoders {
// What the items of one instruction read, and the attribute names of its layout's items.
struct DecodedOperation {
  // Borrowed from the row's LayoutNames entry and parallel to layout.items; an item without a name
  // has a null entry.
  const StringAttr *itemNames;
  zarn::SmallVector<Value, kInlineOperands> operands;
  zarn::SmallVector<NamedAttribute, kInlineAttributes> attributes;
};
}  // namespace decoders
using decoders::DecodedOperation;

// Resolves the id and checks its visibility before appending, so a failed operand never enters the
// list.
[[gnu::always_inline]] inline zarn::LogicalResult Deserializer::State::decodeOperand(
    uint32_t id, DecodedOperation &decoded) {
  Value value = getOperandValue(id);
  if (!value) return emitError(d.unknownLoc, "unknown result <id> : ") << id;
  if (failed(checkVisibleHere(id, value))) return zarn::failure();
  decoded.operands.push_back(value);
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::decodeLayout(const Layout &layout,
                                                      zarn::ArrayRef<uint32_t> words) {
  DecodedResult result;
  if (layout.hasResult && failed(readResult(words, kResultMessages, layout.className, result)))
    return zarn::failure();
  size_t wordIndex = layout.hasResult ? kResultWords : 0;

  // Sized here rather than with the run: the core includes nothing of the layers above it.
  if (layoutNames.empty()) [[unlikely]] {
    // Sized once for all rows, so references into it, and the itemNames pointer taken below, are
    // not moved by a later resize here.
    layoutNames.resize(decoders::kNumRows);
    alignmentAttrName = StringAttr::get(d.context, decoders::kAlignmentAttrName);
  }
  LayoutNames &names = layoutNames[layout.row];
  // A null operation name marks a row not used yet. One entry is pushed per item, null ones
  // included, because decodeItem finds a name by the item's position.
  if (!names.name) [[unlikely]] {
    names.name = d.context->getOperationName(layout.operationName);
    for (const Item &item : layout.items)
      names.itemNames.push_back(item.name.empty() ? StringAttr()
                                                  : StringAttr::get(d.context, item.name));
  }
  DecodedOperation decoded{names.itemNames.data(), {}, {}};
  for (const Item &item : layout.items) {
    // Words may end before the items do: the remaining items are skipped without an error, so a
    // LoadOp with no memory operands simply gets no memory_access attribute.
    if (wordIndex == words.size()) break;
    // The commonest items, read here without a call.
    if (item.kind == ItemKind::Operand) {
      if (failed(decodeOperand(words[wordIndex++], decoded))) return zarn::failure();
      continue;
    }
    if (item.kind == ItemKind::OperandTail) {
      for (; wordIndex < words.size(); ++wordIndex)
        if (failed(decodeOperand(words[wordIndex], decoded))) return zarn::failure();
      continue;
    }
    if (failed(decodeItem(layout, item, words, wordIndex, decoded))) return zarn::failure();
  }
  // Words left after the last item are refused. A LoadOp with result type, result id, pointer, a
  // mask without Aligned and one extra word reports 4 of 5 processed.
  if (wordIndex != words.size())
    return emitError(d.unknownLoc, "found more operands than expected when deserializing ")
           << layout.className << ", only " << wordIndex << " of " << words.size() << " processed";

  // Decorations are looked up by result id, so a row without a result passes a null dictionary.
  DictionaryAttr decorations =
      layout.hasResult ? getDecorationDictionary(result.id) : DictionaryAttr();
  // Creation comes last, so a decoding error above returns before any operation is built.
  createDecodedOp(names.name, result, decoded.operands, decoded.attributes, decorations);
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::decodeItem(const Layout &layout, const Item &item,
                                                    zarn::ArrayRef<uint32_t> words,
                                                    size_t &wordIndex, DecodedOperation &decoded) {
  // The index comes from the item's address, so item must refer to an element of layout.items,
  // never to a copy.
  StringAttr itemName = decoded.itemNames[&item - layout.items.data()];
  auto addAttribute = [&](StringAttr name, Attribute value) {
    decoded.attributes.push_back(NamedAttribute(name, value));
  };
  auto addOperand = [&](uint32_t id) { return decodeOperand(id, decoded); };
  // The literal list takes every remaining word; every other item here takes one.
  if (item.kind == ItemKind::LiteralI32Array) {
    addAttribute(itemName, literalArray(d.opBuilder, words.drop_front(wordIndex)));
    wordIndex = words.size();
    return zarn::success();
  }
  VeskContext *ctx = d.opBuilder.getContext();
  // In range because decodeLayout stops when no words are left. From here on wordIndex already
  // points past this item's first word.
  uint32_t word = words[wordIndex++];

  switch (item.kind) {
    case ItemKind::Operand:
      return addOperand(word);
    case ItemKind::ConstantEnum: {
      IntegerAttr constant = d.getConstantInt(word);
      if (!constant)
        return emitError(d.unknownLoc, "expected an integer constant <id> for ")
               << item.name << " while deserializing " << layout.className << ", got " << word;
      auto value = static_cast<uint32_t>(constant.getValue().getZExtValue());
      addAttribute(itemName, EnumAttrBase::get(ctx, item.enumKind, value));
      return zarn::success();
    }
    case ItemKind::LiteralEnum:
      addAttribute(itemName, EnumAttrBase::get(ctx, item.enumKind, word));
      return zarn::success();
    case ItemKind::MemoryOperands:
      addAttribute(itemName, EnumAttrBase::get(ctx, item.enumKind, word));
      // Only the Aligned bit takes a further word here: mask 2 followed by 16 gives alignment =
      // 16. If the mask is the last word, no alignment attribute is added.
      if (hasAlignment(word) && wordIndex < words.size())
        addAttribute(alignmentAttrName,
                     d.opBuilder.getI32IntegerAttr(static_cast<int32_t>(words[wordIndex++])));
      return zarn::success();
    case ItemKind::LiteralI32:
      addAttribute(itemName, d.opBuilder.getI32IntegerAttr(static_cast<int32_t>(word)));
      return zarn::success();
    case ItemKind::TypeAttribute: {
      // The id must already be in typeMap; a failed lookup gives a null type and is reported.
      Type type = d.typeMap.lookup(word);
      if (!type)
        return emitError(d.unknownLoc, "expected a type <id> for ")
               << item.name << " while deserializing " << layout.className << ", got " << word;
      addAttribute(itemName, TypeAttr::get(type));
      return zarn::success();
    }
    case ItemKind::ConstantAttribute: {
      auto constant = d.getConstant(word);
      if (!constant)
        return emitError(d.unknownLoc, "could not fetch constant attribute for ")
               << item.name << wordIndex << " of " << words.size() << " processed";
      addAttribute(itemName, constant->first);
      return zarn::success();
    }
    // Both kinds are consumed before this switch, the operand tail in decodeLayout and the literal
    // list above. Listing them in place of a default lets the compiler warn when a new ItemKind
    // has no case.
    case ItemKind::OperandTail:
    case ItemKind::LiteralI32Array:
      break;
  }
  return zarn::success();
}

}  // namespace vesk::spirv

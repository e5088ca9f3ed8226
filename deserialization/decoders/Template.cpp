#include "decoders/Template.h"

#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/OperationSupport.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"

namespace vesk::spirv {

namespace {
using decoders::Item;
using decoders::ItemKind;
using decoders::Layout;

// Literal lists this long are gathered without allocating; longer ones are rare.
constexpr size_t kInlineLiterals = 8;

// One i32 attribute per word, as one array.
ArrayAttr literalArray(OpBuilder &builder, zarn::ArrayRef<uint32_t> words) {
  zarn::SmallVector<Attribute, kInlineLiterals> elements;
  elements.reserve(words.size());
  for (uint32_t word : words)
    elements.push_back(builder.getI32IntegerAttr(static_cast<int32_t>(word)));
  return builder.getArrayAttr(elements);
}
}  // namespace

zarn::LogicalResult Deserializer::decodeLayout(const Layout &layout,
                                               zarn::ArrayRef<uint32_t> words) {
  OperationState state(unknownLoc, layout.operationName);
  uint32_t resultId = 0;
  size_t wordIndex = 0;
  if (layout.hasResult) {
    if (words.empty())
      return emitError(unknownLoc, "expected result type <id> while deserializing ")
             << layout.className;
    Type type = typeMap.lookup(words[0]);
    if (!type) return emitError(unknownLoc, "unknown type result <id> : ") << words[0];
    state.types.push_back(type);
    if (words.size() == 1)
      return emitError(unknownLoc, "expected result <id> while deserializing ") << layout.className;
    resultId = words[1];
    wordIndex = 2;
  }

  for (const Item &item : layout.items) {
    if (wordIndex == words.size()) break;
    if (failed(decodeItem(layout, item, words, wordIndex, state))) return zarn::failure();
  }
  if (wordIndex != words.size())
    return emitError(unknownLoc, "found more operands than expected when deserializing ")
           << layout.className << ", only " << wordIndex << " of " << words.size() << " processed";

  if (layout.hasResult) {
    auto recorded = decorations.find(resultId);
    if (recorded != decorations.end()) state.addAttributes(recorded->second.getAttrs());
  }
  state.location = createFileLineColLoc(opBuilder);
  Operation *op = opBuilder.create(state);
  if (layout.hasResult) valueMap.insert_or_assign(resultId, op->getResult(0));
  if (op->getName().hasTrait<OpTrait::IsTerminator>()) clearDebugLine();
  return zarn::success();
}

zarn::LogicalResult Deserializer::decodeItem(const Layout &layout, const Item &item,
                                             zarn::ArrayRef<uint32_t> words, size_t &wordIndex,
                                             OperationState &state) {
  auto addAttribute = [&](zarn::StringRef name, Attribute value) {
    state.attributes.append(opBuilder.getNamedAttr(name, value));
  };
  auto addOperand = [&](uint32_t id) -> zarn::LogicalResult {
    Value value = getValue(id);
    if (!value) return emitError(unknownLoc, "unknown result <id> : ") << id;
    if (failed(checkVisibleHere(id, value))) return zarn::failure();
    state.operands.push_back(value);
    return zarn::success();
  };
  // The two lists take every remaining word; every other item takes one.
  if (item.kind == ItemKind::OperandTail) {
    for (; wordIndex < words.size(); ++wordIndex)
      if (failed(addOperand(words[wordIndex]))) return zarn::failure();
    return zarn::success();
  }
  if (item.kind == ItemKind::LiteralI32Array) {
    addAttribute(item.name, literalArray(opBuilder, words.drop_front(wordIndex)));
    wordIndex = words.size();
    return zarn::success();
  }
  VeskContext *ctx = opBuilder.getContext();
  uint32_t word = words[wordIndex++];

  switch (item.kind) {
    case ItemKind::Operand:
      return addOperand(word);
    case ItemKind::ConstantEnum: {
      IntegerAttr constant = getConstantInt(word);
      if (!constant)
        return emitError(unknownLoc, "expected an integer constant <id> for ")
               << item.name << " while deserializing " << layout.className << ", got " << word;
      auto value = static_cast<uint32_t>(constant.getValue().getZExtValue());
      addAttribute(item.name, EnumAttrBase::get(ctx, item.enumKind, value));
      return zarn::success();
    }
    case ItemKind::LiteralEnum:
      addAttribute(item.name, EnumAttrBase::get(ctx, item.enumKind, word));
      return zarn::success();
    case ItemKind::MemoryOperands:
      addAttribute(item.name, EnumAttrBase::get(ctx, item.enumKind, word));
      if (decoders::hasAlignment(word) && wordIndex < words.size())
        addAttribute(decoders::kAlignmentAttrName,
                     opBuilder.getI32IntegerAttr(static_cast<int32_t>(words[wordIndex++])));
      return zarn::success();
    case ItemKind::LiteralI32:
      addAttribute(item.name, opBuilder.getI32IntegerAttr(static_cast<int32_t>(word)));
      return zarn::success();
    case ItemKind::TypeAttribute: {
      Type type = typeMap.lookup(word);
      if (!type)
        return emitError(unknownLoc, "expected a type <id> for ")
               << item.name << " while deserializing " << layout.className << ", got " << word;
      addAttribute(item.name, TypeAttr::get(type));
      return zarn::success();
    }
    case ItemKind::ConstantAttribute: {
      auto constant = getConstant(word);
      if (!constant)
        return emitError(unknownLoc, "could not fetch constant attribute for ")
               << item.name << wordIndex << " of " << words.size() << " processed";
      addAttribute(item.name, constant->first);
      return zarn::success();
    }
    case ItemKind::OperandTail:
    case ItemKind::LiteralI32Array:
      break;
  }
  return zarn::success();
}

}  // namespace vesk::spirv

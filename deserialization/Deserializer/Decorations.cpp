/*
 * Decodes names and decorations, which are recorded by target <id>, mostly for use when the target
 * itself is made. A constant table gives each supported decoration a kind, and processDecoration
 * picks the handler by that kind. Most handlers store an attribute in `decorations`; array strides
 * and member decorations go to maps of their own. Decorations that refer to another <id> are
 * queued, and resolveDeferredIdDecorations puts them on the finished operations. Cache controls
 * are gathered over a run of instructions, so that their array is not rebuilt for each one.
 */
#include <algorithm>
#include <array>
#include <iterator>

#include "Deserializer/Limits.h"
#include "Deserializer/State.h"
#include "Deserializer/Strings.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/SymbolTable.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "vesk/spirv/Deserializer.h"
#include "zarn/StringExtras.h"

namespace vesk::spirv {

namespace {
// OpDecorate [target, decoration, level, control] of a cache-control decoration.
constexpr size_t kCacheControlWords = 4;

// OpDecorate [target, decoration] of a decoration without operands, and [target, decoration,
// operand] of one with a literal or <id>.
constexpr size_t kUnitDecorationWords = 2;
constexpr size_t kLiteralDecorationWords = 3;

// What a decoration becomes.
enum class DecorationKind : uint8_t {
  Unhandled,          // refused
  Unit,               // a unit attribute; the decoration has no operand
  Literal,            // its literal, as an i32 attribute
  BuiltInName,        // its literal's BuiltIn, as a string attribute of the name
  Enum,               // its literal, as an enum attribute
  ArrayStride,        // its literal, kept for the array type it decorates
  Linkage,            // a name and a linkage type, as one attribute
  DeferredId,         // its <id>, as a symbol reference once the module is read
  CacheControlLoad,   // one element of the target's array of cache controls
  CacheControlStore,  // as CacheControlLoad
};
using enum DecorationKind;

// A further row of kind Unit or Literal is enough to accept another decoration: the row numbers,
// the attribute name and the dispatch in processDecoration all follow from the table.
struct DecorationRow {
  Decoration decoration;
  DecorationKind kind;
  EnumKind enumKind = {};  // of an Enum row
};

// The decorations decoded, one row each; the others are refused.
constexpr DecorationRow kDecorationRows[] = {
    {Decoration::RelaxedPrecision, Unit},
    {Decoration::Block, Unit},
    {Decoration::BufferBlock, Unit},
    {Decoration::NoPerspective, Unit},
    {Decoration::Flat, Unit},
    {Decoration::Patch, Unit},
    {Decoration::Invariant, Unit},
    {Decoration::Restrict, Unit},
    {Decoration::Aliased, Unit},
    {Decoration::Constant, Unit},
    {Decoration::Coherent, Unit},
    {Decoration::NonWritable, Unit},
    {Decoration::NonReadable, Unit},
    {Decoration::NoContraction, Unit},
    {Decoration::NoSignedWrap, Unit},
    {Decoration::NoUnsignedWrap, Unit},
    {Decoration::RestrictPointer, Unit},
    {Decoration::AliasedPointer, Unit},
    {Decoration::SpecId, Literal},
    {Decoration::Location, Literal},
    {Decoration::Index, Literal},
    {Decoration::Binding, Literal},
    {Decoration::DescriptorSet, Literal},
    {Decoration::Offset, Literal},
    {Decoration::XfbBuffer, Literal},
    {Decoration::XfbStride, Literal},
    {Decoration::BuiltIn, BuiltInName},
    {Decoration::FPRoundingMode, Enum, EnumKind::FPRoundingMode},
    {Decoration::FPFastMathMode, Enum, EnumKind::FPFastMathMode},
    {Decoration::ArrayStride, ArrayStride},
    {Decoration::LinkageAttributes, Linkage},
    {Decoration::AlignmentId, DeferredId},
    {Decoration::MaxByteOffsetId, DeferredId},
    {Decoration::CounterBuffer, DeferredId},
    {Decoration::CacheControlLoadINTEL, CacheControlLoad},
    {Decoration::CacheControlStoreINTEL, CacheControlStore},
};

// The greatest value in the table, which sizes the array of row numbers; the rows themselves may
// stand in any order.
constexpr uint32_t kLastDecoration = [] {
  uint32_t last = 0;
  for (const DecorationRow &row : kDecorationRows)
    last = std::max(last, static_cast<uint32_t>(row.decoration));
  return last;
}();

// The row number of each decoration by value, 0 for none: finding a row is one load.
static_assert(std::size(kDecorationRows) < 256);
// Numbers are one more than the index of the row, since 0 has to mean "none": RelaxedPrecision at
// index 0 gets 1, and SpecId at index 18 gets 19. The assertion above keeps the greatest number
// within a byte.
constexpr auto kRowNumbers = [] {
  std::array<uint8_t, kLastDecoration + 1> numbers{};
  for (size_t i = 0; i < std::size(kDecorationRows); ++i)
    numbers[static_cast<uint32_t>(kDecorationRows[i].decoration)] = static_cast<uint8_t>(i + 1);
  return numbers;
}();

// The row number of a decoration, 0 when it has none.
uint8_t rowNumberOf(Decoration decoration) {
  // The value comes straight from a word of the module, so it can lie far past the end of the
  // array.
  auto value = static_cast<uint32_t>(decoration);
  return value < kRowNumbers.size() ? kRowNumbers[value] : 0;
}

// Without a row, the result is a shared row of kind Unhandled. Its `decoration` field is a mere
// filler, so callers have to keep the decoration that they asked about.
const DecorationRow &rowOf(Decoration decoration) {
  static constexpr DecorationRow kUnhandled{Decoration{}, Unhandled};
  uint8_t number = rowNumberOf(decoration);
  return number == 0 ? kUnhandled : kDecorationRows[number - 1];
}

// Reports the error and yields the failure in one step, so that a handler can return the call
// directly.
zarn::LogicalResult needsLiteral(Location loc, zarn::StringRef name) {
  return emitError(loc, "OpDecorate with ") << name << " needs a single integer literal";
}

// Instructions that read no recorded decoration: cache controls may be folded across them.
bool readsNoDecoration(Opcode opcode) {
  // An opcode that is not listed ends the look-ahead of deserializeCacheControlDecoration. Listing
  // one that does read decorations would let it see cache controls that come after it in the
  // stream.
  switch (opcode) {
    case Opcode::OpDecorate:
    case Opcode::OpDecorateId:
    case Opcode::OpMemberDecorate:
    case Opcode::OpName:
    case Opcode::OpMemberName:
    case Opcode::OpString:
    case Opcode::OpLine:
    case Opcode::OpNoLine:
    case Opcode::OpSource:
    case Opcode::OpSourceContinued:
    case Opcode::OpSourceExtension:
    case Opcode::OpModuleProcessed:
      return true;
    default:
      return false;
  }
}

}  // namespace

StringAttr Deserializer::State::getDecorationAttrName(Decoration decoration) {
  if (uint8_t number = rowNumberOf(decoration)) return getDecorationNames(number).attrName;
  // Only a refused decoration has no row: its name is made just once.
  return d.opBuilder.getStringAttr(
      zarn::convertToSnakeFromCamelCase(stringifyDecoration(decoration)));
}

// Fills the names of a row at its first use and returns them from the table afterwards.
// `rowNumber` must come from rowNumberOf and not be 0, because the row is read at `rowNumber - 1`;
// slot 0 stays unused.
Deserializer::State::DecorationNames Deserializer::State::makeDecorationNames(uint8_t rowNumber) {
  // The table grows just as far as needed: row number 19 makes it 20 entries long. The reference
  // below is taken after this, since growing may move the entries.
  if (rowNumber >= decorationRowNames.size()) decorationRowNames.resize(rowNumber + 1);
  DecorationNames &names = decorationRowNames[rowNumber];
  if (!names.attrName) {
    Decoration decoration = kDecorationRows[rowNumber - 1].decoration;
    names.name = stringifyDecoration(decoration);
    // Attributes are named in snake case, so NoSignedWrap becomes no_signed_wrap.
    names.attrName = d.opBuilder.getStringAttr(zarn::convertToSnakeFromCamelCase(names.name));
  }
  return names;
}

zarn::LogicalResult Deserializer::processName(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < 2) return emitError(unknownLoc, "OpName needs at least 2 operands");
  std::optional<LiteralString> name = readLiteralString(operands, 1);
  if (!name) return emitError(unknownLoc, "unterminated string in OpName instruction");
  // The name starts at word 1 and must end with the instruction. A later OpName for the same <id>
  // replaces the earlier one.
  if (1 + name->wordCount != operands.size())
    return emitError(unknownLoc, "unexpected trailing words in OpName instruction");
  nameMap.insert_or_assign(operands[0], name->text);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processMemberName(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < 3)
    return emitError(unknownLoc, "OpMemberName must have at least 3 operands");
  std::optional<LiteralString> name = readLiteralString(operands, 2);
  if (!name) return emitError(unknownLoc, "unterminated string in OpMemberName instruction");
  if (2 + name->wordCount != operands.size())
    return emitError(unknownLoc, "unexpected trailing words in OpMemberName instruction");
  // Names are kept per type <id> and then per member index. The string starts one word later than
  // in OpName, because the index comes before it.
  memberNameMap[operands[0]].insert_or_assign(operands[1], name->text);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processDecoration(zarn::ArrayRef<uint32_t> words) {
  if (words.size() < 2)
    return emitError(unknownLoc, "OpDecorate must have at least result <id> and Decoration");
  auto decoration = static_cast<Decoration>(words[1]);
  const DecorationRow &row = rowOf(decoration);
  State::DecorationNames names;
  if (uint8_t number = rowNumberOf(decoration)) {
    names = state->getDecorationNames(number);
  } else {
    // A decoration without a row fails in either case: a code that has no name is reported here by
    // its number, a known one after the switch by its name.
    names.name = stringifyDecoration(decoration);
    if (names.name.empty()) return emitError(unknownLoc, "invalid Decoration code : ") << words[1];
    names.attrName = state->getDecorationAttrName(decoration);
  }
  auto [name, attrName] = names;
  // Marking comes before the dispatch, so whatever a handler records below belongs to an <id> that
  // is already marked as decorated.
  state->markId(words[0], State::kDecoratedId);

  switch (row.kind) {
    case Unit:
      return state->processUnitDecoration(words, attrName, name);
    case Literal:
      return state->processLiteralDecoration(words, attrName, name);
    case BuiltInName:
      return state->processBuiltInDecoration(words, attrName, name);
    case Enum:
      return state->processEnumDecoration(words, attrName, name, row.enumKind);
    case ArrayStride:
      return state->processArrayStrideDecoration(words, name);
    case Linkage:
      return state->processLinkageAttributes(words, attrName, name);
    case DeferredId:
      return state->processIdDecoration(words, decoration, name);
    case CacheControlLoad:
      return state->deserializeCacheControlDecoration<CacheControlLoadINTELAttr, LoadCacheControl>(
          unknownLoc, opBuilder, decorations, words, attrName, name, "load");
    case CacheControlStore:
      return state
          ->deserializeCacheControlDecoration<CacheControlStoreINTELAttr, StoreCacheControl>(
              unknownLoc, opBuilder, decorations, words, attrName, name, "store");
    case Unhandled:
      break;
  }
  return emitError(unknownLoc, "unhandled Decoration : '") << name;
}

zarn::LogicalResult Deserializer::State::processUnitDecoration(zarn::ArrayRef<uint32_t> words,
                                                               StringAttr attrName,
                                                               zarn::StringRef name) {
  if (words.size() != kUnitDecorationWords)
    return emitError(d.unknownLoc, "OpDecorate with ") << name << " needs a single target <id>";
  // One unit attribute is made at first need and shared by all decorations of this kind.
  if (!unitAttr) unitAttr = d.opBuilder.getUnitAttr();
  d.decorations[words[0]].set(attrName, unitAttr);
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processLiteralDecoration(zarn::ArrayRef<uint32_t> words,
                                                                  StringAttr attrName,
                                                                  zarn::StringRef name) {
  if (words.size() != kLiteralDecorationWords) return needsLiteral(d.unknownLoc, name);
  // The attribute is signed but keeps the bits of the word: a literal of 0xFFFFFFFF is stored as
  // -1, so a reader that wants the unsigned value has to cast it back.
  d.decorations[words[0]].set(attrName,
                              d.opBuilder.getI32IntegerAttr(static_cast<int32_t>(words[2])));
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processBuiltInDecoration(zarn::ArrayRef<uint32_t> words,
                                                                  StringAttr attrName,
                                                                  zarn::StringRef name) {
  if (words.size() != kLiteralDecorationWords) return needsLiteral(d.unknownLoc, name);
  d.decorations[words[0]].set(
      attrName, d.opBuilder.getStringAttr(stringifyBuiltIn(static_cast<BuiltIn>(words[2]))));
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processEnumDecoration(zarn::ArrayRef<uint32_t> words,
                                                               StringAttr attrName,
                                                               zarn::StringRef name,
                                                               EnumKind enumKind) {
  if (words.size() != kLiteralDecorationWords) return needsLiteral(d.unknownLoc, name);
  // The row's `enumKind` selects the enum that the raw word belongs to, which lets one handler
  // serve both the rounding mode and the fast-math mode.
  d.decorations[words[0]].set(attrName, EnumAttrBase::get(d.context, enumKind, words[2]));
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processArrayStrideDecoration(
    zarn::ArrayRef<uint32_t> words, zarn::StringRef name) {
  if (words.size() != kLiteralDecorationWords) return needsLiteral(d.unknownLoc, name);
  // The stride is part of the array type and not an attribute of an operation, so it is kept apart
  // from `decorations`. A repeated stride for one <id> replaces the former.
  d.typeDecorations.insert_or_assign(words[0], words[2]);
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processIdDecoration(zarn::ArrayRef<uint32_t> words,
                                                             Decoration decoration,
                                                             zarn::StringRef name) {
  if (words.size() != kLiteralDecorationWords)
    return emitError(d.unknownLoc, "OpDecorateId with ") << name << " needs a single <id> operand";
  // In SPIR-V, decorations come before the definitions of the things they name, so neither <id>
  // can be resolved yet. The location is stored too, for errors found once the module is read.
  d.deferredIdDecorations.push_back({words[0], decoration, words[2], d.unknownLoc});
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processLinkageAttributes(zarn::ArrayRef<uint32_t> words,
                                                                  StringAttr attrName,
                                                                  zarn::StringRef name) {
  auto needsLiterals = [&] {
    return emitError(d.unknownLoc, "OpDecorate with ")
           << name << " needs at least 1 string and 1 integer literal";
  };
  // Four words are the least possible: target, decoration, a string of one word and the linkage
  // type.
  if (words.size() < 4) return needsLiterals();
  std::optional<LiteralString> linkageName = readLiteralString(words, 2);
  if (!linkageName) return emitError(d.unknownLoc, "unterminated string in OpDecorate instruction");
  // The string's length decides where the type stands. The name "main" takes two words, four
  // characters and then the terminator, so its linkage type is `words[4]`.
  size_t typeWord = 2 + linkageName->wordCount;
  // The string may be well formed and still reach the end of the instruction, leaving no word for
  // the linkage type.
  if (typeWord >= words.size()) return needsLiterals();
  auto linkageType = LinkageTypeAttr::get(d.context, static_cast<LinkageType>(words[typeWord]));
  d.decorations[words[0]].set(
      attrName, LinkageAttributesAttr::get(d.context, d.opBuilder.getStringAttr(linkageName->text),
                                           linkageType));
  return zarn::success();
}

// Take a run that decorates <id> 5, then 7, then 5 again. The first call reads all three, sets
// both elements on 5 and leaves one for 7; each entry then has `remaining` 1. The second call
// finds the entry of 7, sets its element and erases the entry. The third finds no elements left
// for 5, erases that entry and returns. With every entry gone, the next run starts a new
// look-ahead.
template <typename ElementAttr, typename Control>
zarn::LogicalResult Deserializer::State::deserializeCacheControlDecoration(
    Location loc, OpBuilder &builder, DecorationTable &decorations, zarn::ArrayRef<uint32_t> words,
    StringAttr attrName, zarn::StringRef decorationName, zarn::StringRef kind) {
  if (words.size() != kCacheControlWords)
    return emitError(loc, "OpDecorate with ")
           << decorationName << " needs a cache control integer literal and a " << kind
           << " cache control literal";
  VeskContext *ctx = builder.getContext();
  auto element = [ctx](uint32_t level, uint32_t control) -> Attribute {
    return ElementAttr::get(ctx, level, static_cast<Control>(control));
  };
  uint32_t target = words[0];
  uint32_t number = words[1];

  // An immutable array grown by one element per decoration would be copied each time: the first
  // decoration of a run reads the run's others now, for every target, and each target's array
  // is then built once, at its first decoration, where it would have been made.
  auto folded = foldedCacheControls.find({target, number});
  if (folded == foldedCacheControls.end()) {
    foldedCacheControls[{target, number}].elements.push_back(element(words[2], words[3]));
    // Only an instruction just cut from the stream has the rest of its run at the cursor.
    if (stream.cutLast(words))
      stream.forEachAhead([&](Opcode opcode, zarn::ArrayRef<uint32_t> operands) {
        // Returning false stops the look-ahead, which bounds the run.
        if (!readsNoDecoration(opcode)) return false;
        bool decorate = opcode == Opcode::OpDecorate || opcode == Opcode::OpDecorateId;
        // Any target is taken, but only this decoration: loads and stores are gathered separately.
        // One with a wrong word count is passed over here and refused when its own turn comes.
        if (decorate && operands.size() == kCacheControlWords && operands[1] == number) {
          FoldedCacheControls &ahead = foldedCacheControls[{operands[0], number}];
          ahead.elements.push_back(element(operands[2], operands[3]));
          ++ahead.remaining;
        }
        return true;
      });
    // Looked up only now, because the entries added by the look-ahead could invalidate an earlier
    // iterator.
    folded = foldedCacheControls.find({target, number});
  } else {
    // `remaining` counts the decorations that were read ahead and have not had their own turn;
    // this is one of them.
    --folded->second.remaining;
  }

  // The elements are moved out before the entry can be erased. The clear leaves the entry
  // certainly empty, which tells later decorations of this target that their elements are already
  // set.
  zarn::SmallVector<Attribute, 0> elements = std::move(folded->second.elements);
  folded->second.elements.clear();
  if (folded->second.remaining == 0) foldedCacheControls.erase(folded);
  if (elements.empty()) return zarn::success();

  DecorationList &recorded = decorations[target];
  zarn::SmallVector<Attribute, 0> all;
  if (auto earlier = zarn::dyn_cast_or_null<ArrayAttr>(recorded.get(attrName))) {
    // An array left by an earlier run has to be copied to be extended. With 1000 runs of one
    // element each for one target, that adds up to 0 + 1 + ... + 999 = 499500 copies, so the
    // running total is held to a limit that grows with the size of the module.
    cacheControlCopies += earlier.size();
    if (cacheControlCopies > limits::kCacheControlCopiesPerWord * d.binary.size())
      return emitError(loc, "too many ") << decorationName << " decorations of <id> " << target
                                         << " between other instructions";
    all.append(earlier.begin(), earlier.end());
  }
  // Earlier elements stay in front, so the array keeps the order of the instructions.
  all.append(elements.begin(), elements.end());
  recorded.set(attrName, ArrayAttr::get(ctx, all));
  return zarn::success();
}

zarn::LogicalResult Deserializer::processMemberDecoration(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < 3)
    return emitError(unknownLoc, "OpMemberDecorate must have at least 3 operands");
  auto decoration = static_cast<Decoration>(operands[2]);
  // Offset needs exactly one operand after type, member index and decoration; the operands of
  // other member decorations are recorded without a check of their count.
  if (decoration == Decoration::Offset && operands.size() != 4)
    return emitError(unknownLoc,
                     " missing offset specification in OpMemberDecorate with Offset decoration");
  // The operands stay undecoded words: [12, 1, Offset, 16] records the single word 16 for member 1
  // of <id> 12. Repeating a decoration on the same member replaces its operands.
  memberDecorationMap[operands[0]][operands[1]].insert_or_assign(decoration,
                                                                 operands.drop_front(3));
  return zarn::success();
}

// Has to run after the global variables, specialization constants, functions and values are in
// their maps, since both <id>s are resolved by lookup there. It stops at the first one that cannot
// be resolved.
zarn::LogicalResult Deserializer::resolveDeferredIdDecorations() {
  for (const DeferredIdDecoration &deferred : deferredIdDecorations) {
    zarn::StringRef name = stringifyDecoration(deferred.decoration);
    StringAttr symbol = state->getIdDecorationSymbol(deferred.referencedId);
    if (!symbol)
      return emitError(deferred.loc, "OpDecorateId with ")
             << name << " references <id> " << deferred.referencedId
             << " which is not a global variable or specialization constant";
    Operation *target = state->getIdDecorationTarget(deferred.targetId);
    if (!target)
      return emitError(deferred.loc, "OpDecorateId with ")
             << name << " references unknown target <id> " << deferred.targetId;
    // The target operation exists by now, so the reference is set on it directly and does not pass
    // through `decorations`.
    target->setAttr(state->getDecorationAttrName(deferred.decoration), SymbolRefAttr::get(symbol));
  }
  return zarn::success();
}

// Returns null for anything but a global variable or specialization constant. A function can be
// the target of such a decoration but not what it refers to.
StringAttr Deserializer::State::getIdDecorationSymbol(uint32_t id) {
  if (GlobalVariableOp variable = d.globalVariableMap.lookup(id))
    return SymbolTable::getSymbolName(variable.getOperation());
  if (SpecConstantOp constant = d.specConstMap.lookup(id))
    return SymbolTable::getSymbolName(constant.getOperation());
  return {};
}

Operation *Deserializer::State::getIdDecorationTarget(uint32_t id) {
  if (GlobalVariableOp variable = d.globalVariableMap.lookup(id)) return variable.getOperation();
  if (SpecConstantOp constant = d.specConstMap.lookup(id)) return constant.getOperation();
  if (FuncOp function = d.funcMap.lookup(id)) return function.getOperation();
  // Other values stand for the operation that defines them, so the attribute lands on that
  // operation. A null result makes the caller report an unknown target.
  if (Value value = d.valueMap.lookup(id)) return value.getDefiningOp();
  return nullptr;
}

}  // namespace vesk::spirv

/*
 * Turns OpTypeStruct into a StructType and files it in typeMap under its result id. Member types
 * come from ids already decoded, while offsets and decorations come from the records that decorate
 * instructions left for that id. An unnamed struct is built at once from its body; a named one
 * takes its name, or a suffixed variant when another body or a waiting struct holds it. A struct
 * with members whose pointer type is only forward-declared is claimed without a body and queued;
 * completeDeferredStructs fills those members in as pointers are defined, and
 * diagnoseIncompleteStructTypes reports any left over.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Deserializer/State.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVTypes.h"
#include "vesk/spirv/Deserializer.h"
#include "zarn/StringExtras.h"
#include "zarn/Twine.h"

namespace vesk::spirv {

namespace {
using DecorationByName = std::vector<std::pair<std::string, Decoration>>;

// Every decoration under the attribute name that OpDecorate records it by, sorted by that name.
// Turning the name back into camel case would lose runs of capitals (fp_fast_math_mode).
DecorationByName makeDecorationTable() {
  const EnumInfo &info = getEnumInfo(EnumKind::Decoration);
  DecorationByName table;
  table.reserve(info.numValues);
  for (uint32_t i = 0; i < info.numValues; ++i) {
    const EnumEntry &entry = info.valueEntries[i];
    table.emplace_back(zarn::convertToSnakeFromCamelCase(info.getName(entry)),
                       static_cast<Decoration>(entry.value));
  }
  // By name, and the lowest number first where two names meet.
  std::sort(table.begin(), table.end());
  return table;
}

std::optional<Decoration> decorationOfAttributeName(zarn::StringRef name) {
  // Built at the first lookup and shared by later ones.
  static const DecorationByName table = makeDecorationTable();
  std::string_view key(name);
  // The binary search relies on the table being sorted by name. It lands on the first entry not
  // below the key, so where two decorations share a name the lowest number is the answer.
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const auto &entry, std::string_view k) { return entry.first < k; });
  if (it == table.end() || it->first != key) return std::nullopt;
  return it->second;
}
}  // namespace

// The first operand is the result id and the rest are member type ids in order. Decorations are
// read before the body is built because they are part of it, on the literal, named and deferred
// paths alike.
zarn::LogicalResult Deserializer::processStructType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.empty()) return emitError(unknownLoc, "OpTypeStruct must have at least result <id>");
  uint32_t id = operands[0];
  zarn::StringRef name = nameMap.lookup(id);
  if (operands.size() == 1) return state->processEmptyStructType(id, name);

  zarn::SmallVector<Type, 4> memberTypes;
  zarn::SmallVector<std::pair<uint32_t, uint32_t>, 0> unresolved;
  memberTypes.reserve(operands.size() - 1);
  for (uint32_t index = 0; index + 1 < operands.size(); ++index) {
    uint32_t memberId = operands[index + 1];
    Type memberType = getType(memberId);
    // A member without a type is accepted only if its id was forward-declared as a pointer.
    if (!memberType && !typeForwardPointerIds.contains(memberId))
      return emitError(unknownLoc, "OpTypeStruct references undefined <id> ") << memberId;
    if (!memberType) unresolved.emplace_back(memberId, index);
    // The null type is pushed too, so that positions stay equal to member indices. Operands {7, 3,
    // 9} with 9 only forward-declared give two slots, the second null, and unresolved holds (9,
    // 1).
    memberTypes.push_back(memberType);
  }

  zarn::SmallVector<uint32_t, 0> offsets;
  zarn::SmallVector<StructType::MemberDecorationInfo, 0> memberDecorations;
  zarn::SmallVector<StructType::StructDecorationInfo, 0> structDecorations;
  if (zarn::failed(
          state->readMemberDecorations(id, memberTypes.size(), offsets, memberDecorations)) ||
      zarn::failed(state->readStructDecorations(id, structDecorations)))
    return zarn::failure();

  if (name.empty()) {
    // A literal struct is uniqued by its body, so it cannot wait for one.
    if (!unresolved.empty())
      return emitError(unknownLoc, "OpTypeStruct <id> ")
             << id << " has no name, so its member <id> " << unresolved.front().first
             << " cannot be a pointer that is declared but not defined yet";
    StructType type =
        StructType::getChecked(context, memberTypes, offsets, memberDecorations, structDecorations);
    if (!type) return emitError(unknownLoc, "OpTypeStruct <id> ") << id << " has an invalid body";
    typeMap[id] = type;
    return zarn::success();
  }

  if (unresolved.empty()) {
    StructType type =
        state->getNamedStruct(name, {memberTypes, offsets, memberDecorations, structDecorations});
    if (!type) return emitError(unknownLoc, "OpTypeStruct <id> ") << id << " has an invalid body";
    typeMap[id] = type;
    return zarn::success();
  }

  // Stored before its body, so that the pointers that complete it can point to it.
  StructType type = state->claimStructAwaitingBody(name);
  typeMap[id] = type;
  // Taken before the push below, so it is the index the new entry will have in
  // deferredStructTypeInfos and in deferredStructPendingMembers, which grow and shrink together.
  auto entryIndex = static_cast<uint32_t>(deferredStructTypeInfos.size());
  // One record per member, not per pointer: a struct that uses pointer 9 for members 0 and 2 files
  // two records under 9 and starts with a pending count of 2.
  for (auto [pointerId, memberIndex] : unresolved)
    state->structMembersAwaitingPointer[pointerId].emplace_back(entryIndex, memberIndex);
  // The count has to be read here, before unresolved is moved into the entry.
  state->deferredStructPendingMembers.push_back(static_cast<uint32_t>(unresolved.size()));
  deferredStructTypeInfos.push_back(DeferredStructTypeInfo{
      type, std::move(unresolved), std::move(memberTypes), std::move(offsets),
      std::move(memberDecorations), std::move(structDecorations)});
  return zarn::success();
}

// A named empty struct goes through getNamedStruct like any other, so it too gets a variant name
// if a struct with members already holds its name.
zarn::LogicalResult Deserializer::State::processEmptyStructType(uint32_t id, zarn::StringRef name) {
  StructType type = name.empty() ? StructType::getEmpty(d.context) : getNamedStruct(name, {});
  if (!type) return emitError(d.unknownLoc, "OpTypeStruct <id> ") << id << " has an invalid body";
  d.typeMap[id] = type;
  return zarn::success();
}

namespace {
// The literal struct of a body: uniqued by the body, so it stands for the body in a map.
Type literalStructOf(VeskContext *context, const StructBody &body) {
  // Gives an empty body the same key whether it comes from an empty struct being decoded or from
  // bodyOf.
  if (body.memberTypes.empty()) return StructType::getEmpty(context);
  return StructType::getChecked(context, body.memberTypes, body.offsets, body.memberDecorations,
                                body.structDecorations);
}

StructBody bodyOf(StructType type) {
  return {type.getElementTypes(), type.getOffsetInfo(), type.getMemberDecorations(),
          type.getStructDecorations()};
}

zarn::LogicalResult trySetBody(StructType type, const StructBody &body) {
  return type.trySetBody(body.memberTypes, body.offsets, body.memberDecorations,
                         body.structDecorations);
}
}  // namespace

// Finds the struct for a name and a complete body: the plain name if it can take the body, else a
// variant already made for an equal body, else a new variant. Returns null when the body is
// invalid, which callers report.
StructType Deserializer::State::getNamedStruct(zarn::StringRef name, const StructBody &body) {
  StructType type = StructType::getIdentified(d.context, name);
  // The waiting check comes first because trySetBody would otherwise hand this body to a struct
  // that was claimed for another one.
  if (!structsAwaitingBody.contains(type) && zarn::succeeded(trySetBody(type, body))) return type;

  // Another body has the name: this one is a type of its own under a variant of it.
  Type key = literalStructOf(d.context, body);
  // A rejected body must stop here: the search in nextStructVariant ends only when some candidate
  // takes the body.
  if (!key) return {};
  StructNameVariants &variants = structNameVariants[name];
  // Enters the holder of the plain name beside its variants. A holder still waiting has no body to
  // serve as a key, so it is left out.
  if (variants.byBody.empty() && type.hasBody())
    variants.byBody.try_emplace(literalStructOf(d.context, bodyOf(type)), type);
  // If S has body A, the first S with body B makes a variant, and a second S with body B gets that
  // same variant here.
  if (StructType known = variants.byBody.lookup(key)) return known;
  // The test also does the work: the candidate that passes already has the body when it is
  // returned.
  StructType variant = nextStructVariant(name, variants, [&](StructType candidate) {
    return zarn::succeeded(trySetBody(candidate, body));
  });
  variants.byBody.try_emplace(key, variant);
  return variant;
}

// Reserves an identified struct whose body is not known yet. Since there is no body to compare,
// two waiting structs of one name get separate types.
StructType Deserializer::State::claimStructAwaitingBody(zarn::StringRef name) {
  auto isFree = [](StructType candidate) { return !candidate.hasBody(); };
  StructType type = StructType::getIdentified(d.context, name);
  // A waiting struct has no body either, so isFree alone would hand out the same type twice.
  if (!isFree(type) || structsAwaitingBody.contains(type))
    type = nextStructVariant(name, structNameVariants[name], isFree);
  structsAwaitingBody.insert(type);
  return type;
}

zarn::LogicalResult Deserializer::State::setAwaitedStructBody(StructType type,
                                                              const StructBody &body) {
  // Once out of the set, the struct can be matched by getNamedStruct again. There is no fallback
  // to a variant here, since pointers may already refer to this very type.
  structsAwaitingBody.erase(type);
  if (zarn::succeeded(trySetBody(type, body))) return zarn::success();
  return emitError(d.unknownLoc, "OpTypeStruct \"")
         << type.getIdentifier() << "\" has an invalid body";
}

// Tries name_N for rising N until a candidate passes the takes callback. The suffix counter lives
// in the variants of that name, so a later search resumes where this one stopped.
template <typename Takes>
StructType Deserializer::State::nextStructVariant(zarn::StringRef name,
                                                  StructNameVariants &variants, Takes takes) {
  // Names are collected once, at the first clash. SPIR-V places OpName before the type
  // declarations, so they are known by then.
  if (!spelledNamesGathered) {
    d.nameMap.forEachValue([&](zarn::StringRef spelled) { spelledNames.insert(spelled); });
    spelledNamesGathered = true;
  }
  zarn::SmallVector<char, 64> buffer;
  // Ends: only the finitely many OpNames, waiting structs and structs of the context refuse.
  for (;; ++variants.nextSuffix) {
    buffer.clear();
    (zarn::Twine(name) + "_" + zarn::Twine(variants.nextSuffix)).toVector(buffer);
    zarn::StringRef candidateName(buffer.data(), buffer.size());
    // A name the module spells itself is left for the struct that carries it.
    if (spelledNames.contains(candidateName)) continue;
    StructType candidate = StructType::getIdentified(d.context, candidateName);
    // The callback runs last because it may set a body, which must not happen to a waiting struct.
    if (structsAwaitingBody.contains(candidate) || !takes(candidate)) continue;
    // Returning skips the loop's own increment. With the counter at 4, S_4 spelled by an OpName
    // and S_5 accepted, the next search starts at 6.
    ++variants.nextSuffix;
    return candidate;
  }
}

// Splits member decorations into offsets, kept one per member, and the rest, kept as a sorted
// list. Both stay empty if the struct has none.
zarn::LogicalResult Deserializer::State::readMemberDecorations(
    uint32_t id, size_t numMembers, zarn::SmallVectorImpl<uint32_t> &offsets,
    zarn::SmallVectorImpl<StructType::MemberDecorationInfo> &memberDecorations) {
  auto structEntry = d.memberDecorationMap.find(id);
  if (structEntry == d.memberDecorationMap.end()) return zarn::success();

  // Members in order, and each member's decorations by number, so that equal structs come out
  // equal whatever order their decorations were given in.
  zarn::SmallVector<std::tuple<uint32_t, Decoration, zarn::ArrayRef<uint32_t>>, 8> entries;
  for (auto &[memberIndex, perMember] : structEntry->second) {
    // Decorations on a member index the struct does not have are dropped; this also keeps the
    // write to offsets in range.
    if (memberIndex >= numMembers) continue;
    for (auto &[decoration, literals] : perMember)
      entries.emplace_back(memberIndex, decoration, literals);
  }
  std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
    return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
  });

  IntegerType i32 = IntegerType::get(d.context, 32);
  for (auto &[memberIndex, decoration, literals] : entries) {
    if (decoration == Decoration::Offset) {
      if (literals.empty())
        return emitError(d.unknownLoc, "OpMemberDecorate with Offset on member ")
               << memberIndex << " of OpTypeStruct <id> " << id << " has no offset literal";
      // The first Offset sizes the list for all members. With three members and Offset 16 on
      // member 2 alone, the result is 0, 0, 16.
      if (offsets.empty()) offsets.assign(numMembers, 0);
      offsets[memberIndex] = literals.front();
      continue;
    }
    // A decoration without literals becomes a unit attribute; otherwise its first literal is kept
    // as an i32.
    Attribute value =
        literals.empty() ? Attribute(UnitAttr::get(d.context))
                         : Attribute(IntegerAttr::get(i32, static_cast<int64_t>(literals.front())));
    memberDecorations.push_back({memberIndex, decoration, value});
  }
  return zarn::success();
}

// Maps the attributes recorded for the struct's id back to decorations by name, keeping their
// values. A name that matches no decoration fails the struct instead of being skipped.
zarn::LogicalResult Deserializer::State::readStructDecorations(
    uint32_t id, zarn::SmallVectorImpl<StructType::StructDecorationInfo> &structDecorations) {
  auto entry = d.decorations.find(id);
  if (entry == d.decorations.end()) return zarn::success();
  for (const NamedAttribute &attr : entry->second.getAttrs()) {
    std::optional<Decoration> decoration = decorationOfAttributeName(attr.getNameStr());
    if (!decoration)
      return emitError(d.unknownLoc, "OpTypeStruct <id> ")
             << id << " carries the attribute '" << attr.getNameStr()
             << "', which names no decoration";
    structDecorations.push_back({*decoration, attr.getValue()});
  }
  return zarn::success();
}

// Fills the slots that waited for this pointer and gives each struct its body when its last slot
// is filled. An id nobody waits for is a success.
zarn::LogicalResult Deserializer::State::completeDeferredStructs(uint32_t pointerId, Type pointer) {
  auto waiting = structMembersAwaitingPointer.find(pointerId);
  if (waiting == structMembersAwaitingPointer.end()) return zarn::success();
  // Moved out first, as the erase below destroys the stored list.
  zarn::SmallVector<std::pair<uint32_t, uint32_t>, 2> members = std::move(waiting->second);
  structMembersAwaitingPointer.erase(pointerId);

  // Members were recorded struct by struct, so structs complete in the order they came.
  for (auto [entryIndex, memberIndex] : members) {
    DeferredStructTypeInfo &info = d.deferredStructTypeInfos[entryIndex];
    info.memberTypes[memberIndex] = pointer;
    // Counts members, so a struct holding this pointer twice goes from 2 to 0 within this one
    // call.
    if (--deferredStructPendingMembers[entryIndex] != 0) continue;
    info.unresolvedMemberTypes.clear();
    if (zarn::failed(setAwaitedStructBody(
            info.deferredStructType,
            {info.memberTypes, info.offsetInfo, info.memberDecorations, info.structDecorations})))
      return zarn::failure();
  }
  // Completed entries keep their place while later ones wait, so the recorded indices hold.
  while (!deferredStructPendingMembers.empty() && deferredStructPendingMembers.back() == 0) {
    // Both lists are popped together to keep their indices matched. Counts of 0, 1, 0 shrink to 0,
    // 1, and the first entry goes only once the second reaches zero.
    deferredStructPendingMembers.pop_back();
    d.deferredStructTypeInfos.pop_back();
  }
  return zarn::success();
}

// Reports the first member whose forward-declared pointer was never defined, and succeeds when no
// struct is waiting.
zarn::LogicalResult Deserializer::State::diagnoseIncompleteStructTypes() {
  for (size_t i = 0; i < d.deferredStructTypeInfos.size(); ++i) {
    // A completed entry can still sit in front of a waiting one.
    if (deferredStructPendingMembers[i] == 0) continue;
    const DeferredStructTypeInfo &info = d.deferredStructTypeInfos[i];
    for (auto [pointerId, memberIndex] : info.unresolvedMemberTypes) {
      // The unresolved list is cleared only when the whole struct completes, so a filled slot is
      // what marks a member as already resolved.
      if (info.memberTypes[memberIndex]) continue;
      return emitError(d.unknownLoc, "OpTypeStruct \"")
             << info.deferredStructType.getIdentifier() << "\" has member " << memberIndex
             << " of forward-declared pointer type <id> " << pointerId
             << ", which no OpTypePointer defines";
    }
  }
  return zarn::success();
}

}  // namespace vesk::spirv

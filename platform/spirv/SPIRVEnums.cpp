/*
 * Converts enumeration values to names and back, using the tables in SPIRVEnumTables.inc. An
 * EnumInfo has one run of entries ordered by value and one ordered by name, which findValue and
 * findName search. The printing functions go through writeValue, which passes text piece by piece
 * to a sink, so a string, a stream and the attribute printer follow one set of rules. Parsing
 * accepts a known number, a name or, for bit enums, names joined by '|'.
 */
#include "vesk/SPIRVDialect/SPIRVEnums.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "SPIRVInternal.h"

namespace vesk::spirv {
namespace {

#include "SPIRVEnumTables.inc"

static_assert(std::size(kEnumInfos) == kNumEnumKinds, "one table per enumeration kind");

// Longest decimal form of a 32-bit value.
constexpr size_t kMaxDecimalDigits = 10;

// A nameRef packs the name's offset in the pool from bit 8 up and its length in the low 8 bits:
// 0x1205 means 5 characters from offset 18. A name can thus have at most 255 characters.
std::string_view nameOf(const EnumInfo& info, const EnumEntry& entry) {
  return std::string_view(info.pool + (entry.nameRef >> 8), entry.nameRef & 0xffu);
}

const EnumEntry* findValue(const EnumInfo& info, uint32_t value) {
  // A dense table holds value v at index v, so the range check is the whole search. Other tables
  // must be in ascending value order for the binary search below.
  if (info.isDense) return value < info.numValues ? info.valueEntries + value : nullptr;
  const EnumEntry* end = info.valueEntries + info.numValues;
  const EnumEntry* it = std::lower_bound(
      info.valueEntries, end, value, [](const EnumEntry& e, uint32_t v) { return e.value < v; });
  return it != end && it->value == value ? it : nullptr;
}

const EnumEntry* findName(const EnumInfo& info, std::string_view name) {
  const EnumEntry* end = info.nameEntries + info.numNames;
  const EnumEntry* it =
      std::lower_bound(info.nameEntries, end, name,
                       [&](const EnumEntry& e, std::string_view n) { return nameOf(info, e) < n; });
  return it != end && nameOf(info, *it) == name ? it : nullptr;
}

uint32_t knownBits(const EnumInfo& info) {
  uint32_t bits = 0;
  for (uint32_t i = 0; i < info.numValues; ++i) bits |= info.valueEntries[i].value;
  return bits;
}

// Hands the pieces of a value's printed form to `sink`: its name, else (bit enums) the names of
// its set bits and a number for the bits without one, else nothing.
template <class Sink>
void writeValue(const EnumInfo& info, uint32_t value, bool numberWhenNameless, Sink&& sink) {
  auto writeNumber = [&](uint32_t number) {
    char digits[kMaxDecimalDigits];
    // The largest value, 4294967295, has exactly 10 digits, so the conversion fits and its error
    // code needs no check.
    auto result = std::to_chars(digits, digits + kMaxDecimalDigits, number);
    sink(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
  };
  // The exact match comes first so that a named combination or a named zero prints under its own
  // name, not as parts.
  if (const EnumEntry* entry = findValue(info, value)) return sink(nameOf(info, *entry));
  if (!info.isBitEnum || value == 0) {
    if (numberWhenNameless) writeNumber(value);
    return;
  }
  uint32_t rest = value;
  bool first = true;
  for (uint32_t i = 0; i < info.numValues && rest != 0; ++i) {
    uint32_t bits = info.valueEntries[i].value;
    // An entry of several bits is used when all of them are still unprinted. With names for 1 and
    // 2 alone, the value 7 gives both names and then the number 4 after the loop.
    if (bits == 0 || (rest & bits) != bits) continue;
    if (!first) sink("|");
    sink(nameOf(info, info.valueEntries[i]));
    rest &= ~bits;
    first = false;
  }
  if (rest == 0) return;
  if (!first) sink("|");
  writeNumber(rest);
}

}  // namespace

const EnumInfo& getEnumInfo(EnumKind kind) { return kEnumInfos[static_cast<uint32_t>(kind)]; }

zarn::StringRef stringifyEnumValue(EnumKind kind, uint32_t value) {
  const EnumInfo& info = getEnumInfo(kind);
  const EnumEntry* entry = findValue(info, value);
  if (!entry) return zarn::StringRef();
  return info.getName(*entry);
}

std::string stringifyBitEnumValue(EnumKind kind, uint32_t value) {
  std::string text;
  writeValue(getEnumInfo(kind), value, /*numberWhenNameless=*/false,
             [&](std::string_view piece) { text.append(piece); });
  return text;
}

std::optional<uint32_t> symbolizeEnumValue(EnumKind kind, uint32_t value) {
  const EnumInfo& info = getEnumInfo(kind);
  if (findValue(info, value)) return value;
  // A combination is valid when each of its bits occurs in some entry; zero passes too, named or
  // not.
  if (info.isBitEnum && (value & ~knownBits(info)) == 0) return value;
  return std::nullopt;
}

std::optional<uint32_t> symbolizeEnumValue(EnumKind kind, zarn::StringRef name) {
  const EnumInfo& info = getEnumInfo(kind);
  std::string_view text(name.data(), name.size());
  if (const EnumEntry* entry = findName(info, text)) return entry->value;
  if (!info.isBitEnum || text.find('|') == std::string_view::npos) return std::nullopt;
  uint32_t value = 0;
  while (true) {
    size_t bar = text.find('|');
    std::string_view part = text.substr(0, bar);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    const EnumEntry* entry = findName(info, part);
    // One unknown part rejects the whole text, whatever was collected before it.
    if (!entry) return std::nullopt;
    value |= entry->value;
    if (bar == std::string_view::npos) return value;
    text.remove_prefix(bar + 1);
  }
}

void printEnumValue(std::ostream& os, EnumKind kind, uint32_t value) {
  writeValue(getEnumInfo(kind), value, /*numberWhenNameless=*/true,
             [&](std::string_view piece) { os << piece; });
}

void detail::printEnum(AttrTypePrinter& printer, EnumKind kind, uint32_t value) {
  writeValue(getEnumInfo(kind), value, /*numberWhenNameless=*/true,
             [&](std::string_view piece) { printer << zarn::StringRef(piece); });
}

}  // namespace vesk::spirv

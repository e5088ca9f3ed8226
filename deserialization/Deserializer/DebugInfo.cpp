/*
 * Keeps the source position that OpLine puts in force and turns it into locations for the
 * operations made after it. OpString texts are stored by <id> and OpLine stores just its three
 * numbers; the location is built when createFileLineColLoc is first asked for it, then reused
 * through `debugLineLoc`. Whatever changes the line or a string must therefore reset that cache,
 * or later operations would get a stale location.
 */
#include "Deserializer/State.h"
#include "Deserializer/Strings.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// The file of a location whose OpLine names no string, or an empty one.
constexpr zarn::StringRef kUnknownFile = "<unknown>";
}  // namespace

zarn::LogicalResult Deserializer::processDebugString(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < 2) return emitError(unknownLoc, "OpString needs at least 2 operands");
  uint32_t resultId = operands[0];
  auto recorded = debugStringMap.find(resultId);
  if (recorded != debugStringMap.end() && !recorded->second.empty())
    return emitError(unknownLoc, "duplicate debug string found for result <id> ") << resultId;
  std::optional<LiteralString> text = readLiteralString(operands, 1);
  if (!text) return emitError(unknownLoc, "unterminated string in OpString instruction");
  // The text must fill all the words after the <id>: with 4 operands, `wordCount` has to be 3.
  if (1 + text->wordCount != operands.size())
    return emitError(unknownLoc, "unexpected trailing words in OpString instruction");
  debugStringMap.insert_or_assign(resultId, text->text);
  // An empty string may be replaced, and the line in force may name it as its file.
  state->debugStrings.erase(resultId);
  state->debugLineLoc = {};
  return zarn::success();
}

zarn::LogicalResult Deserializer::processDebugLine(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 3) return emitError(unknownLoc, "OpLine must have 3 operands");
  debugLine = DebugLine{operands[0], operands[1], operands[2]};
  state->debugLineLoc = {};
  return zarn::success();
}

// The branch handlers call this after they have made their operation, so the branch still gets the
// line and the next block starts without one.
void Deserializer::clearDebugLine() {
  debugLine.reset();
  state->debugLineLoc = {};
}

Location Deserializer::createFileLineColLoc(OpBuilder builder) {
  if (!debugLine) return unknownLoc;
  if (state->debugLineLoc) return state->debugLineLoc;
  zarn::StringRef file = debugStringMap.lookup(debugLine->fileId);
  // A missing <id> looks up as an empty text, so both cases get the placeholder name.
  StringAttr fileAttr = file.empty() ? builder.getStringAttr(kUnknownFile)
                                     : state->debugString(file, debugLine->fileId);
  state->debugLineLoc = FileLineColLoc::get(fileAttr, debugLine->line, debugLine->column);
  return state->debugLineLoc;
}

StringAttr Deserializer::State::debugString(zarn::StringRef text, uint32_t id) {
  auto [known, added] = debugStrings.try_emplace(id);
  if (added) known->second = d.opBuilder.getStringAttr(text);
  return known->second;
}

}  // namespace vesk::spirv

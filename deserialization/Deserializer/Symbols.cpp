#include "Deserializer/Symbols.h"

#include "Deserializer/State.h"
#include "zarn/SmallVector.h"
#include "zarn/Twine.h"

namespace vesk::spirv {

bool Deserializer::State::addClaimedSymbol(StringAttr name) {
  if (symbolMark.context == nullptr) {
    symbolMark.context = d.context;
    symbolMark.mark = StringAttr::acquireMark(d.context);
  }
  if (symbolMark.mark != 0) return name.addMark(symbolMark.mark);
  return claimedSymbols.insert(name).second;
}

bool Deserializer::State::isSymbolClaimed(StringAttr name) const {
  if (symbolMark.context == nullptr) return false;
  if (symbolMark.mark != 0) return name.hasMark(symbolMark.mark);
  return claimedSymbols.contains(name);
}

StringAttr Deserializer::State::claimSymbol(zarn::StringRef name, zarn::StringRef prefix,
                                            uint32_t id) {
  if (!name.empty()) {
    StringAttr named = d.opBuilder.getStringAttr(name);
    if (addClaimedSymbol(named)) return named;
  }
  zarn::SmallVector<char, 32> buffer;
  (zarn::Twine(prefix) + zarn::Twine(id)).toVector(buffer);
  size_t generatedSize = buffer.size();
  StringAttr symbol = d.opBuilder.getStringAttr(zarn::StringRef(buffer.data(), generatedSize));
  // Only an OpName that spelled out a generated name can take it; a suffix keeps both.
  for (uint32_t suffix = 1; !addClaimedSymbol(symbol); ++suffix) {
    buffer.resize(generatedSize);
    (zarn::Twine("_") + zarn::Twine(suffix)).toVector(buffer);
    symbol = d.opBuilder.getStringAttr(zarn::StringRef(buffer.data(), buffer.size()));
  }
  return symbol;
}

}  // namespace vesk::spirv

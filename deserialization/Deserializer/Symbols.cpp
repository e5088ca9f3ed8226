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
  if (addClaimedSymbol(symbol)) return symbol;
  // Only an OpName that spelled out a generated name, or a second definition of the id, can have
  // taken it; a suffix keeps both. A claim is never given up, so the search goes on from where
  // the last one for this name stopped: an id defined again and again costs no longer each time.
  uint32_t &suffix = generatedNameSuffixes.try_emplace(symbol, 1).first->second;
  do {
    buffer.resize(generatedSize);
    (zarn::Twine("_") + zarn::Twine(suffix++)).toVector(buffer);
    symbol = d.opBuilder.getStringAttr(zarn::StringRef(buffer.data(), buffer.size()));
  } while (!addClaimedSymbol(symbol));
  return symbol;
}

}  // namespace vesk::spirv

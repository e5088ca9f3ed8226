#include "Deserializer/Symbols.h"

#include "Deserializer/State.h"
#include "zarn/SmallVector.h"
#include "zarn/Twine.h"

namespace vesk::spirv {

StringAttr Deserializer::State::claimSymbol(zarn::StringRef name, zarn::StringRef prefix,
                                            uint32_t id) {
  if (!name.empty()) {
    StringAttr named = d.opBuilder.getStringAttr(name);
    if (symbolNames.insert(named).second) return named;
  }
  zarn::SmallVector<char, 32> buffer;
  (zarn::Twine(prefix) + zarn::Twine(id)).toVector(buffer);
  size_t generatedSize = buffer.size();
  StringAttr symbol = d.opBuilder.getStringAttr(zarn::StringRef(buffer.data(), generatedSize));
  // Only an OpName that spelled out a generated name can take it; a suffix keeps both.
  for (uint32_t suffix = 1; !symbolNames.insert(symbol).second; ++suffix) {
    buffer.resize(generatedSize);
    (zarn::Twine("_") + zarn::Twine(suffix)).toVector(buffer);
    symbol = d.opBuilder.getStringAttr(zarn::StringRef(buffer.data(), buffer.size()));
  }
  return symbol;
}

}  // namespace vesk::spirv

#ifndef VESK_DESERIALIZATION_SYMBOLS_H
#define VESK_DESERIALIZATION_SYMBOLS_H

#include "zarn/StringRef.h"

namespace vesk::spirv {

// The symbols functions without an OpName get, followed by their id; only these may an entry
// point replace with its own name.
inline constexpr zarn::StringRef kFunctionSymbolPrefix = "spirv_fn_";

// The attribute through which spirv.FunctionCall names its callee.
inline constexpr zarn::StringRef kCalleeAttr = "callee";

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_SYMBOLS_H

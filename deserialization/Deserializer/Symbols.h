#ifndef VESK_DESERIALIZATION_SYMBOLS_H
#define VESK_DESERIALIZATION_SYMBOLS_H

#include "zarn/StringRef.h"

namespace vesk::spirv {

// The symbols of what has no OpName of its own, each followed by the id (claimed through
// `State::claimSymbol`). Only the functions' may an entry point replace with its own name.
inline constexpr zarn::StringRef kFunctionSymbolPrefix = "spirv_fn_";
inline constexpr zarn::StringRef kVariablePrefix = "spirv_var_";
inline constexpr zarn::StringRef kSpecConstantSymbolPrefix = "spirv_spec_const_";
inline constexpr zarn::StringRef kGraphSymbolPrefix = "spirv_graph_";

// The attribute through which spirv.FunctionCall names its callee.
inline constexpr zarn::StringRef kCalleeAttr = "callee";

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_SYMBOLS_H

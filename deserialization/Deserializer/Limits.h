#ifndef VESK_DESERIALIZATION_LIMITS_H
#define VESK_DESERIALIZATION_LIMITS_H

#include <cstdint>

// Every bound the reader puts on its input, each with its reason.
namespace vesk::spirv::limits {

// Word offsets are 32-bit; a longer module would wrap the cursor.
inline constexpr uint64_t kMaxModuleWords = UINT32_MAX;

// Elements of one dense constant once nested tensor constants are flattened: each costs an
// attribute handle, and a few composites of huge splats would otherwise ask for 2^32 of them.
// Constants that repeat one value stay a single splat element and are not bound by this.
inline constexpr uint64_t kMaxConstantElements = uint64_t{1} << 22;

}  // namespace vesk::spirv::limits

#endif  // VESK_DESERIALIZATION_LIMITS_H

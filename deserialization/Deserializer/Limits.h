#ifndef VESK_DESERIALIZATION_LIMITS_H
#define VESK_DESERIALIZATION_LIMITS_H

#include <cstdint>

// Every bound the reader puts on its input, each with its reason.
namespace vesk::spirv::limits {

// Word offsets are 32-bit; a longer module would wrap the cursor.
inline constexpr uint64_t kMaxModuleWords = UINT32_MAX;

}  // namespace vesk::spirv::limits

#endif  // VESK_DESERIALIZATION_LIMITS_H

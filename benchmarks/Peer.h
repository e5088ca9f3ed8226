#ifndef VESK_BENCHMARKS_PEER_H
#define VESK_BENCHMARKS_PEER_H

// Other readers of SPIR-V, given the same words for a ratio beside ours. Each is built in where
// the system has it: SPIRV-Tools (VESK_HAVE_SPIRV_TOOLS) and SPIRV-Cross (VESK_HAVE_SPIRV_CROSS).

#include <cstdint>
#include <span>
#include <string>

namespace vesk::bench {

// Each returns whether the peer accepted the words and, when it did not and `refusal` is given,
// puts the peer's message there.

// Loads the words into SPIRV-Tools' IR and writes them back out.
bool spirvToolsLoad(std::span<const uint32_t> words, std::string *refusal);

// Parses the words into SPIRV-Cross's IR and destroys its context, the IR with it.
bool spirvCrossParse(std::span<const uint32_t> words, std::string *refusal);

}  // namespace vesk::bench

#endif  // VESK_BENCHMARKS_PEER_H

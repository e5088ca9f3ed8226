#ifndef VESK_BENCHMARKS_PEER_H
#define VESK_BENCHMARKS_PEER_H

// Another reader of SPIR-V, loading the same words into its own IR, for a ratio beside ours.
// Present when the system's SPIR-V tools libraries are installed (VESK_HAVE_PEER).

#include <cstdint>
#include <span>

namespace vesk::bench {

// Loads the words into the peer's IR and writes them back out; returns whether it accepted them.
bool peerLoad(std::span<const uint32_t> words);

}  // namespace vesk::bench

#endif  // VESK_BENCHMARKS_PEER_H

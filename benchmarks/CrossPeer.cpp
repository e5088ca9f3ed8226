#include <spirv_cross/spirv_cross_c.h>

#include "Peer.h"

namespace vesk::bench {

bool spirvCrossParse(std::span<const uint32_t> words, std::string *refusal) {
  // Parse only, no compiler: the run is the reading into the peer's IR and its freeing.
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS) return false;
  spvc_parsed_ir parsed = nullptr;
  bool accepted =
      spvc_context_parse_spirv(context, words.data(), words.size(), &parsed) == SPVC_SUCCESS;
  if (!accepted && refusal != nullptr) *refusal = spvc_context_get_last_error_string(context);
  spvc_context_destroy(context);
  return accepted;
}

}  // namespace vesk::bench

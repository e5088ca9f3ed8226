#include "Peer.h"

#include <spirv-tools/optimizer.hpp>
#include <vector>

namespace vesk::bench {

bool spirvToolsLoad(std::span<const uint32_t> words, std::string *refusal) {
  // No passes: the run is the load into the peer's IR and its writing back, nothing else.
  spvtools::Optimizer optimizer(SPV_ENV_UNIVERSAL_1_6);
  optimizer.SetMessageConsumer(
      [refusal](spv_message_level_t, const char *, const spv_position_t &, const char *message) {
        if (refusal != nullptr && refusal->empty()) *refusal = message;
      });
  spvtools::OptimizerOptions options;
  options.set_run_validator(false);
  std::vector<uint32_t> written;
  return optimizer.Run(words.data(), words.size(), &written, options);
}

}  // namespace vesk::bench

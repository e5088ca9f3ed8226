#ifndef VESK_TESTS_DESERIALIZATION_DECODER_HARNESS_H
#define VESK_TESTS_DESERIALIZATION_DECODER_HARNESS_H

// What the decoder tests share: a Deserializer that has decoded a prelude module and stays open,
// so that a test can hand single instructions to its dispatchers (the operations land at the end
// of the module body), and the words of one function around instructions of a test.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::test {

// Ids 900 and up: a void function type, and a function of one block that ends in OpReturn.
inline constexpr uint32_t kVoidType = 900;
inline constexpr uint32_t kVoidFunctionType = 901;
inline constexpr uint32_t kFunction = 902;
inline constexpr uint32_t kFunctionEntry = 903;

inline WordBuilder &functionTypes(WordBuilder &b) {
  return b.instruction(spirv::Opcode::OpTypeVoid, kVoidType)
      .instruction(spirv::Opcode::OpTypeFunction, kVoidFunctionType, kVoidType);
}
inline WordBuilder &beginFunction(WordBuilder &b) {
  return b.instruction(spirv::Opcode::OpFunction, kVoidType, kFunction, 0u, kVoidFunctionType)
      .instruction(spirv::Opcode::OpLabel, kFunctionEntry);
}
inline WordBuilder &endFunction(WordBuilder &b) {
  return b.instruction(spirv::Opcode::OpReturn).instruction(spirv::Opcode::OpFunctionEnd);
}

// An instruction that the decoder refuses, and the one diagnostic it gives.
struct InstructionRefusal {
  const char *what;
  spirv::Opcode opcode;
  std::vector<uint32_t> operands;
  std::string message;
};

// The diagnostic of an instruction with one word more than OP reads: INDEX words of INDEX + 1.
inline std::string excess(const char *op, size_t index) {
  return std::string("found more operands than expected when deserializing ::vesk::spirv::") + op +
         ", only " + std::to_string(index) + " of " + std::to_string(index + 1) + " processed";
}

// Decodes each case's instruction between the words of PRELUDE and those of CLOSE, and expects
// the case's message as the only diagnostic.
using Framing = std::function<WordBuilder &(WordBuilder &)>;
inline void expectRefusals(const Framing &prelude, std::span<const InstructionRefusal> cases,
                           const Framing &close = endFunction) {
  for (const auto &refusal : cases) {
    SCOPED_TRACE(refusal.what);
    WordBuilder b;
    prelude(b).instruction(refusal.opcode, refusal.operands);
    EXPECT_EQ(decode(close(b).words()).diagnostics, std::vector<std::string>{refusal.message});
  }
}

class DecoderHarness {
 public:
  explicit DecoderHarness(std::vector<uint32_t> prelude) : prelude_(std::move(prelude)) {
    spirv::registerSPIRVDialect(context_);
    context_.setDiagnosticHandler(
        [this](const Diagnostic &diagnostic) { diagnostics_.push_back(diagnostic.str()); });
    deserializer_.emplace(zarn::ArrayRef<uint32_t>(prelude_.data(), prelude_.size()), &context_,
                          spirv::DeserializationOptions{});
    if (failed(deserializer_->deserialize())) ADD_FAILURE() << "prelude refused: " << message();
    module_ = deserializer_->collect();
  }

  spirv::Deserializer *operator->() { return &*deserializer_; }

  // The words live as long as the harness, as the Deserializer's views require.
  zarn::ArrayRef<uint32_t> keep(std::vector<uint32_t> words) {
    const auto &kept = words_.emplace_back(std::move(words));
    return zarn::ArrayRef<uint32_t>(kept.data(), kept.size());
  }
  bool dispatch(spirv::Opcode opcode, std::vector<uint32_t> words) {
    diagnostics_.clear();
    return succeeded(deserializer_->dispatchToAutogenDeserialization(opcode, keep(words)));
  }
  bool dispatchExtended(zarn::StringRef set, uint32_t number, std::vector<uint32_t> words) {
    diagnostics_.clear();
    return succeeded(
        deserializer_->dispatchToExtensionSetAutogenDeserialization(set, number, keep(words)));
  }

  // The only diagnostic since the last dispatch, or a note that there was not exactly one.
  std::string message() const {
    if (diagnostics_.size() == 1) return diagnostics_.front();
    return std::to_string(diagnostics_.size()) + " diagnostics";
  }
  Block *body() { return module_->getBody(); }
  Operation *last() { return body()->empty() ? nullptr : &body()->back(); }

 private:
  VeskContext context_;
  std::vector<std::string> diagnostics_;
  std::vector<uint32_t> prelude_;
  std::deque<std::vector<uint32_t>> words_;
  OwningOpRef<spirv::ModuleOp> module_;
  std::optional<spirv::Deserializer> deserializer_;
};

}  // namespace vesk::test

#endif  // VESK_TESTS_DESERIALIZATION_DECODER_HARNESS_H

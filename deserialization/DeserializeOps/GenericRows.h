#ifndef VESK_DESERIALIZATION_DESERIALIZEOPS_GENERICROWS_H
#define VESK_DESERIALIZATION_DESERIALIZEOPS_GENERICROWS_H

// The rows of GenericInstructions.def by number, so that the dispatchers pass a row and the
// builder finds its operation name (its class's), result flag and operand count, and resolves the
// name once per run.

#include <cstdint>

#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "zarn/StringRef.h"

namespace vesk::spirv::generic {

enum Row : uint16_t {
#define CORE_OP(CLASS, OPCODE, HAS_RESULT, OPERANDS) k##CLASS,
#define EXT_OP(CLASS, SET, NUMBER, OPERANDS) k##CLASS,
#include "DeserializeOps/GenericInstructions.def"
  kNumRows
};

struct RowInfo {
  zarn::StringRef name;
  bool hasResult;
  unsigned numOperands;
};

inline constexpr RowInfo kRows[] = {
#define CORE_OP(CLASS, OPCODE, HAS_RESULT, OPERANDS) \
  {CLASS::getOperationName(), HAS_RESULT, OPERANDS},
#define EXT_OP(CLASS, SET, NUMBER, OPERANDS) {CLASS::getOperationName(), true, OPERANDS},
#include "DeserializeOps/GenericInstructions.def"
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kNumRows);

// Operands of the widest row, which the builder gathers without allocating.
inline constexpr unsigned kMaxOperands = [] {
  unsigned widest = 0;
  for (const RowInfo &row : kRows) widest = row.numOperands > widest ? row.numOperands : widest;
  return widest;
}();

}  // namespace vesk::spirv::generic

#endif  // VESK_DESERIALIZATION_DESERIALIZEOPS_GENERICROWS_H

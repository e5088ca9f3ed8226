// The opcode of every row of the dispatcher's tables is the instruction its class is named for,
// as the enumeration tables of the SPIR-V grammar name it. The extended sets' numbers are in no
// table of ours, so their rows are not checked here.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {
namespace {

struct OpcodeRow {
  const char *className;
  zarn::StringRef operationName;
  uint32_t opcode;
};

const OpcodeRow kOpcodeRows[] = {
#define CORE_OP(CLASS, OPCODE, HAS_RESULT, OPERANDS) {#CLASS, CLASS::getOperationName(), OPCODE},
#include "DeserializeOps/GenericInstructions.def"
#define DECODER(CLASS, OPCODE, RESULT, ...) {#CLASS, CLASS::getOperationName(), OPCODE},
#include "decoders/Decoders.def"
#define HAND_WRITTEN(CLASS, OPCODE) {#CLASS, CLASS::getOperationName(), OPCODE},
#define UNSUPPORTED(CLASS, OPCODE) HAND_WRITTEN(CLASS, OPCODE)
#include "DeserializeOps/HandWritten.def"
};

// The instruction an operation is named for: spirv.IAdd is OpIAdd, and a vendor's operation
// carries the vendor at the end, so spirv.KHR.GroupFMul is OpGroupFMulKHR.
std::string instructionName(zarn::StringRef operationName) {
  zarn::StringRef name = operationName;
  name.consume_front("spirv.");
  size_t dot = name.find('.');
  if (dot == zarn::StringRef::npos) return "Op" + name.str();
  return "Op" + name.substr(dot + 1).str() + name.substr(0, dot).str();
}

// Aliases count: spirv.INTEL.ControlBarrierArrive is OpControlBarrierArriveINTEL, another name
// of OpControlBarrierArriveEXT.
TEST(OpcodeTables, EveryRowHasTheOpcodeOfItsInstruction) {
  for (const OpcodeRow &row : kOpcodeRows) {
    std::string name = instructionName(row.operationName);
    SCOPED_TRACE(std::string(row.className) + " at " + std::to_string(row.opcode));
    std::optional<Opcode> opcode = symbolizeOpcode(name);
    ASSERT_TRUE(opcode) << name << " names no instruction";
    EXPECT_EQ(static_cast<uint32_t>(*opcode), row.opcode)
        << name << " is " << static_cast<uint32_t>(*opcode) << "; "
        << stringifyOpcode(static_cast<Opcode>(row.opcode)) << " is " << row.opcode;
  }
}

}  // namespace
}  // namespace vesk::spirv

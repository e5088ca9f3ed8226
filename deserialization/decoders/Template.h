#ifndef VESK_DESERIALIZATION_DECODERS_TEMPLATE_H
#define VESK_DESERIALIZATION_DECODERS_TEMPLATE_H

// The layout of a generated decoder (its operation, whether it has a result, its grammar items in
// grammar order, its row number) and the vocabulary its row is written in.
// `Deserializer::State::decodeLayout` is the one routine that reads a layout; each row becomes a
// thin `processOp<Class>` over it.

#include <cstdint>

#include "Deserializer/State.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/spirv/Deserializer.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk::spirv::decoders {

// The rows of Decoders.def by number, so that a layout finds its names by index.
enum Row : uint16_t {
#define DECODER(CLASS, OPCODE, RESULT, ...) k##CLASS,
#define EXT_DECODER(CLASS, SET, NUMBER, ...) k##CLASS,
#include "Decoders.def"
  kNumRows
};

// What one grammar item reads and what it becomes.
enum class ItemKind : uint8_t {
  Operand,            // one <id>, resolved to an operand
  OperandTail,        // every remaining word as an <id> operand; always last
  ConstantEnum,       // an integer constant's low 32 bits as an enumerant
  LiteralEnum,        // the word itself as an enumerant or mask
  MemoryOperands,     // a memory-operands mask, then "alignment" when the mask is Aligned
  LiteralI32,         // the word as a signed 32-bit integer
  LiteralI32Array,    // every remaining word as signed 32-bit integers; always last
  TypeAttribute,      // the type an <id> names
  ConstantAttribute,  // the attribute of the normal constant an <id> names
};

struct Item {
  ItemKind kind;
  zarn::StringRef name = {};       // the attribute's name; empty for operands
  EnumKind enumKind = EnumKind{};  // for the enum kinds and the memory-operands mask
};

struct Layout {
  zarn::StringRef className;  // "::vesk::spirv::LoadOp", as every message names it
  zarn::StringRef operationName;
  bool hasResult;
  zarn::ArrayRef<Item> items;
  Row row;
};

// The word after a memory-operands mask with the Aligned bit.
inline constexpr zarn::StringRef kAlignmentAttrName = "alignment";

// The words of a row: `DECODER(LoadOp, 61, yes, operand, memoryAccess)`. Add an item here when a
// row needs one that is missing.
namespace row {
inline constexpr bool yes = true;
inline constexpr bool no = false;

inline constexpr Item operand{ItemKind::Operand};
inline constexpr Item operands{ItemKind::OperandTail};

inline constexpr Item storageClass{ItemKind::LiteralEnum, "storage_class", EnumKind::StorageClass};
inline constexpr Item memoryAccess{ItemKind::MemoryOperands, "memory_access",
                                   EnumKind::MemoryAccess};
inline constexpr Item indices{ItemKind::LiteralI32Array, "indices"};
inline constexpr Item components{ItemKind::LiteralI32Array, "components"};

inline constexpr Item memoryScope{ItemKind::ConstantEnum, "memory_scope", EnumKind::Scope};
inline constexpr Item semantics{ItemKind::ConstantEnum, "semantics", EnumKind::MemorySemantics};
inline constexpr Item equalSemantics{ItemKind::ConstantEnum, "equal_semantics",
                                     EnumKind::MemorySemantics};
inline constexpr Item unequalSemantics{ItemKind::ConstantEnum, "unequal_semantics",
                                       EnumKind::MemorySemantics};

// Barriers name their semantics unlike the atomics.
inline constexpr Item executionScope{ItemKind::ConstantEnum, "execution_scope", EnumKind::Scope};
inline constexpr Item memorySemantics{ItemKind::ConstantEnum, "memory_semantics",
                                      EnumKind::MemorySemantics};

inline constexpr Item format{ItemKind::LiteralEnum, "format", EnumKind::PackedVectorFormat};

inline constexpr Item matrixLayout{ItemKind::ConstantEnum, "matrix_layout",
                                   EnumKind::CooperativeMatrixLayoutKHR};
inline constexpr Item memoryOperand{ItemKind::MemoryOperands, "memory_operand",
                                    EnumKind::MemoryAccess};
inline constexpr Item matrixOperands{ItemKind::LiteralEnum, "matrix_operands",
                                     EnumKind::CooperativeMatrixOperandsKHR};
inline constexpr Item cooperativeMatrixType{ItemKind::TypeAttribute, "cooperative_matrix_type"};

inline constexpr Item opcode{ItemKind::LiteralI32, "opcode"};

inline constexpr Item groupOperation{ItemKind::LiteralEnum, "group_operation",
                                     EnumKind::GroupOperation};
inline constexpr Item direction{ItemKind::ConstantEnum, "direction", EnumKind::QuadSwapDirection};
inline constexpr Item imageOperands{ItemKind::LiteralEnum, "image_operands",
                                    EnumKind::ImageOperands};

// The TOSA parameters: constant instructions taken whole as attributes, and enumerants read from
// integer constants.
inline constexpr Item axis{ItemKind::ConstantAttribute, "axis"};
inline constexpr Item dilation{ItemKind::ConstantAttribute, "dilation"};
inline constexpr Item inputUnsigned{ItemKind::ConstantAttribute, "input_unsigned"};
inline constexpr Item inverse{ItemKind::ConstantAttribute, "inverse"};
inline constexpr Item kernel{ItemKind::ConstantAttribute, "kernel"};
inline constexpr Item localBound{ItemKind::ConstantAttribute, "local_bound"};
inline constexpr Item maxVal{ItemKind::ConstantAttribute, "max_val"};
inline constexpr Item minVal{ItemKind::ConstantAttribute, "min_val"};
inline constexpr Item outPad{ItemKind::ConstantAttribute, "out_pad"};
inline constexpr Item outputUnsigned{ItemKind::ConstantAttribute, "output_unsigned"};
inline constexpr Item pad{ItemKind::ConstantAttribute, "pad"};
inline constexpr Item perChannel{ItemKind::ConstantAttribute, "per_channel"};
inline constexpr Item perms{ItemKind::ConstantAttribute, "perms"};
inline constexpr Item round{ItemKind::ConstantAttribute, "round"};
inline constexpr Item scale32{ItemKind::ConstantAttribute, "scale32"};
inline constexpr Item stride{ItemKind::ConstantAttribute, "stride"};

inline constexpr Item accType{ItemKind::ConstantEnum, "acc_type", EnumKind::TosaExtAccType};
inline constexpr Item nanMode{ItemKind::ConstantEnum, "nan_mode",
                              EnumKind::TosaExtNaNPropagationModeType};
inline constexpr Item resizeMode{ItemKind::ConstantEnum, "mode", EnumKind::TosaExtResizeModeType};
inline constexpr Item roundingMode{ItemKind::ConstantEnum, "rounding_mode",
                                   EnumKind::TosaExtRoundingModeType};
}  // namespace row

}  // namespace vesk::spirv::decoders

// The exported decoder of one row. The items are spelled inside namespace `row`, so a row names
// them bare. Expand inside namespace vesk::spirv.
#define VESK_DEFINE_DECODER(CLASS, RESULT, ...)                                                    \
  namespace decoders::row {                                                                        \
  inline constexpr Item CLASS##Items[] = {__VA_ARGS__};                                            \
  inline constexpr bool CLASS##HasResult = RESULT;                                                 \
  }                                                                                                \
  template <>                                                                                      \
  VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<CLASS>(                               \
      zarn::ArrayRef<uint32_t> words) {                                                            \
    static constexpr decoders::Layout kLayout{"::vesk::spirv::" #CLASS, CLASS::getOperationName(), \
                                              decoders::row::CLASS##HasResult,                     \
                                              decoders::row::CLASS##Items, decoders::k##CLASS};    \
    return state->decodeLayout(kLayout, words);                                                    \
  }

#endif  // VESK_DESERIALIZATION_DECODERS_TEMPLATE_H

/*
 * Turns SPIR-V type instructions into IR types and records each under its result id in typeMap,
 * where later instructions find it. processType guards the common ground, a present and so far
 * undefined result id, and then dispatches to one handler per opcode. A handler checks its operand
 * count, resolves the ids it refers to through getType or constantMap, builds the type and enters
 * it last, so a refused instruction leaves no entry of its own. Referenced types and constants
 * must therefore have been processed earlier. Tensor types also draw on a dimension budget kept in
 * State.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "Deserializer/Limits.h"
#include "Deserializer/State.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/SPIRVDialect/SPIRVTypes.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// OpTypeFloat encodings (the SPIR-V standard's FP Encoding operand).
constexpr uint32_t kBFloat16Encoding = 0;
constexpr uint32_t kFloat8E4M3Encoding = 4214;
constexpr uint32_t kFloat8E5M2Encoding = 4215;
// The IR's marker of a dynamic dimension.
constexpr int64_t kDynamicSize = std::numeric_limits<int64_t>::min();

// Reads the bits as unsigned, so a 32-bit constant of -1 counts as 4294967295 and fits. Callers
// test this before they cast to uint32_t, because the cast alone would turn 4294967297 into 1.
bool fitsInUint32(const zarn::APInt &value) {
  return value.getZExtValue() <= std::numeric_limits<uint32_t>::max();
}

// The signed counterpart, used for tensor dimensions, which are read with sign extension: -1 fits,
// while 4294967295 held in a 64-bit constant does not.
bool fitsInInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}
}  // namespace

// Gives a null Type for an id that has no entry yet. Handlers rely on that to report references to
// undefined ids, so each of them tests the result before building on it.
Type Deserializer::getType(uint32_t id) { return typeMap.lookup(id); }

// The handlers read operands[0] without a check of their own for an empty list, and some subtract
// 2 from the operand count after ruling out only a count of 1. Both depend on the test for an
// empty list made here.
zarn::LogicalResult Deserializer::processType(Opcode opcode, zarn::ArrayRef<uint32_t> operands) {
  if (operands.empty())
    return emitError(unknownLoc, "type instruction with opcode ")
           << stringifyOpcode(opcode) << " needs at least one <id>";
  // A result id is defined once. Without this test a second definition would replace the entry,
  // while types already built from the first one kept the old type.
  if (typeMap.contains(operands[0]))
    return emitError(unknownLoc, "duplicate definition for result <id> ") << operands[0];

  switch (opcode) {
// Every TYPE entry of the .def file becomes a case that returns its handler's result, so a new
// type instruction needs an entry there as well as a handler. The macro has to be defined before
// the include that expands it.
#define TYPE(name, handler) \
  case Opcode::name:        \
    return handler(operands);
#include "Deserializer/TypeOpcodes.def"
    // Reached by an opcode without a TYPE entry; typeMap is left as it was.
    default:
      return emitError(unknownLoc, "unhandled type instruction");
  }
}

// Void is stored as NoneType rather than as a null Type, so that getType can tell it from an
// undefined id. processFunctionType later recognises it and drops it from the results.
zarn::LogicalResult Deserializer::State::processVoidType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 1) return emitError(d.unknownLoc, "OpTypeVoid must have no parameters");
  d.typeMap[operands[0]] = NoneType::get(d.context);
  return zarn::success();
}

// Booleans have no type of their own here: they become integers one bit wide.
zarn::LogicalResult Deserializer::State::processBoolType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 1) return emitError(d.unknownLoc, "OpTypeBool must have no parameters");
  d.typeMap[operands[0]] = IntegerType::get(d.context, 1);
  return zarn::success();
}

// Operands are the result id, the width and the signedness. The width is not tested here;
// getChecked gives null for one it does not support, and that becomes the error.
zarn::LogicalResult Deserializer::State::processIntegerType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 3)
    return emitError(d.unknownLoc, "OpTypeInt must have bitwidth and signedness parameters");
  // Only a signedness of 1 gives a signed type. Width 32 with signedness 0 becomes a signless
  // 32-bit integer, and so would any other value than 1.
  IntegerType::SignednessSemantics sign =
      operands[2] == 1 ? IntegerType::Signed : IntegerType::Signless;
  IntegerType type = IntegerType::getChecked(d.context, operands[1], sign);
  if (!type)
    return emitError(d.unknownLoc, "unsupported OpTypeInt bitwidth: ")
           << operands[1] << " (1 to " << kMaxIntegerWidth << " bits are supported)";
  d.typeMap[operands[0]] = type;
  return zarn::success();
}

// The operand count selects the reading: two operands mean a plain format chosen by width alone,
// three add an encoding. Each path either sets the type or returns an error, so the null initial
// value is never stored.
zarn::LogicalResult Deserializer::State::processFloatType(zarn::ArrayRef<uint32_t> operands) {
  Type type;
  if (operands.size() == 2) {
    switch (operands[1]) {
      case 64:
        type = FloatType::getF64(d.context);
        break;
      case 32:
        type = FloatType::getF32(d.context);
        break;
      case 16:
        type = FloatType::getF16(d.context);
        break;
      default:
        return emitError(d.unknownLoc, "unsupported OpTypeFloat bitwidth: ") << operands[1];
    }
  } else if (operands.size() == 3) {
    // Encoding and width must agree. Encoding 4214 with width 8 gives F8E4M3FN, but the same
    // encoding with width 16 is refused instead of falling back to plain F16.
    uint32_t width = operands[1], encoding = operands[2];
    if (encoding == kBFloat16Encoding && width == 16)
      type = FloatType::getBF16(d.context);
    else if (encoding == kFloat8E4M3Encoding && width == 8)
      type = FloatType::getF8E4M3FN(d.context);
    else if (encoding == kFloat8E5M2Encoding && width == 8)
      type = FloatType::getF8E5M2(d.context);
    else
      return emitError(d.unknownLoc, "unsupported OpTypeFloat FP encoding: ")
             << encoding << " and bitWidth " << width;
  } else {
    return emitError(d.unknownLoc,
                     "OpTypeFloat expects either 2 operands (type, bitwidth) or 3 operands (type, "
                     "bitwidth, encoding), but got ")
           << operands.size();
  }
  d.typeMap[operands[0]] = type;
  return zarn::success();
}

// The component type must already be in typeMap. Whether it may be an element of a vector is left
// to getChecked, whose null result is reported as a non-scalar component.
zarn::LogicalResult Deserializer::State::processVectorType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 3)
    return emitError(d.unknownLoc, "OpTypeVector must have element type and count parameters");
  Type componentType = d.getType(operands[1]);
  if (!componentType)
    return emitError(d.unknownLoc, "OpTypeVector references undefined <id> ") << operands[1];
  // Zero is refused before getChecked is called, so that a null result there can be reported as a
  // problem of the component type and not of the count.
  if (operands[2] == 0)
    return emitError(d.unknownLoc, "OpTypeVector must have at least 1 component");
  // The ArrayRef below is a one-element view of this variable and not a copy, so the count needs a
  // named int64_t that outlives the call.
  int64_t count = operands[2];
  VectorType type = VectorType::getChecked(zarn::ArrayRef<int64_t>(count), componentType);
  if (!type)
    return emitError(d.unknownLoc, "OpTypeVector component type must be a scalar, not ")
           << componentType;
  d.typeMap[operands[0]] = type;
  return zarn::success();
}

// The second operand is the type of a column, not of a single element, and the third is the number
// of columns. The column type must have been defined before the matrix.
zarn::LogicalResult Deserializer::processMatrixType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 3)
    return emitError(
        unknownLoc, "OpTypeMatrix must have 3 operands (result_id, column_type, and column_count)");
  Type columnType = getType(operands[1]);
  if (!columnType)
    return emitError(unknownLoc, "OpTypeMatrix references undefined column type.") << operands[1];
  MatrixType type = MatrixType::getChecked(columnType, operands[2]);
  if (!type) return emitError(unknownLoc, "OpTypeMatrix must have at least 1 column");
  typeMap[operands[0]] = type;
  return zarn::success();
}

// Eight operands are the result id and seven parameters. The optional access qualifier that SPIR-V
// allows at the end would make nine, and such an instruction is refused here.
zarn::LogicalResult Deserializer::processImageType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 8)
    return emitError(unknownLoc, "OpTypeImage with non-eight operands are not supported yet");
  Type sampledType = getType(operands[1]);
  if (!sampledType)
    return emitError(unknownLoc, "OpTypeImage references undefined <id>: ") << operands[1];
  // Each symbolize call maps a raw number to an enumerator and gives nullopt for an unknown one.
  // All six are tested in operand order before any is dereferenced, so the error names the first
  // field that does not fit.
  std::optional<Dim> dim = symbolizeDim(operands[2]);
  if (!dim) return emitError(unknownLoc, "unknown Dim for OpTypeImage: ") << operands[2];
  std::optional<ImageDepthInfo> depth = symbolizeImageDepthInfo(operands[3]);
  if (!depth) return emitError(unknownLoc, "unknown Depth for OpTypeImage: ") << operands[3];
  std::optional<ImageArrayedInfo> arrayed = symbolizeImageArrayedInfo(operands[4]);
  if (!arrayed) return emitError(unknownLoc, "unknown Arrayed for OpTypeImage: ") << operands[4];
  std::optional<ImageSamplingInfo> sampling = symbolizeImageSamplingInfo(operands[5]);
  if (!sampling) return emitError(unknownLoc, "unknown MS for OpTypeImage: ") << operands[5];
  std::optional<ImageSamplerUseInfo> samplerUse = symbolizeImageSamplerUseInfo(operands[6]);
  if (!samplerUse) return emitError(unknownLoc, "unknown Sampled for OpTypeImage: ") << operands[6];
  std::optional<ImageFormat> format = symbolizeImageFormat(operands[7]);
  if (!format) return emitError(unknownLoc, "unknown Format for OpTypeImage: ") << operands[7];
  typeMap[operands[0]] = ImageType::getChecked(
      ImageType::Parameters(sampledType, *dim, *depth, *arrayed, *sampling, *samplerUse, *format));
  return zarn::success();
}

zarn::LogicalResult Deserializer::processSamplerType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 1) return emitError(unknownLoc, "OpTypeSampler must have no parameters");
  typeMap[operands[0]] = SamplerType::get(context);
  return zarn::success();
}

// Wraps an image type that is already in typeMap; the sampled image carries no further parameters.
zarn::LogicalResult Deserializer::processSampledImageType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 2)
    return emitError(unknownLoc, "OpTypeSampledImage must have two operands");
  Type imageType = getType(operands[1]);
  if (!imageType)
    return emitError(unknownLoc, "OpTypeSampledImage references undefined <id>: ") << operands[1];
  typeMap[operands[0]] = SampledImageType::getChecked(imageType);
  return zarn::success();
}

// The length operand is the id of a constant and not a literal, so both the element type and the
// length constant must have been processed before the array.
zarn::LogicalResult Deserializer::processArrayType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 3)
    return emitError(unknownLoc, "OpTypeArray must have element type and count parameters");
  Type elementType = getType(operands[1]);
  if (!elementType)
    return emitError(unknownLoc, "OpTypeArray references undefined <id> ") << operands[1];
  // Only constantMap is consulted. A length given by a specialization constant, which is kept in
  // other tables, therefore ends in the error below.
  const auto *constant = constantMap.getPointer(operands[2]);
  if (!constant)
    return emitError(unknownLoc, "OpTypeArray count <id> ")
           << operands[2] << "can only come from normal constant right now";
  // The entry may also hold a constant of another kind, such as a composite; only an integer can
  // serve as a length.
  auto count = dyn_cast<IntegerAttr>(constant->first);
  if (!count)
    return emitError(unknownLoc,
                     "OpTypeArray count must come from a scalar integer constant instruction");
  // A wider constant is not cut to its low word: that would give another length.
  zarn::APInt length = count.getValue();
  // A 64-bit constant of 4294967297 is refused here. Cut to 32 bits it would have given an array
  // of length 1.
  if (!fitsInUint32(length))
    return emitError(unknownLoc, "OpTypeArray count <id> ")
           << operands[2] << " holds " << length.getZExtValue() << ", which exceeds 32 bits";
  // The decorations are looked up under the array's own id and built into the type, so they must
  // be recorded before this instruction is processed; later ones would not reach the finished
  // type.
  ArrayType type = ArrayType::getChecked(elementType, static_cast<uint32_t>(length.getZExtValue()),
                                         typeDecorations.lookup(operands[0]));
  if (!type) return emitError(unknownLoc, "OpTypeArray must have at least 1 element");
  typeMap[operands[0]] = type;
  return zarn::success();
}

// Like processArrayType without a length: the element type must be known, and the decorations
// recorded for the result id become part of the type.
zarn::LogicalResult Deserializer::processRuntimeArrayType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 2)
    return emitError(unknownLoc, "OpTypeRuntimeArray must have two operands");
  Type elementType = getType(operands[1]);
  if (!elementType)
    return emitError(unknownLoc, "OpTypeRuntimeArray references undefined <id> ") << operands[1];
  typeMap[operands[0]] =
      RuntimeArrayType::getChecked(elementType, typeDecorations.lookup(operands[0]));
  return zarn::success();
}

// Operands are the result id, the storage class and the pointee, so the type looked up is the
// third operand and not the second.
zarn::LogicalResult Deserializer::processOpTypePointer(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 3) return emitError(unknownLoc, "OpTypePointer must have two parameters");
  Type pointee = getType(operands[2]);
  if (!pointee)
    return emitError(unknownLoc, "unknown OpTypePointer pointee type <id> ") << operands[2];
  Type pointer = PointerType::getChecked(pointee, static_cast<StorageClass>(operands[1]));
  typeMap[operands[0]] = pointer;
  // The pointer is entered in typeMap before this call, so the callee can find it there by its id.
  // The callee's result becomes that of the whole instruction: a failure there fails
  // OpTypePointer, although its entry stays.
  return state->completeDeferredStructs(operands[0], pointer);
}

// Operands are the result id, the return type and then any number of parameter types. A count of 1
// is refused first, which leaves at least 2 and keeps the subtraction in the reserve call from
// wrapping around.
zarn::LogicalResult Deserializer::processFunctionType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() == 1) return emitError(unknownLoc, "missing return type for OpTypeFunction");
  Type returnType = getType(operands[1]);
  if (!returnType) return emitError(unknownLoc, "unknown return type in OpTypeFunction");
  zarn::SmallVector<Type, 8> parameterTypes;
  parameterTypes.reserve(operands.size() - 2);
  for (uint32_t id : operands.drop_front(2)) {
    Type parameterType = getType(id);
    if (!parameterType) return emitError(unknownLoc, "unknown argument type in OpTypeFunction");
    parameterTypes.push_back(parameterType);
  }
  // A void function has an empty result list instead of one result of NoneType. A function
  // returning a 32-bit integer gets a list with that one type.
  TypeRange results = isa<NoneType>(returnType) ? TypeRange() : TypeRange(returnType);
  typeMap[operands[0]] = FunctionType::get(context, parameterTypes, results);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processNamedBarrierType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 1)
    return emitError(unknownLoc, "OpTypeNamedBarrier must have no parameters");
  typeMap[operands[0]] = NamedBarrierType::get(context);
  return zarn::success();
}

// The operand count tells three forms apart: two operands give only the element type, three add
// the id of a rank constant, and four add the id of a shape constant. The first form returns early
// and is not charged for dimensions.
zarn::LogicalResult Deserializer::processTensorARMType(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < 2 || operands.size() > 4)
    return emitError(unknownLoc,
                     "OpTypeTensorARM must have 2-4 operands (result_id, element_type, (rank), "
                     "(shape)) ")
           << operands.size();
  Type elementType = getType(operands[1]);
  if (!elementType)
    return emitError(unknownLoc, "OpTypeTensorARM references undefined element type ")
           << operands[1];
  if (operands.size() == 2) {
    typeMap[operands[0]] = TensorArmType::getChecked({}, elementType);
    return zarn::success();
  }

  // The rank has to be an integer constant in the four-operand form too, although there the shape
  // alone decides how many dimensions the type gets.
  IntegerAttr rank = getConstantInt(operands[2]);
  if (!rank)
    return emitError(unknownLoc,
                     "OpTypeTensorARM rank must come from a scalar integer constant instruction");
  zarn::SmallVector<int64_t, 4> shape;
  if (operands.size() == 3) {
    // Each dimension of a rank-only tensor takes room in the type: the rank is bounded first.
    zarn::APInt rankValue = rank.getValue();
    if (rankValue.getZExtValue() > limits::kMaxTensorRank)
      return emitError(unknownLoc, "OpTypeTensorARM rank ")
             << rankValue.getZExtValue() << " exceeds the limit of " << limits::kMaxTensorRank;
    // Only the number of dimensions is known, so a rank of 3 gives three entries, each marked as
    // dynamic.
    shape.append(static_cast<size_t>(rankValue.getZExtValue()), kDynamicSize);
  } else if (zarn::failed(state->readTensorShape(operands[3], shape))) {
    return zarn::failure();
  }
  // The charge is made once the number of dimensions is known and before the type is built, so a
  // module that runs out of budget is refused without creating the type.
  if (zarn::failed(state->chargeTensorDimensions(shape.size(), operands[0])))
    return zarn::failure();
  typeMap[operands[0]] = TensorArmType::getChecked(shape, elementType);
  return zarn::success();
}

// The budget is a member of State, so it is shared by the tensor types of a run and is not renewed
// for each one. The size of the binary goes into the decision along with the count; the id serves
// only to name the instruction in the error.
zarn::LogicalResult Deserializer::State::chargeTensorDimensions(size_t count, uint32_t id) {
  if (tensorDimensions.spend(count, d.binary.size())) return zarn::success();
  return refuseRunBound(emitError(d.unknownLoc, "OpTypeTensorARM <id> ") << id, tensorDimensions,
                        "hold", "tensor dimensions");
}

// Appends the dimensions of a constant array to shape. After a failure shape may hold the
// dimensions read so far, so the caller must not use it; processTensorARMType returns at once.
zarn::LogicalResult Deserializer::State::readTensorShape(uint32_t shapeId,
                                                         zarn::SmallVectorImpl<int64_t> &shape) {
  const auto *constant = d.constantMap.getPointer(shapeId);
  // An undefined id and a constant that is not an array both end as a null ArrayAttr, and so share
  // one error.
  ArrayAttr dims = constant ? dyn_cast_or_null<ArrayAttr>(constant->first) : ArrayAttr();
  if (!dims)
    return emitError(d.unknownLoc,
                     "OpTypeTensorARM shape must come from a constant instruction of type "
                     "OpTypeArray");
  // Tested before the reserve, so the room taken is bounded by the limit and not by the length of
  // the constant.
  if (dims.size() > limits::kMaxTensorRank)
    return emitError(d.unknownLoc, "OpTypeTensorARM rank ")
           << dims.size() << " exceeds the limit of " << limits::kMaxTensorRank;
  shape.reserve(dims.size());
  for (Attribute dim : dims) {
    IntegerAttr size = dyn_cast_or_null<IntegerAttr>(dim);
    if (!size)
      return emitError(d.unknownLoc, "OpTypeTensorARM shape has an invalid dimension size");
    // Signed at the constant's width, so that a 32-bit all-ones is the dynamic -1; a wider
    // constant is not cut to its low word, which would give another size.
    int64_t value = size.getValue().getSExtValue();
    // For example, a 64-bit dimension of 4294967301 is refused here, where its low word would have
    // passed as 5.
    if (!fitsInInt32(value))
      return emitError(d.unknownLoc, "OpTypeTensorARM shape has a dimension size of ")
             << value << ", which exceeds 32 bits";
    shape.push_back(value);
  }
  return zarn::success();
}

// Operands are the result id, the number of inputs and one flat list of types, inputs first and
// outputs after them.
zarn::LogicalResult Deserializer::processGraphTypeARM(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() <= 1)
    return emitError(unknownLoc,
                     "OpTypeGraphARM must have at least 2 operands (result_id, num_inputs, "
                     "(inout0_type, inout1_type, ...))")
           << operands.size();
  zarn::SmallVector<Type, 8> types;
  types.reserve(operands.size() - 2);
  for (uint32_t id : operands.drop_front(2)) {
    Type type = getType(id);
    if (!type)
      return emitError(unknownLoc, "OpTypeGraphARM references undefined element type.") << id;
    types.push_back(type);
  }
  // take_front and drop_front need a count no larger than the list. With five types and a count of
  // 2 the graph has two inputs and three outputs; with three types and a count of 5 all three
  // become inputs and no outputs remain.
  size_t numInputs = std::min<size_t>(operands[1], types.size());
  zarn::ArrayRef<Type> all(types);
  typeMap[operands[0]] =
      GraphType::get(context, all.take_front(numInputs), all.drop_front(numInputs));
  return zarn::success();
}

// Only the element type is a type id. Scope, rows, columns and use are ids of constants, so those
// constants must have been processed first.
zarn::LogicalResult Deserializer::processCooperativeMatrixTypeKHR(
    zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 6)
    return emitError(unknownLoc,
                     "OpTypeCooperativeMatrixKHR must have element type, scope, row and column "
                     "parameters, and use");
  Type elementType = getType(operands[1]);
  if (!elementType)
    return emitError(unknownLoc, "OpTypeCooperativeMatrixKHR references undefined <id> ")
           << operands[1];

  // A missing constant, one that is not an integer, one wider than 32 bits in value and a number
  // that names no scope all leave the optional empty and share the error below. The width test
  // comes before the cast, or 4294967297 would be read as scope 1.
  IntegerAttr scopeAttr = getConstantInt(operands[2]);
  std::optional<Scope> scope;
  if (scopeAttr && fitsInUint32(scopeAttr.getValue()))
    scope = symbolizeScope(static_cast<uint32_t>(scopeAttr.getValue().getZExtValue()));
  if (!scope)
    return emitError(unknownLoc, "OpTypeCooperativeMatrixKHR references undefined scope <id> ")
           << operands[2];
  // getConstantInt gives a null attribute for an undefined or non-integer constant. All three are
  // tested before the loop below reads a value from any of them.
  IntegerAttr rows = getConstantInt(operands[3]);
  IntegerAttr columns = getConstantInt(operands[4]);
  IntegerAttr useAttr = getConstantInt(operands[5]);
  if (!rows)
    return emitError(unknownLoc,
                     "OpTypeCooperativeMatrixKHR `Rows` references undefined constant <id> ")
           << operands[3];
  if (!columns)
    return emitError(unknownLoc,
                     "OpTypeCooperativeMatrixKHR `Columns` references undefined constant <id> ")
           << operands[4];
  if (!useAttr)
    return emitError(unknownLoc,
                     "OpTypeCooperativeMatrixKHR `Use` references undefined constant <id> ")
           << operands[5];
  // A wider constant is not cut to its low word: that would give another size.
  for (auto [name, attr] : {std::pair{"Rows", rows}, {"Columns", columns}, {"Use", useAttr}})
    if (!fitsInUint32(attr.getValue()))
      return emitError(unknownLoc, "OpTypeCooperativeMatrixKHR `")
             << name << "` holds " << attr.getValue().getZExtValue() << ", which exceeds 32 bits";
  std::optional<CooperativeMatrixUseKHR> use =
      symbolizeCooperativeMatrixUseKHR(static_cast<uint32_t>(useAttr.getValue().getZExtValue()));
  // The number fits in 32 bits at this point but need not name a known use.
  if (!use)
    return emitError(unknownLoc, "OpTypeCooperativeMatrixKHR references undefined use <id> ")
           << operands[5];
  CooperativeMatrixType type = CooperativeMatrixType::getChecked(
      elementType, static_cast<uint32_t>(rows.getValue().getZExtValue()),
      static_cast<uint32_t>(columns.getValue().getZExtValue()), *scope, *use);
  if (!type)
    return emitError(unknownLoc,
                     "OpTypeCooperativeMatrixKHR must have at least 1 row and 1 "
                     "column, not ")
           << rows.getValue().getZExtValue() << "x" << columns.getValue().getZExtValue();
  typeMap[operands[0]] = type;
  return zarn::success();
}

// Records only that the id is announced as a pointer. Nothing is entered in typeMap, so getType
// still gives null for the id, and the OpTypePointer that defines it later is not taken for a
// duplicate.
zarn::LogicalResult Deserializer::processTypeForwardPointer(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 2)
    return emitError(unknownLoc, "OpTypeForwardPointer instruction must have two operands");
  typeForwardPointerIds.insert(operands[0]);
  return zarn::success();
}

}  // namespace vesk::spirv

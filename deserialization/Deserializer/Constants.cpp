#include <optional>

#include "Deserializer/Limits.h"
#include "Deserializer/State.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// A 64-bit value takes two words, low-order word first; a narrower one takes one word.
constexpr unsigned kTwoWordWidth = 64;
constexpr unsigned kMaxOneWordWidth = 32;
constexpr size_t kOneWordValueOperands = 3;
constexpr size_t kTwoWordValueOperands = 4;
// Constituents kept inline before a composite constant allocates.
constexpr size_t kInlineConstituents = 16;

zarn::LogicalResult checkValueWords(Location loc, zarn::StringRef opName, unsigned width,
                                    size_t operandCount) {
  if (width == kTwoWordWidth) {
    if (operandCount != kTwoWordValueOperands)
      return emitError(loc, opName) << " should have 2 parameters for 64-bit values";
    return zarn::success();
  }
  if (width > kMaxOneWordWidth) return emitError(loc, "unsupported OpConstant bitwidth: ") << width;
  if (operandCount != kOneWordValueOperands)
    return emitError(loc, opName)
           << " should have 1 parameter for values with no more than 32 bits";
  return zarn::success();
}

// The composite types that OpConstantComposite makes constants of: their constituents are
// known in number and type. A tensor needs its whole shape for that.
std::optional<CompositeType> compositeConstantType(Type type) {
  if (auto tensorType = dyn_cast<TensorArmType>(type)) {
    if (tensorType.getRank() == 0 || !tensorType.hasStaticShape()) return std::nullopt;
  } else if (!isa<VectorType, ArrayType, MatrixType, StructType>(type)) {
    return std::nullopt;
  }
  return cast<CompositeType>(type);
}

// The one value that a constituent repeats, or null when its elements differ.
Attribute repeatedValueOf(Attribute constituent) {
  auto dense = dyn_cast<DenseElementsAttr>(constituent);
  if (!dense) return constituent;
  return dense.isSplat() ? dense.getSplatValue() : Attribute();
}

// The one value that all the constituents of a tensor constant repeat, or null.
Attribute repeatedValueOf(zarn::ArrayRef<Attribute> constituents) {
  Attribute repeated = repeatedValueOf(constituents.front());
  for (Attribute constituent : constituents.drop_front()) {
    if (!repeated) break;
    if (repeatedValueOf(constituent) != repeated) repeated = Attribute();
  }
  return repeated;
}

// The `total` elements of a tensor constant, its constituents flattened in row order; none when
// they hold more. Those of a tensor of tensors or vectors do: each is an element of its own, which
// no tensor constant holds, and a splat among them may stand for billions of elements that would
// be copied only to be refused.
std::optional<zarn::SmallVector<Attribute, 0>> flattenTensorConstituents(
    zarn::ArrayRef<Attribute> constituents, size_t total) {
  zarn::SmallVector<Attribute, 0> elements;
  elements.reserve(total);
  for (Attribute constituent : constituents) {
    auto dense = dyn_cast<DenseElementsAttr>(constituent);
    uint64_t count = dense ? static_cast<uint64_t>(dense.getNumElements()) : 1;
    if (count > total - elements.size()) return std::nullopt;
    if (!dense) {
      elements.push_back(constituent);
    } else if (dense.isSplat()) {
      elements.append(static_cast<size_t>(count), dense.getSplatValue());
    } else {
      zarn::ArrayRef<Attribute> stored = dense.getStoredElements();
      elements.append(stored.begin(), stored.end());
    }
  }
  return elements;
}
}  // namespace

zarn::LogicalResult Deserializer::processConstant(zarn::ArrayRef<uint32_t> operands, bool isSpec) {
  zarn::StringRef opName = isSpec ? "OpSpecConstant" : "OpConstant";
  if (operands.size() < 2)
    return emitError(unknownLoc, opName) << " must have type <id> and result <id>";
  if (operands.size() == 2)
    return emitError(unknownLoc, opName) << " must have at least 1 more parameter";
  Type type = typeMap.lookup(operands[0]);
  if (!type) return emitError(unknownLoc, "undefined result type from <id> ") << operands[0];

  auto floatType = dyn_cast<FloatType>(type);
  if (!isa<IntegerType>(type) && !floatType)
    return emitError(
        unknownLoc, "OpConstant can only generate values of scalar integer or floating-point type");
  unsigned width = type.getIntOrFloatBitWidth();
  if (zarn::failed(checkValueWords(unknownLoc, opName, width, operands.size())))
    return zarn::failure();

  uint64_t bits = operands[2];
  if (width == kTwoWordWidth) bits |= uint64_t{operands[3]} << 32;
  zarn::APInt pattern(width, bits);
  Attribute value = floatType ? Attribute(opBuilder.getFloatAttr(
                                    type, zarn::APFloat(floatType.getFloatSemantics(), pattern)))
                              : Attribute(opBuilder.getIntegerAttr(type, pattern));
  if (isSpec) return zarn::success(bool(createSpecConstant(unknownLoc, operands[1], value)));
  // An integer's uses get their attributes now, while its value is in the cache. Its dictionary
  // is kept on the value, not in a table, so one that no function uses costs little.
  if (constantMap.try_emplace(operands[1], value, type).second && !floatType)
    state->prepareConstantUses(operands[1], value, type);
  state->markId(operands[1], State::kConstantId);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processConstantBool(bool value, zarn::ArrayRef<uint32_t> operands,
                                                      bool isSpec) {
  if (operands.size() != 2)
    return emitError(unknownLoc, "Op")
           << (isSpec ? "Spec" : "") << "Constant" << (value ? "True" : "False")
           << " must have type <id> and result <id>";
  BoolAttr attr = opBuilder.getBoolAttr(value);
  if (isSpec) return zarn::success(bool(createSpecConstant(unknownLoc, operands[1], attr)));
  constantMap.try_emplace(operands[1], attr, opBuilder.getI1Type());
  state->markId(operands[1], State::kConstantId);
  return zarn::success();
}

Type Deserializer::State::getCompositeType(zarn::ArrayRef<uint32_t> operands,
                                           zarn::StringRef instruction) {
  if (operands.size() <= 1) {
    emitError(d.unknownLoc, instruction) << " must have type <id> and result <id>";
    return {};
  }
  if (operands.size() == 2) {
    emitError(d.unknownLoc, instruction) << " must have at least 1 parameter";
    return {};
  }
  Type type = d.typeMap.lookup(operands[0]);
  if (!type) emitError(d.unknownLoc, "undefined result type from <id> ") << operands[0];
  return type;
}

zarn::FailureOr<Attribute> Deserializer::State::tensorConstantValue(
    TensorArmType type, zarn::ArrayRef<Attribute> constituents, uint32_t id) {
  // One element stands for the whole tensor when all the constituents repeat one value.
  if (Attribute repeated = repeatedValueOf(constituents))
    return Attribute(DenseElementsAttr::getChecked(type, zarn::ArrayRef<Attribute>(repeated)));
  std::optional<int64_t> total = type.getNumElementsChecked();
  if (!total || static_cast<uint64_t>(*total) > limits::kMaxConstantElements)
    return emitError(d.unknownLoc, "OpConstantComposite of type ")
           << type << " has more than " << limits::kMaxConstantElements << " elements";
  if (!flattenedElements.spend(static_cast<uint64_t>(*total), d.binary.size()))
    return refuseRunBound(emitError(d.unknownLoc, "OpConstantComposite <id> ") << id,
                          flattenedElements, "flatten", "tensor elements");
  std::optional<zarn::SmallVector<Attribute, 0>> elements =
      flattenTensorConstituents(constituents, static_cast<size_t>(*total));
  // Null: the caller refuses constituents that do not form the constant.
  if (!elements) return Attribute();
  return Attribute(DenseElementsAttr::getChecked(type, *elements));
}

zarn::LogicalResult Deserializer::processConstantComposite(zarn::ArrayRef<uint32_t> operands) {
  Type type = state->getCompositeType(operands, "OpConstantComposite");
  if (!type) return zarn::failure();

  zarn::ArrayRef<uint32_t> ids = operands.drop_front(2);
  zarn::SmallVector<Attribute, kInlineConstituents> constituents;
  zarn::SmallVector<Type, kInlineConstituents> constituentTypes;
  constituents.reserve(ids.size());
  constituentTypes.reserve(ids.size());
  for (uint32_t id : ids) {
    const auto *constant = constantMap.getPointer(id);
    if (!constant)
      return emitError(unknownLoc, "OpConstantComposite component <id> ")
             << id << " must come from a normal constant";
    constituents.push_back(constant->first);
    constituentTypes.push_back(constant->second);
  }

  std::optional<CompositeType> composite = compositeConstantType(type);
  if (!composite) return emitError(unknownLoc, "unsupported OpConstantComposite type: ") << type;
  if (composite->getNumElements() != ids.size())
    return emitError(unknownLoc, "OpConstantComposite of type ")
           << type << " expects " << composite->getNumElements() << " constituents but found "
           << ids.size();
  // Only a struct's constituents differ in type. The others' is asked for once: a tensor's is a
  // tensor type of the inner dimensions, made and uniqued anew at each ask.
  bool perMember = isa<StructType>(type);
  Type expected = perMember ? Type() : composite->getElementType(0);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (perMember) expected = composite->getElementType(static_cast<unsigned>(i));
    if (constituentTypes[i] != expected)
      return emitError(unknownLoc, "OpConstantComposite component <id> ")
             << ids[i] << " has type " << constituentTypes[i] << " where " << type << " expects "
             << expected;
  }

  Attribute value;
  if (auto tensorType = dyn_cast<TensorArmType>(type)) {
    zarn::FailureOr<Attribute> tensor =
        state->tensorConstantValue(tensorType, constituents, operands[1]);
    if (zarn::failed(tensor)) return zarn::failure();
    value = *tensor;
  } else if (auto vectorType = dyn_cast<VectorType>(type)) {
    value = DenseElementsAttr::getChecked(vectorType, constituents);
  } else {
    value = opBuilder.getArrayAttr(constituents);
  }
  if (!value)
    return emitError(unknownLoc, "OpConstantComposite constituents do not form a constant of type ")
           << type;
  constantMap.try_emplace(operands[1], value, type);
  state->markId(operands[1], State::kConstantId);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processConstantCompositeReplicateEXT(
    zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 3)
    return emitError(unknownLoc, "OpConstantCompositeReplicateEXT expects 3 operands but found ")
           << operands.size();
  Type type = typeMap.lookup(operands[0]);
  if (!type) return emitError(unknownLoc, "undefined result type from <id> ") << operands[0];
  if (!isa<CompositeType>(type))
    return emitError(unknownLoc, "result type from <id> is not a composite type") << operands[0];

  Attribute constituent;
  if (const auto *constant = constantMap.getPointer(operands[2]))
    constituent = constant->first;
  else if (auto replicated = constantCompositeReplicateMap.find(operands[2]);
           replicated != constantCompositeReplicateMap.end())
    constituent = replicated->second.first;
  if (!constituent)
    return emitError(unknownLoc, "OpConstantCompositeReplicateEXT operand <id> ")
           << operands[2]
           << " must come from a normal constant or a OpConstantCompositeReplicateEXT";
  constantCompositeReplicateMap.try_emplace(operands[1], constituent, type);
  state->markId(operands[1], State::kConstantCompositeReplicateId);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processConstantNull(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != 2)
    return emitError(unknownLoc, "OpConstantNull must only have type <id> and result <id>");
  Type type = typeMap.lookup(operands[0]);
  if (!type) return emitError(unknownLoc, "undefined result type from <id> ") << operands[0];

  // A splat keeps one element, so the null of a vast vector or tensor costs no more than a scalar.
  Attribute value;
  if (type.isIntOrFloat() || isa<VectorType>(type)) {
    value = opBuilder.getZeroAttr(type);
  } else if (auto tensorType = dyn_cast<TensorArmType>(type)) {
    if (Attribute zero = opBuilder.getZeroAttr(tensorType.getElementType()))
      value = DenseElementsAttr::getChecked(tensorType, zero);
  }
  if (!value) return emitError(unknownLoc, "unsupported OpConstantNull type: ") << type;
  constantMap.try_emplace(operands[1], value, type);
  state->markId(operands[1], State::kConstantId);
  return zarn::success();
}

}  // namespace vesk::spirv

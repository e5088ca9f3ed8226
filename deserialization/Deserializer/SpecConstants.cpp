#include <algorithm>
#include <charconv>
#include <iterator>

#include "Deserializer/Limits.h"
#include "Deserializer/State.h"
#include "Deserializer/Symbols.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/SymbolTable.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// OpSpecConstantReplicateCompositeEXT [result type, result, constituent].
constexpr size_t kReplicateWords = 3;
// OpSpecConstantOp [result type, result, opcode, operands...].
constexpr size_t kOperationHeaderWords = 3;

// The result id the enclosed instruction is decoded under, seen only by the emptied `valueMap`.
constexpr uint32_t kPlaceholderResultId = 4294967293u;

// The operations and values that a use makes besides its operands: the SpecConstantOperation and
// the enclosed operation, each with its result, and the yield.
constexpr uint64_t kMadePerUse = 5;
// What an operand word makes: a reference or a constant, and its result. An operand that names an
// operation charges for what that makes besides.
constexpr uint64_t kMadePerOperand = 2;

// "OpSpecConstantOp <id> 30" or, for a composite over one, "OpSpecConstantComposite <id> 12": the
// definition that the budget's refusal names, written without allocating, as every use asks.
class DefinitionName {
 public:
  DefinitionName(Opcode enclosedOpcode, uint32_t id) {
    // A composite over an operation is kept as the construction that each use makes.
    zarn::StringRef instruction = enclosedOpcode == Opcode::OpCompositeConstruct
                                      ? "OpSpecConstantComposite <id> "
                                      : "OpSpecConstantOp <id> ";
    char *end = std::copy(instruction.begin(), instruction.end(), buffer);
    size = static_cast<size_t>(std::to_chars(end, std::end(buffer), id).ptr - buffer);
  }
  zarn::StringRef text() const { return zarn::StringRef(buffer, size); }

 private:
  char buffer[48];
  size_t size;
};

// The instructions the SPIR-V standard lets OpSpecConstantOp enclose, for shaders and kernels.
// Anything else could open a block or a function, name an id, or keep words that die with the use.
bool isEnclosable(Opcode opcode) {
  switch (opcode) {
    case Opcode::OpSConvert:
    case Opcode::OpUConvert:
    case Opcode::OpFConvert:
    case Opcode::OpSNegate:
    case Opcode::OpNot:
    case Opcode::OpIAdd:
    case Opcode::OpISub:
    case Opcode::OpIMul:
    case Opcode::OpUDiv:
    case Opcode::OpSDiv:
    case Opcode::OpUMod:
    case Opcode::OpSRem:
    case Opcode::OpSMod:
    case Opcode::OpShiftRightLogical:
    case Opcode::OpShiftRightArithmetic:
    case Opcode::OpShiftLeftLogical:
    case Opcode::OpBitwiseOr:
    case Opcode::OpBitwiseXor:
    case Opcode::OpBitwiseAnd:
    case Opcode::OpVectorShuffle:
    case Opcode::OpCompositeExtract:
    case Opcode::OpCompositeInsert:
    case Opcode::OpLogicalOr:
    case Opcode::OpLogicalAnd:
    case Opcode::OpLogicalNot:
    case Opcode::OpLogicalEqual:
    case Opcode::OpLogicalNotEqual:
    case Opcode::OpSelect:
    case Opcode::OpIEqual:
    case Opcode::OpINotEqual:
    case Opcode::OpULessThan:
    case Opcode::OpSLessThan:
    case Opcode::OpUGreaterThan:
    case Opcode::OpSGreaterThan:
    case Opcode::OpULessThanEqual:
    case Opcode::OpSLessThanEqual:
    case Opcode::OpUGreaterThanEqual:
    case Opcode::OpSGreaterThanEqual:
    case Opcode::OpQuantizeToF16:
    case Opcode::OpConvertFToS:
    case Opcode::OpConvertSToF:
    case Opcode::OpConvertFToU:
    case Opcode::OpConvertUToF:
    case Opcode::OpConvertPtrToU:
    case Opcode::OpConvertUToPtr:
    case Opcode::OpGenericCastToPtr:
    case Opcode::OpPtrCastToGeneric:
    case Opcode::OpBitcast:
    case Opcode::OpFNegate:
    case Opcode::OpFAdd:
    case Opcode::OpFSub:
    case Opcode::OpFMul:
    case Opcode::OpFDiv:
    case Opcode::OpFRem:
    case Opcode::OpFMod:
    case Opcode::OpAccessChain:
    case Opcode::OpInBoundsAccessChain:
    case Opcode::OpPtrAccessChain:
    case Opcode::OpInBoundsPtrAccessChain:
      return true;
    default:
      return false;
  }
}
}  // namespace

std::string Deserializer::getSpecConstantSymbol(uint32_t id) {
  const zarn::StringRef *name = nameMap.getPointer(id);
  if (name && !name->empty()) return name->str();
  return kSpecConstantSymbolPrefix.str() + std::to_string(id);
}

zarn::LogicalResult Deserializer::State::checkAtModuleLevel(zarn::StringRef instruction) {
  if (isAtModuleLevel()) return zarn::success();
  return emitError(d.unknownLoc, instruction) << " must appear at module level";
}

SpecConstantOp Deserializer::createSpecConstant(Location /*loc*/, uint32_t id,
                                                Attribute defaultValue) {
  State &s = *state;
  if (zarn::failed(s.checkAtModuleLevel("a specialization constant"))) return SpecConstantOp();
  // Unique, so that each use refers to the one definition it names.
  StringAttr symbol = s.claimSymbol(nameMap.lookup(id), kSpecConstantSymbolPrefix, id);
  OperationState state(unknownLoc, SpecConstantOp::getOperationName());
  SpecConstantOp::build(opBuilder, state, symbol, defaultValue);
  auto recorded = decorations.find(id);
  if (recorded != decorations.end())
    for (const NamedAttribute &decoration : recorded->second)
      state.attributes.set(decoration.getName(), decoration.getValue());
  SpecConstantOp constant(opBuilder.create(state));
  specConstMap.insert_or_assign(id, constant);
  s.markId(id, State::kSpecConstantId);
  return constant;
}

SymbolRefAttr Deserializer::State::getSpecConstantConstituent(uint32_t id,
                                                              zarn::StringRef instruction) {
  if (SpecConstantOp constant = d.specConstMap.lookup(id))
    return SymbolRefAttr::get(constant.getSymNameAttr());
  emitError(d.unknownLoc, instruction)
      << " constituent <id> " << id << " must be a scalar specialization constant";
  return SymbolRefAttr();
}

Attribute Deserializer::State::getModuleLevelConstituent(uint32_t id) {
  if (auto constant = d.getConstant(id)) return constant->first;
  StringAttr symbol;
  if (SpecConstantOp scalar = d.specConstMap.lookup(id))
    symbol = scalar.getSymNameAttr();
  else if (SpecConstantCompositeOp composite = d.specConstCompositeMap.lookup(id))
    symbol = composite.getSymNameAttr();
  else if (EXTSpecConstantCompositeReplicateOp replicated =
               d.specConstCompositeReplicateMap.lookup(id))
    symbol = replicated.getSymNameAttr();
  return symbol ? SymbolRefAttr::get(symbol) : Attribute();
}

zarn::LogicalResult Deserializer::processSpecConstantComposite(zarn::ArrayRef<uint32_t> operands) {
  Type type = state->getCompositeType(operands, "OpSpecConstantComposite");
  if (!type) return zarn::failure();
  if (zarn::failed(state->checkAtModuleLevel("OpSpecConstantComposite"))) return zarn::failure();

  zarn::ArrayRef<uint32_t> constituentIds = operands.drop_front(2);
  zarn::SmallVector<Attribute, 8> constituents;
  constituents.reserve(constituentIds.size());
  bool valueAtUseOnly = false;
  for (uint32_t id : constituentIds) {
    if (Attribute constituent = state->getModuleLevelConstituent(id)) {
      constituents.push_back(constituent);
    } else if (specConstOperationMap.contains(id)) {
      valueAtUseOnly = true;
    } else {
      return emitError(unknownLoc, "OpSpecConstantComposite constituent <id> ")
             << id << " must be a constant or a specialization constant";
    }
  }
  uint32_t resultId = operands[1];
  // An OpSpecConstantOp has a value only where it is used; so has a composite over one, which
  // each use constructs there from its constituents.
  if (valueAtUseOnly) {
    SpecConstOperationMaterializationInfo construction{
        Opcode::OpCompositeConstruct, operands[0], {}, 0, {}};
    construction.enclosedOperands.append(constituentIds.begin(), constituentIds.end());
    state->markId(resultId, State::kSpecConstantOperationId);
    if (!specConstOperationMap.try_emplace(resultId, std::move(construction)).second)
      return emitError(unknownLoc, "value with <id>: ")
             << resultId << " is probably defined before.";
    return zarn::success();
  }
  StringAttr symbol =
      state->claimSymbol(nameMap.lookup(resultId), kSpecConstantSymbolPrefix, resultId);
  auto composite = SpecConstantCompositeOp::create(opBuilder, unknownLoc, TypeAttr::get(type),
                                                   symbol, opBuilder.getArrayAttr(constituents));
  specConstCompositeMap.insert_or_assign(resultId, composite);
  state->markId(resultId, State::kSpecConstantCompositeId);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processSpecConstantCompositeReplicateEXT(
    zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != kReplicateWords)
    return emitError(unknownLoc,
                     "OpSpecConstantCompositeReplicateEXT expects 3 operands but found ")
           << operands.size();
  Type type = typeMap.lookup(operands[0]);
  if (!type) return emitError(unknownLoc, "undefined result type from <id> ") << operands[0];
  if (!isa<CompositeType>(type))
    return emitError(unknownLoc, "result type from <id> is not a composite type") << operands[0];
  if (zarn::failed(state->checkAtModuleLevel("OpSpecConstantCompositeReplicateEXT")))
    return zarn::failure();

  SymbolRefAttr constituent =
      state->getSpecConstantConstituent(operands[2], "OpSpecConstantCompositeReplicateEXT");
  if (!constituent) return zarn::failure();
  uint32_t resultId = operands[1];
  StringAttr symbol =
      state->claimSymbol(nameMap.lookup(resultId), kSpecConstantSymbolPrefix, resultId);
  auto replicated = EXTSpecConstantCompositeReplicateOp::create(
      opBuilder, unknownLoc, TypeAttr::get(type), symbol, constituent);
  specConstCompositeReplicateMap.insert_or_assign(resultId, replicated);
  state->markId(resultId, State::kSpecConstantCompositeReplicateId);
  return zarn::success();
}

zarn::LogicalResult Deserializer::processSpecConstantOperation(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < kOperationHeaderWords)
    return emitError(unknownLoc,
                     "OpConstantOperation must have type <id>, result <id>, and operand opcode");
  if (!typeMap.lookup(operands[0]))
    return emitError(unknownLoc, "undefined result type from <id> ") << operands[0];
  auto enclosedOpcode = static_cast<Opcode>(operands[2]);
  if (!isEnclosable(enclosedOpcode)) {
    zarn::StringRef name = stringifyOpcode(enclosedOpcode);
    auto diagnostic = emitError(unknownLoc, "OpSpecConstantOp cannot enclose ");
    if (name.empty())
      diagnostic << "opcode " << operands[2];
    else
      diagnostic << name;
    return diagnostic;
  }

  SpecConstOperationMaterializationInfo info{enclosedOpcode, operands[0], {}, 0, {}};
  info.enclosedOperands.append(operands.begin() + kOperationHeaderWords, operands.end());
  state->markId(operands[1], State::kSpecConstantOperationId);
  if (!specConstOperationMap.try_emplace(operands[1], std::move(info)).second)
    return emitError(unknownLoc, "value with <id>: ")
           << operands[1] << " is probably defined before.";
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::checkSpecConstantOperationUse(uint32_t id) {
  // The enclosed operation goes into the block under construction; outside a body there is none.
  if (!d.curBlock || !d.opBuilder.getInsertionBlock())
    return emitError(d.unknownLoc, "OpSpecConstantOp <id> ")
           << id << " is used outside a function or graph body";
  if (std::find(specConstOperationsInProgress.begin(), specConstOperationsInProgress.end(), id) !=
      specConstOperationsInProgress.end())
    return emitError(d.unknownLoc, "OpSpecConstantOp <id> ") << id << " depends on itself";
  if (specConstOperationsInProgress.size() >= limits::kMaxSpecConstantOperationDepth)
    return emitError(d.unknownLoc, "OpSpecConstantOp <id> ")
           << id << " nests more than " << limits::kMaxSpecConstantOperationDepth
           << " specialization-constant operations";
  return zarn::success();
}

Value Deserializer::materializeSpecConstantOperation(uint32_t id, Opcode enclosedOpcode,
                                                     uint32_t resultTypeId,
                                                     zarn::ArrayRef<uint32_t> enclosedOperands) {
  SpecConstOperationMaterializationInfo operation{enclosedOpcode, resultTypeId, {}, 0, {}};
  operation.enclosedOperands.append(enclosedOperands.begin(), enclosedOperands.end());
  return state->materializeSpecConstantUse(id, operation);
}

bool Deserializer::State::sharesLiterals(
    const SpecConstOperationMaterializationInfo &operation) const {
  // The literals after the operands decode to the same attributes at every use: a use after the
  // first decodes the operands alone and takes the attributes the first made. A decoration of
  // the placeholder, which joins the attributes, keeps every use decoding in full.
  return operation.literalAttributes && !(idKinds.lookup(kPlaceholderResultId) & kDecoratedId);
}

Value Deserializer::State::materializeSpecConstantUse(
    uint32_t id, SpecConstOperationMaterializationInfo &operation) {
  if (zarn::failed(checkSpecConstantOperationUse(id))) return Value();
  // A literal is charged as an operand wherever it is decoded: at the first use, or at every use
  // when the literals are not shared.
  bool shareLiterals = sharesLiterals(operation);
  uint64_t decodedWords =
      shareLiterals ? operation.operandWords : operation.enclosedOperands.size();
  uint64_t made = kMadePerUse + kMadePerOperand * decodedWords;
  DefinitionName name(operation.enclosedOpcode, id);
  if (zarn::failed(chargeDerived(made, name.text()))) return Value();

  // Only what `getValue` materialises resolves inside; the function's values stay out of reach.
  bool outermost = specConstOperationsInProgress.empty();
  if (outermost) d.valueMap.swap(valuesOutsideSpecConstant);
  specConstOperationsInProgress.push_back(id);
  Value result = buildSpecConstantOperation(id, operation, shareLiterals);
  specConstOperationsInProgress.pop_back();
  if (outermost) d.valueMap.swap(valuesOutsideSpecConstant);
  return result;
}

Value Deserializer::State::buildSpecConstantOperation(
    uint32_t id, SpecConstOperationMaterializationInfo &operation, bool shareLiterals) {
  zarn::ArrayRef<uint32_t> decodedOperands = operation.enclosedOperands;
  if (shareLiterals) decodedOperands = decodedOperands.take_front(operation.operandWords);
  zarn::SmallVector<uint32_t, 16> words;
  words.reserve(decodedOperands.size() + 2);
  words.push_back(operation.resultTypeId);
  words.push_back(kPlaceholderResultId);
  words.append(decodedOperands.begin(), decodedOperands.end());
  // Straight to the dispatcher, where every enclosable instruction is routed anyway: the routing
  // would first look at the stream for continuations of a composite construction.
  if (zarn::failed(d.dispatchToAutogenDeserialization(operation.enclosedOpcode, words)))
    return Value();

  // The enclosed operation is the one just created: right before the insertion point, in the
  // block that holds it, which a phi value's predecessor makes another than `curBlock`.
  Value enclosedResult = d.valueMap.lookup(kPlaceholderResultId);
  d.valueMap.erase(kPlaceholderResultId);
  Operation *enclosed = enclosedResult ? enclosedResult.getDefiningOp() : nullptr;
  Block *block = d.opBuilder.getInsertionBlock();
  auto point = d.opBuilder.getInsertionPoint();
  if (!enclosed || enclosed->getBlock() != block || point == block->begin() ||
      &*std::prev(point) != enclosed) {
    emitError(d.unknownLoc, "OpSpecConstantOp <id> ")
        << id << " encloses an instruction that makes no value";
    return Value();
  }
  if (shareLiterals) {
    enclosed->setAttrs(operation.literalAttributes);
  } else if (enclosed->getNumOperands() < operation.enclosedOperands.size()) {
    operation.operandWords = enclosed->getNumOperands();
    operation.literalAttributes = enclosed->getAttrDictionary();
  }

  Location loc = d.createFileLineColLoc(d.opBuilder);
  auto wrapper = SpecConstantOperationOp::create(d.opBuilder, loc, enclosedResult.getType());
  auto *body = Block::create(d.context);
  wrapper.getBody().push_back(body);
  enclosed->moveBefore(body, body->end());
  OpBuilder::InsertionGuard guard(d.opBuilder);
  d.opBuilder.setInsertionPointToEnd(body);
  YieldOp::create(d.opBuilder, loc, enclosedResult);
  return wrapper->getResult(0);
}

}  // namespace vesk::spirv

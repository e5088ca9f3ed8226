/*
 * Builds SPIR-V functions and branches and reads them back. The build methods put operands,
 * successors and attributes into an OperationState, and the getters look attributes up under the
 * same name constants, giving null or a default when one is absent. A plain branch has a shorter
 * path: its create methods make the operation directly and then put it into a block. In
 * conditional branches and switches a successor's position gives its meaning, so the order of the
 * addSuccessors calls matters. A function is built with an empty body, which addEntryBlock extends
 * and eraseBody clears.
 */
#include "vesk/SPIRVDialect/SPIRVControlFlowOps.h"

#include "SPIRVInternal.h"
#include "vesk/IR/OperationSupport.h"
#include "vesk/IR/VeskContext.h"
#include "zarn/SmallVector.h"

namespace vesk::spirv {

namespace {
constexpr zarn::StringRef kSymNameAttr = "sym_name";
constexpr zarn::StringRef kFunctionTypeAttr = "function_type";
constexpr zarn::StringRef kFunctionControlAttr = "function_control";
constexpr zarn::StringRef kArgAttrsAttr = "arg_attrs";
constexpr zarn::StringRef kLinkageAttributesAttr = "linkage_attributes";
constexpr zarn::StringRef kBranchWeightsAttr = "branch_weights";
constexpr zarn::StringRef kLiteralsAttr = "literals";

// getAttributeNames returns references to these arrays, so they need static lifetime.
constexpr zarn::StringRef kFuncAttributeNames[] = {
    kSymNameAttr, kFunctionTypeAttr, kFunctionControlAttr, kArgAttrsAttr, kLinkageAttributesAttr};
constexpr zarn::StringRef kBranchConditionalAttributeNames[] = {kBranchWeightsAttr};
constexpr zarn::StringRef kSwitchAttributeNames[] = {kLiteralsAttr};
}  // namespace

//===--- FuncOp ---===//

zarn::ArrayRef<zarn::StringRef> FuncOp::getAttributeNames() { return kFuncAttributeNames; }

void FuncOp::build(OpBuilder& builder, OperationState& state, zarn::StringRef name,
                   FunctionType type, FunctionControl control,
                   zarn::ArrayRef<NamedAttribute> attributes) {
  state.addAttribute(kSymNameAttr, builder.getStringAttr(name));
  state.addAttribute(kFunctionTypeAttr, builder.getTypeAttr(type));
  state.addAttribute(kFunctionControlAttr, FunctionControlAttr::get(builder.getContext(), control));
  // Argument dictionaries and linkage have no parameter of their own; a caller can hand them in
  // through this list, under the names above.
  state.addAttributes(attributes);
  // An empty region; the operation makes it, so no region is allocated apart.
  state.numRegions = 1;
}

zarn::StringRef FuncOp::getSymName() const {
  auto name = getOperation()->getAttrOfType<StringAttr>(kSymNameAttr);
  return name ? name.getValue() : zarn::StringRef();
}

FunctionType FuncOp::getFunctionType() const {
  auto type = getOperation()->getAttrOfType<TypeAttr>(kFunctionTypeAttr);
  // Null both when the attribute is absent and when it holds some other type, so callers have to
  // test the result, as addEntryBlock does.
  return type ? dyn_cast<FunctionType>(type.getValue()) : FunctionType();
}

FunctionControl FuncOp::getFunctionControl() const {
  auto control = getOperation()->getAttrOfType<FunctionControlAttr>(kFunctionControlAttr);
  return control ? control.getValue() : FunctionControl::None;
}

LinkageAttributesAttr FuncOp::getLinkageAttributes() const {
  return getOperation()->getAttrOfType<LinkageAttributesAttr>(kLinkageAttributesAttr);
}

// Appends at the back, so the new block is the entry only if the region was empty. It gets one
// argument per input, in order, all at the same location.
Block* detail::appendEntryBlock(Region& body, TypeRange inputs, Location loc) {
  auto* block = Block::create(body.getContext());
  body.push_back(block);
  for (Type input : inputs) block->addArgument(input, loc);
  return block;
}

Block* FuncOp::addEntryBlock() {
  FunctionType type = getFunctionType();
  return detail::appendEntryBlock(getBody(), type ? type.getInputs() : TypeRange(), getLoc());
}

// The region itself stays, empty, so addEntryBlock can start a new body.
void FuncOp::eraseBody() {
  Region& body = getBody();
  // Branches between the blocks go first, so that no block is freed while another names it.
  body.dropAllReferences();
  while (!body.empty()) body.back().erase();
}

ArrayAttr FuncOp::getArgAttrsAttr() const {
  return getOperation()->getAttrOfType<ArrayAttr>(kArgAttrsAttr);
}

// Gives null for a function without argument attributes, for an index past the end (index 2 of two
// entries) and for an entry that is no dictionary.
DictionaryAttr FuncOp::getArgAttrDict(unsigned index) const {
  ArrayAttr all = getArgAttrsAttr();
  if (!all || index >= all.size()) return DictionaryAttr();
  return dyn_cast<DictionaryAttr>(all[index]);
}

// Replaces the whole array. Entry i belongs to argument i, so a null entry becomes an empty
// dictionary instead of being dropped: (d, null) is stored as [d, {}].
void FuncOp::setAllArgAttrs(zarn::ArrayRef<Attribute> dictionaries) {
  VeskContext* ctx = getContext();
  zarn::SmallVector<Attribute, 8> entries(dictionaries.begin(), dictionaries.end());
  for (Attribute& entry : entries)
    if (!entry) entry = DictionaryAttr::get(ctx);
  getOperation()->setAttr(kArgAttrsAttr, ArrayAttr::get(ctx, entries));
}

//===--- Branches ---===//

namespace {
// The weights keep their bits but become signed: 4294967295 is stored as -1, so a reader has to
// cast back to uint32_t.
ArrayAttr makeWeightsAttr(Builder& builder, std::pair<uint32_t, uint32_t> weights) {
  Attribute pair[] = {builder.getI32IntegerAttr(static_cast<int32_t>(weights.first)),
                      builder.getI32IntegerAttr(static_cast<int32_t>(weights.second))};
  return builder.getArrayAttr(pair);
}

ArrayAttr makeLiteralsAttr(Builder& builder, zarn::ArrayRef<int32_t> caseValues) {
  zarn::SmallVector<Attribute, 16> literals;
  literals.reserve(caseValues.size());
  for (int32_t value : caseValues) literals.push_back(builder.getI32IntegerAttr(value));
  return builder.getArrayAttr(literals);
}
}  // namespace

void BranchOp::build(OpBuilder&, OperationState& state, Block* target, ValueRange targetOperands) {
  state.addSuccessors(target, targetOperands);
}

namespace {
// A branch in no block.
Operation* makeBranch(Location loc, Block* target, ValueRange targetOperands) {
  OperationName name = loc.getContext()->getOperationName<BranchOp>();
  // The gathered values may lie in this buffer, so it has to live until createBranch has taken
  // them.
  zarn::SmallVector<Value, 4> storage;
  zarn::ArrayRef<Value> values = targetOperands.gather(storage);
  return Operation::createBranch(loc, name, target, values.data(),
                                 static_cast<unsigned>(values.size()));
}
}  // namespace

BranchOp BranchOp::create(OpBuilder& builder, Location loc, Block* target,
                          ValueRange targetOperands) {
  return BranchOp(builder.insert(makeBranch(loc, target, targetOperands)));
}

BranchOp BranchOp::createAtEnd(Block* block, Location loc, Block* target,
                               ValueRange targetOperands) {
  Operation* op = makeBranch(loc, target, targetOperands);
  block->push_back(op);
  return BranchOp(op);
}

zarn::ArrayRef<zarn::StringRef> BranchConditionalOp::getAttributeNames() {
  return kBranchConditionalAttributeNames;
}

void BranchConditionalOp::build(OpBuilder& builder, OperationState& state, Value condition,
                                Block* trueBlock, ValueRange trueOperands, Block* falseBlock,
                                ValueRange falseOperands,
                                std::optional<std::pair<uint32_t, uint32_t>> weights) {
  // Successor 0 is the true target and successor 1 the false one, each with its own operands.
  // Without weights the attribute is left out, and getBranchWeightsAttr returns null.
  state.addOperands(condition);
  state.addSuccessors(trueBlock, trueOperands);
  state.addSuccessors(falseBlock, falseOperands);
  if (weights) state.addAttribute(kBranchWeightsAttr, makeWeightsAttr(builder, *weights));
}

DictionaryAttr BranchConditionalOp::getWeightsDictionary(Builder& builder,
                                                         std::pair<uint32_t, uint32_t> weights) {
  return builder.getDictionaryAttr(
      builder.getNamedAttr(kBranchWeightsAttr, makeWeightsAttr(builder, weights)));
}

ArrayAttr BranchConditionalOp::getBranchWeightsAttr() const {
  return getOperation()->getAttrOfType<ArrayAttr>(kBranchWeightsAttr);
}

zarn::ArrayRef<zarn::StringRef> SwitchOp::getAttributeNames() { return kSwitchAttributeNames; }

// The default target is successor 0 and case i is successor i + 1, matched by literal i, so
// caseValues and caseTargets must be equally long and in the same order. A case without an operand
// group passes no values: with three targets and one group, the last two get an empty range.
void SwitchOp::build(OpBuilder& builder, OperationState& state, Value selector,
                     Block* defaultTarget, ValueRange defaultOperands,
                     zarn::ArrayRef<int32_t> caseValues, BlockRange caseTargets,
                     zarn::ArrayRef<ValueRange> caseOperands) {
  state.addOperands(selector);
  state.addSuccessors(defaultTarget, defaultOperands);
  for (size_t i = 0; i < caseTargets.size(); ++i)
    state.addSuccessors(caseTargets[i], i < caseOperands.size() ? caseOperands[i] : ValueRange());
  state.addAttribute(kLiteralsAttr, makeLiteralsAttr(builder, caseValues));
}

SwitchOp SwitchOp::create(OpBuilder& builder, Location loc, Value selector, Block* defaultTarget,
                          ValueRange defaultOperands, zarn::ArrayRef<int32_t> caseValues,
                          BlockRange caseTargets, zarn::ArrayRef<ValueRange> caseOperands) {
  zarn::SmallVector<Block*, 16> successors;
  successors.reserve(caseTargets.size() + 1);
  successors.push_back(defaultTarget);
  successors.append(caseTargets.begin(), caseTargets.end());
  // Groups are given either for every successor or for none.
  zarn::SmallVector<ValueRange, 16> groups;
  // Once filled, groups lines up with successors: three cases and one case group give four
  // entries, the default's first and the last two empty. A caseOperands list that holds only empty
  // ranges still takes this path.
  if (!defaultOperands.empty() || !caseOperands.empty()) {
    groups.push_back(defaultOperands);
    for (size_t i = 0; i < caseTargets.size(); ++i)
      groups.push_back(i < caseOperands.size() ? caseOperands[i] : ValueRange());
  }
  return create(builder, loc, selector, makeLiteralsAttr(builder, caseValues),
                BlockRange(zarn::ArrayRef<Block*>(successors)), groups);
}

DictionaryAttr SwitchOp::getLiteralsDictionary(Builder& builder, ArrayAttr literals) {
  return builder.getDictionaryAttr(builder.getNamedAttr(kLiteralsAttr, literals));
}

// Entry i is the value for successor i + 1, since the default has no literal.
ArrayAttr SwitchOp::getLiteralsAttr() const {
  return getOperation()->getAttrOfType<ArrayAttr>(kLiteralsAttr);
}

}  // namespace vesk::spirv

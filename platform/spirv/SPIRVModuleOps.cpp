/*
 * Implements module-level operations: specialization constants, the operations that use them,
 * entry points and execution modes. Each build puts its arguments into an OperationState as
 * attributes, operands or result types, and the getters look attributes up under the same name
 * constants. Constants and functions are referred to by symbol attributes, not by pointers, and
 * nothing here checks that the symbol resolves. The two execution mode operations share one
 * template, instantiated at the end.
 */
#include "vesk/SPIRVDialect/SPIRVModuleOps.h"

#include "vesk/IR/OperationSupport.h"

namespace vesk::spirv {

namespace {
constexpr zarn::StringRef kSymNameAttr = "sym_name";
constexpr zarn::StringRef kDefaultValueAttr = "default_value";
constexpr zarn::StringRef kTypeAttr = "type";
constexpr zarn::StringRef kConstituentsAttr = "constituents";
constexpr zarn::StringRef kConstituentAttr = "constituent";
constexpr zarn::StringRef kSpecConstAttr = "spec_const";
constexpr zarn::StringRef kExecutionModelAttr = "execution_model";
constexpr zarn::StringRef kFnAttr = "fn";
constexpr zarn::StringRef kInterfaceAttr = "interface";
constexpr zarn::StringRef kExecutionModeAttr = "execution_mode";
constexpr zarn::StringRef kValuesAttr = "values";

// Each of these arrays lists the attributes that the matching build stores, so an attribute added
// to a build belongs in its array too. They have static storage because getAttributeNames returns
// a view of them, not a copy.
constexpr zarn::StringRef kSpecConstantAttributeNames[] = {kSymNameAttr, kDefaultValueAttr};
constexpr zarn::StringRef kCompositeAttributeNames[] = {kTypeAttr, kSymNameAttr, kConstituentsAttr};
constexpr zarn::StringRef kReplicateAttributeNames[] = {kTypeAttr, kSymNameAttr, kConstituentAttr};
constexpr zarn::StringRef kReferenceOfAttributeNames[] = {kSpecConstAttr};
constexpr zarn::StringRef kEntryPointAttributeNames[] = {kExecutionModelAttr, kFnAttr,
                                                         kInterfaceAttr};
constexpr zarn::StringRef kExecutionModeAttributeNames[] = {kFnAttr, kExecutionModeAttr,
                                                            kValuesAttr};

// Shared by both composite constants. A missing attribute gives a null Type, which the caller has
// to test for before use.
Type typeOf(const Operation* op) {
  auto attr = op->getAttrOfType<TypeAttr>(kTypeAttr);
  return attr ? attr.getValue() : Type();
}
}  // namespace

//===--- Specialization constants ---===//

zarn::ArrayRef<zarn::StringRef> SpecConstantOp::getAttributeNames() {
  return kSpecConstantAttributeNames;
}

void SpecConstantOp::build(OpBuilder&, OperationState& state, StringAttr symName,
                           Attribute defaultValue) {
  state.addAttribute(kSymNameAttr, symName);
  state.addAttribute(kDefaultValueAttr, defaultValue);
}

StringAttr SpecConstantOp::getSymNameAttr() const {
  return getOperation()->getAttrOfType<StringAttr>(kSymNameAttr);
}

// Read without a filter on the attribute's kind, because build accepts any Attribute; the caller
// has to cast it.
Attribute SpecConstantOp::getDefaultValue() const {
  return getOperation()->getAttr(kDefaultValueAttr);
}

zarn::ArrayRef<zarn::StringRef> SpecConstantCompositeOp::getAttributeNames() {
  return kCompositeAttributeNames;
}

// The composite's type is stored as an attribute and no result type is added, so the operation has
// no result. Other operations reach the constant through its symbol name.
void SpecConstantCompositeOp::build(OpBuilder&, OperationState& state, TypeAttr type,
                                    StringAttr symName, ArrayAttr constituents) {
  state.addAttribute(kTypeAttr, type);
  state.addAttribute(kSymNameAttr, symName);
  state.addAttribute(kConstituentsAttr, constituents);
}

Type SpecConstantCompositeOp::getType() const { return typeOf(getOperation()); }

StringAttr SpecConstantCompositeOp::getSymNameAttr() const {
  return getOperation()->getAttrOfType<StringAttr>(kSymNameAttr);
}

ArrayAttr SpecConstantCompositeOp::getConstituents() const {
  return getOperation()->getAttrOfType<ArrayAttr>(kConstituentsAttr);
}

zarn::ArrayRef<zarn::StringRef> EXTSpecConstantCompositeReplicateOp::getAttributeNames() {
  return kReplicateAttributeNames;
}

// Keeps one symbol for all constituents where SpecConstantCompositeOp keeps an array, so the
// number of constituents has to come from the type.
void EXTSpecConstantCompositeReplicateOp::build(OpBuilder&, OperationState& state, TypeAttr type,
                                                StringAttr symName, SymbolRefAttr constituent) {
  state.addAttribute(kTypeAttr, type);
  state.addAttribute(kSymNameAttr, symName);
  state.addAttribute(kConstituentAttr, constituent);
}

Type EXTSpecConstantCompositeReplicateOp::getType() const { return typeOf(getOperation()); }

StringAttr EXTSpecConstantCompositeReplicateOp::getSymNameAttr() const {
  return getOperation()->getAttrOfType<StringAttr>(kSymNameAttr);
}

SymbolRefAttr EXTSpecConstantCompositeReplicateOp::getConstituent() const {
  return getOperation()->getAttrOfType<SymbolRefAttr>(kConstituentAttr);
}

//===--- Uses ---===//

zarn::ArrayRef<zarn::StringRef> ReferenceOfOp::getAttributeNames() {
  return kReferenceOfAttributeNames;
}

// Turns a symbol into a value that other operations can take as an operand. The type becomes the
// result type and is not compared here with the type of the constant.
void ReferenceOfOp::build(OpBuilder&, OperationState& state, Type type, SymbolRefAttr specConst) {
  state.addTypes(type);
  state.addAttribute(kSpecConstAttr, specConst);
}

SymbolRefAttr ReferenceOfOp::getSpecConst() const {
  return getOperation()->getAttrOfType<SymbolRefAttr>(kSpecConstAttr);
}

void SpecConstantOperationOp::build(OpBuilder&, OperationState& state, Type resultType) {
  state.addTypes(resultType);
  // The operation makes the empty region itself, so none is allocated apart.
  state.numRegions = 1;
}

void YieldOp::build(OpBuilder&, OperationState& state, Value operand) {
  state.addOperands(operand);
}

//===--- Entry points and execution modes ---===//

zarn::ArrayRef<zarn::StringRef> EntryPointOp::getAttributeNames() {
  return kEntryPointAttributeNames;
}

void EntryPointOp::build(OpBuilder&, OperationState& state, ExecutionModelAttr model,
                         SymbolRefAttr fn, ArrayAttr interface) {
  state.addAttribute(kExecutionModelAttr, model);
  state.addAttribute(kFnAttr, fn);
  // The interface is stored as given, so an entry point without interface variables is best told
  // by an empty array; a null from getInterface means the attribute is absent or of another kind.
  state.addAttribute(kInterfaceAttr, interface);
}

SymbolRefAttr EntryPointOp::getFn() const {
  return getOperation()->getAttrOfType<SymbolRefAttr>(kFnAttr);
}

ArrayAttr EntryPointOp::getInterface() const {
  return getOperation()->getAttrOfType<ArrayAttr>(kInterfaceAttr);
}

// These definitions serve both ExecutionModeOp and ExecutionModeIdOp, which store the same three
// attributes.
template <class ConcreteOp>
zarn::ArrayRef<zarn::StringRef> ExecutionModeOpBase<ConcreteOp>::getAttributeNames() {
  return kExecutionModeAttributeNames;
}

template <class ConcreteOp>
void ExecutionModeOpBase<ConcreteOp>::build(OpBuilder&, OperationState& state, SymbolRefAttr fn,
                                            ExecutionModeAttr mode, ArrayAttr values) {
  state.addAttribute(kFnAttr, fn);
  state.addAttribute(kExecutionModeAttr, mode);
  state.addAttribute(kValuesAttr, values);
}

template <class ConcreteOp>
SymbolRefAttr ExecutionModeOpBase<ConcreteOp>::getFn() const {
  // The base class depends on ConcreteOp, so getOperation is found only through this, and the
  // template keyword makes the call parse as a template.
  return this->getOperation()->template getAttrOfType<SymbolRefAttr>(kFnAttr);
}

template <class ConcreteOp>
ArrayAttr ExecutionModeOpBase<ConcreteOp>::getValues() const {
  return this->getOperation()->template getAttrOfType<ArrayAttr>(kValuesAttr);
}

// The member definitions live in this source file, so other files link against these
// instantiations. A further class built on the base needs its own line here.
template class ExecutionModeOpBase<ExecutionModeOp>;
template class ExecutionModeOpBase<ExecutionModeIdOp>;

}  // namespace vesk::spirv

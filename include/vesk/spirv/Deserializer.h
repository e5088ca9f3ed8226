#ifndef VESK_SPIRV_DESERIALIZER_H
#define VESK_SPIRV_DESERIALIZER_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/NamedAttrList.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/Value.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/SPIRVDialect/SPIRVTypes.h"
#include "vesk/spirv/Deserialization.h"
#include "vesk/spirv/Export.h"
#include "zarn/ArrayRef.h"
#include "zarn/DenseIdMap.h"
#include "zarn/DenseMap.h"
#include "zarn/DenseSet.h"
#include "zarn/LogicalResult.h"
#include "zarn/SetVector.h"
#include "zarn/SmallVector.h"
#include "zarn/StringRef.h"

// Members that the library keeps to itself although the class is exported.
#define VESK_SPIRV_HIDDEN __attribute__((visibility("hidden")))

namespace vesk {
namespace spirv {

namespace decoders {
struct Item;
struct Layout;
struct DecodedOperation;
}  // namespace decoders
namespace generic {
struct RowInfo;
}  // namespace generic
struct DecodedResult;
struct ResultMessages;

// A struct's body as OpTypeStruct and its decorations give it.
struct StructBody {
  zarn::ArrayRef<Type> memberTypes;
  zarn::ArrayRef<uint32_t> offsets;
  zarn::ArrayRef<StructType::MemberDecorationInfo> memberDecorations;
  zarn::ArrayRef<StructType::StructDecorationInfo> structDecorations;
};

// The OpLine in force.
struct DebugLine {
  uint32_t fileId;
  uint32_t line;
  uint32_t column;
};

// What OpSelectionMerge or OpLoopMerge said about the construct headed by a block.
struct BlockMergeInfo {
  Block *mergeTarget = nullptr;
  Block *continueTarget = nullptr;  // null for a selection
  Location loc;
  uint32_t controlWord = 0;
  // With structurizing on: the numbers in `BlockGraph` of the header, the merge block and a
  // loop's continue block.
  uint32_t headerNumber = 0, mergeNumber = 0, continueNumber = 0;
};

// A value used in a block other than its own, and the block that defines it.
struct CrossBlockValue {
  Value value;
  Block *definedIn;
};

// With structurizing on, the blocks of the open function numbered in the order made (the entry
// block is 0) and the successors that the last branch of each names, recorded while the branches
// are decoded. The structurizer then keeps its state per block in arrays by number and follows
// the edges here, so it neither hashes block addresses nor reads back terminators that left the
// cache long ago. It adds the blocks that it makes and keeps the edges current as it rewires.
class BlockGraph {
 public:
  uint32_t add(Block *block) {
    blocks.push_back(block);
    nodes.push_back({0, 0});
    return static_cast<uint32_t>(blocks.size() - 1);
  }
  size_t size() const { return blocks.size(); }
  Block *block(uint32_t number) const { return blocks[number]; }
  zarn::ArrayRef<uint32_t> successors(uint32_t number) const {
    return zarn::ArrayRef<uint32_t>(edges).slice(nodes[number].first, nodes[number].count);
  }
  // Block `number` gets `count` successors, the i-th `successor(i)`. A block whose successors
  // change again leaves its old edges behind: they are few, as the input bounds them.
  template <typename Successor>
  void setSuccessors(uint32_t number, size_t count, Successor &&successor) {
    auto first = static_cast<uint32_t>(edges.size());
    for (size_t i = 0; i < count; ++i) edges.push_back(successor(i));
    nodes[number] = {first, static_cast<uint32_t>(count)};
  }
  // `successors` must not lie in the graph.
  void setSuccessors(uint32_t number, zarn::ArrayRef<uint32_t> successors) {
    setSuccessors(number, successors.size(), [&](size_t i) { return successors[i]; });
  }
  // Block `to` takes the successors of `from`, which is left with none.
  void moveSuccessors(uint32_t from, uint32_t to) {
    nodes[to] = std::exchange(nodes[from], {0, 0});
  }
  void clear() {
    blocks.clear();
    nodes.clear();
    edges.clear();
  }

 private:
  struct Node {
    uint32_t first, count;
  };
  zarn::SmallVector<Block *, 0> blocks;
  zarn::SmallVector<Node, 0> nodes;
  zarn::SmallVector<uint32_t, 0> edges;
};

// An OpSpecConstantOp, decoded afresh at each use.
struct SpecConstOperationMaterializationInfo {
  Opcode enclosedOpcode;
  uint32_t resultTypeId;
  zarn::SmallVector<uint32_t, 12> enclosedOperands;
  // Once a use has decoded literal words after the operands: how many words were operands, and
  // the attributes that the literals became, which later uses share instead of decoding them.
  uint32_t operandWords = 0;
  DictionaryAttr literalAttributes;
};

// An OpGraphConstantARM, materialised at each use.
struct GraphConstantARMOpMaterializationInfo {
  Type resultType;
  IntegerAttr graphConstantId;
};

// An identified struct whose body waits for forward-declared pointer types.
struct DeferredStructTypeInfo {
  StructType deferredStructType;
  zarn::SmallVector<std::pair<uint32_t, uint32_t>, 0> unresolvedMemberTypes;  // (type id, index)
  zarn::SmallVector<Type, 4> memberTypes;
  zarn::SmallVector<uint32_t, 0> offsetInfo;
  zarn::SmallVector<StructType::MemberDecorationInfo, 0> memberDecorations;
  zarn::SmallVector<StructType::StructDecorationInfo, 0> structDecorations;
};

// The state of one run over one module. Built by `deserialize`; callers may drive it themselves:
// construct, `deserialize()` once, `collect()` on success, destroy.
class VESK_SPIRV_API Deserializer {
 public:
  // An OpDecorateId decoration, resolved into a symbol reference at the end of the module.
  struct DeferredIdDecoration {
    uint32_t targetId;
    Decoration decoration;
    uint32_t referencedId;
    Location loc;
  };

  Deserializer(zarn::ArrayRef<uint32_t> binary, VeskContext *context,
               const DeserializationOptions &options);
  // Erases the module if it was not collected, so a failed run leaves nothing behind.
  ~Deserializer();
  Deserializer(const Deserializer &) = delete;
  Deserializer &operator=(const Deserializer &) = delete;

  // Reads the whole module; on failure one error has been reported.
  zarn::LogicalResult deserialize();
  // Hands out the module once; empty afterwards.
  OwningOpRef<ModuleOp> collect();
  // A further empty module made as the constructor makes its own.
  OwningOpRef<ModuleOp> createModuleOp();

  //===--- Header and instruction stream ---===//
  zarn::LogicalResult processHeader();
  zarn::LogicalResult sliceInstruction(Opcode &opcode, zarn::ArrayRef<uint32_t> &operands,
                                       const std::optional<Opcode> &expectedOpcode = std::nullopt);
  void mergeLongCompositeContinuations(Opcode opcode, zarn::ArrayRef<uint32_t> &operands,
                                       zarn::SmallVectorImpl<uint32_t> &buffer);
  zarn::LogicalResult processInstruction(Opcode opcode, zarn::ArrayRef<uint32_t> operands,
                                         bool deferInstructions = true);

  //===--- Module-level instructions ---===//
  zarn::LogicalResult processCapability(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processExtension(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processExtInstImport(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processMemoryModel(zarn::ArrayRef<uint32_t> operands);
  void attachVCETriple();

  //===--- Types ---===//
  zarn::LogicalResult processType(Opcode opcode, zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processMatrixType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processImageType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processSamplerType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processSampledImageType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processArrayType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processRuntimeArrayType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processOpTypePointer(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processFunctionType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processNamedBarrierType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processTensorARMType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processGraphTypeARM(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processCooperativeMatrixTypeKHR(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processTypeForwardPointer(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processStructType(zarn::ArrayRef<uint32_t> operands);
  VESK_SPIRV_HIDDEN Type getType(uint32_t id);

  //===--- Constants and values ---===//
  zarn::LogicalResult processConstant(zarn::ArrayRef<uint32_t> operands, bool isSpec);
  zarn::LogicalResult processConstantBool(bool value, zarn::ArrayRef<uint32_t> operands,
                                          bool isSpec);
  zarn::LogicalResult processConstantComposite(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processConstantCompositeReplicateEXT(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processConstantNull(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processUndef(zarn::ArrayRef<uint32_t> operands);
  Value getValue(uint32_t id);
  IntegerAttr getConstantInt(uint32_t id);
  std::optional<std::pair<Attribute, Type>> getConstant(uint32_t id);
  std::optional<std::pair<Attribute, Type>> getConstantCompositeReplicate(uint32_t id);
  std::optional<SpecConstOperationMaterializationInfo> getSpecConstantOperation(uint32_t id);
  std::optional<GraphConstantARMOpMaterializationInfo> getGraphConstantARM(uint32_t id);
  VESK_SPIRV_HIDDEN SpecConstantOp getSpecConstant(uint32_t id);
  VESK_SPIRV_HIDDEN SpecConstantCompositeOp getSpecConstantComposite(uint32_t id);
  VESK_SPIRV_HIDDEN Type getUndefType(uint32_t id);

  //===--- Specialization constants ---===//
  std::string getSpecConstantSymbol(uint32_t id);
  SpecConstantOp createSpecConstant(Location loc, uint32_t id, Attribute defaultValue);
  zarn::LogicalResult processSpecConstantComposite(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processSpecConstantCompositeReplicateEXT(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processSpecConstantOperation(zarn::ArrayRef<uint32_t> operands);
  Value materializeSpecConstantOperation(uint32_t id, Opcode enclosedOpcode, uint32_t resultTypeId,
                                         zarn::ArrayRef<uint32_t> enclosedOperands);

  //===--- Names, decorations, debug information ---===//
  zarn::LogicalResult processName(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processMemberName(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processDecoration(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processMemberDecoration(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult resolveDeferredIdDecorations();
  zarn::LogicalResult processDebugString(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processDebugLine(zarn::ArrayRef<uint32_t> operands);
  void clearDebugLine();
  Location createFileLineColLoc(OpBuilder builder);
  zarn::LogicalResult processDebugInfoExtInst(zarn::ArrayRef<uint32_t> words,
                                              bool deferInstructions);

  //===--- Global variables ---===//
  zarn::LogicalResult processGlobalVariable(zarn::ArrayRef<uint32_t> operands);

  //===--- Functions, blocks and control flow ---===//
  zarn::LogicalResult processFunction(zarn::ArrayRef<uint32_t> operands);
  std::string getFunctionSymbol(uint32_t id);
  zarn::LogicalResult setFunctionArgAttrs(uint32_t argId,
                                          zarn::SmallVectorImpl<Attribute> &argAttrs,
                                          size_t argIndex);
  zarn::LogicalResult processFunctionEnd(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processLabel(zarn::ArrayRef<uint32_t> operands);
  Block *getOrCreateBlock(uint32_t id);
  zarn::LogicalResult processBranch(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processBranchConditional(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processSwitch(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processSelectionMerge(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processLoopMerge(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processPhi(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult wireUpBlockArgument();
  zarn::LogicalResult structurizeControlFlow();
  zarn::LogicalResult splitSelectionHeader();
  // Whether what the structurizer needs is recorded: structurizing is on and a function is open.
  bool isStructurizing() const { return options.structurizeControlFlowEnabled && curFunction; }
  // For the structurizer, which would otherwise walk every operation of the body again: notes a
  // branch made in the current block and the label ids it targets, and at the block's end
  // whether operations followed it.
  void noteBranch(Operation *branch, zarn::ArrayRef<uint32_t> targetIds) {
    if (isStructurizing()) recordBranch(branch, targetIds);
  }
  VESK_SPIRV_HIDDEN void recordBranch(Operation *branch, zarn::ArrayRef<uint32_t> targetIds);
  VESK_SPIRV_HIDDEN void closeBlock();
  // Enters a block made for label `id` of the open function in `functionLabelIds`, and
  // numbers it for the structurizer.
  void noteFunctionLabel(uint32_t id, Block *block) {
    functionLabelIds.push_back(id);
    if (isStructurizing()) numberBlock(id, block);
  }
  VESK_SPIRV_HIDDEN void numberBlock(uint32_t id, Block *block);

  //===--- ARM graphs ---===//
  zarn::LogicalResult processGraphARM(zarn::ArrayRef<uint32_t> operands);
  std::string getGraphSymbol(uint32_t id);
  zarn::LogicalResult createGraphBlock(uint32_t id);
  zarn::LogicalResult processOpGraphSetOutputARM(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processGraphEndARM(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processGraphEntryPointARM(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processGraphConstantARM(zarn::ArrayRef<uint32_t> operands);

  //===--- Dispatchers and decoders ---===//
  zarn::LogicalResult dispatchToAutogenDeserialization(Opcode opcode,
                                                       zarn::ArrayRef<uint32_t> words);
  zarn::LogicalResult processExtInst(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult dispatchToExtensionSetAutogenDeserialization(zarn::StringRef extensionSetName,
                                                                   uint32_t instructionID,
                                                                   zarn::ArrayRef<uint32_t> words);
  zarn::LogicalResult processOpWithoutGrammarAttr(zarn::ArrayRef<uint32_t> words,
                                                  zarn::StringRef opName, bool hasResult,
                                                  unsigned numOperands);
  // One specialisation per operation class that an instruction becomes.
  template <typename OpTy>
  zarn::LogicalResult processOp(zarn::ArrayRef<uint32_t> words);

 private:
  // Members in the order of their release (reverse): `module` goes last but one, so a
  // half-built module is erased after every table that points into it.
  zarn::ArrayRef<uint32_t> binary;
  std::optional<DebugLine> debugLine;
  // The location of `debugLine`, made at its first use; null until then.
  LocationAttr debugLineLoc;
  uint32_t curOffset = 0;
  VeskContext *context;
  Location unknownLoc;
  OwningOpRef<ModuleOp> module;
  std::optional<FuncOp> curFunction;
  std::optional<GraphARMOp> curGraph;
  Block *curBlock = nullptr;
  OpBuilder opBuilder;
  Version version = Version::V_1_0;
  zarn::SetVector<Capability, zarn::SmallVector<Capability, 4>, zarn::DenseSet<Capability>>
      capabilities;
  zarn::SetVector<Extension, zarn::SmallVector<Extension, 2>, zarn::DenseSet<Extension>> extensions;
  zarn::DenseIdMap<Type> typeMap;
  zarn::DenseIdMap<std::pair<Attribute, Type>> constantMap;
  zarn::DenseMap<uint32_t, LocationAttr> constantLocMap;
  zarn::DenseMap<uint32_t, std::pair<Attribute, Type>> constantCompositeReplicateMap;
  zarn::DenseMap<uint32_t, SpecConstantOp> specConstMap;
  zarn::DenseMap<uint32_t, SpecConstantCompositeOp> specConstCompositeMap;
  zarn::DenseMap<uint32_t, EXTSpecConstantCompositeReplicateOp> specConstCompositeReplicateMap;
  zarn::DenseMap<uint32_t, SpecConstOperationMaterializationInfo> specConstOperationMap;
  zarn::DenseMap<uint32_t, GraphConstantARMOpMaterializationInfo> graphConstantMap;
  zarn::DenseIdMap<GlobalVariableOp> globalVariableMap;
  zarn::DenseMap<uint32_t, FuncOp> funcMap;
  zarn::DenseMap<uint32_t, GraphARMOp> graphMap;
  zarn::DenseIdMap<Block *> blockMap;
  // The merge instructions of the open body by header, in the order met. A block's merge
  // instruction comes while the block is open, and no block opens twice, so a second one of the
  // same block would find its first as the last entry.
  zarn::SmallVector<std::pair<Block *, BlockMergeInfo>, 0> mergeInfoByHeader;
  // The same constructs in the same order as the structurizer takes them: under the block that
  // now holds a split header's branch.
  zarn::SmallVector<std::pair<Block *, BlockMergeInfo>, 0> constructWorklist;
  // The values that each edge passes to its target's phis, one per phi in phi order. Edges are
  // kept in the order first named, so that no diagnostic depends on addresses; each edge's
  // values are a chain through `phiEdgeValues`, so that every record is plain data and the
  // tables grow by copying.
  struct PhiEdge {
    Block *parent;
    Block *target;
    uint32_t parentId;
    uint32_t count;  // values on the chain; 0 once the parent's rebuilt branch has taken them
    uint32_t first;  // the chain's head; once taken, where the branch's values for it begin
    uint32_t last;
  };
  struct PhiEdgeValue {
    uint32_t id;
    uint32_t next;
  };
  // The edges into the block whose phis are being read, by parent: all of a block's phis come
  // while it is open, so this small table, still in the cache, is all that they ask.
  zarn::DenseMap<Block *, uint32_t> openPhiEdges;
  // Every edge, made when wiring first meets a branch whose phi-fed successors are not all the
  // target of the edge that led to it (few bodies have one).
  zarn::DenseMap<std::pair<Block *, Block *>, uint32_t> phiEdgeIndex;
  zarn::SmallVector<PhiEdge, 0> phiEdges;
  zarn::SmallVector<PhiEdgeValue, 0> phiEdgeValues;
  // The blocks of the current body that have phis, so that the end of the body checks their
  // edges without walking every block.
  zarn::SmallVector<Block *, 0> phiBlocks;
  // With structurizing on, of the open function: the values used in a block other than their
  // own (the only ones that can leave a construct), each once, with that block; the first branch
  // of the current block; and the blocks where more operations follow their first branch.
  zarn::SmallVector<CrossBlockValue, 0> crossBlockValues;
  Operation *curBlockBranch = nullptr;
  zarn::SmallVector<Block *, 0> innerBranchBlocks;
  // Also with structurizing on: the open function's blocks and edges, and the number of each of
  // its label ids and of the current block.
  BlockGraph blockGraph;
  zarn::DenseIdMap<uint32_t> blockNumbers;
  uint32_t curBlockNumber = 0;
  zarn::DenseIdMap<Value> valueMap;
  zarn::DenseMap<uint32_t, Type> undefMap;
  zarn::DenseIdMap<zarn::StringRef> nameMap;
  zarn::DenseMap<uint32_t, zarn::StringRef> debugStringMap;
  zarn::DenseMap<uint32_t, NamedAttrList> decorations;
  zarn::SmallVector<DeferredIdDecoration, 2> deferredIdDecorations;
  zarn::DenseMap<uint32_t, uint32_t> typeDecorations;
  zarn::DenseMap<uint32_t,
                 zarn::DenseMap<uint32_t, zarn::DenseMap<Decoration, zarn::ArrayRef<uint32_t>>>>
      memberDecorationMap;
  zarn::DenseMap<uint32_t, zarn::DenseMap<uint32_t, zarn::StringRef>> memberNameMap;
  zarn::DenseMap<uint32_t, zarn::StringRef> extendedInstSets;
  zarn::SmallVector<std::pair<Opcode, zarn::ArrayRef<uint32_t>>, 4> deferredInstructions;
  zarn::SetVector<uint32_t> typeForwardPointerIds;
  zarn::SmallVector<DeferredStructTypeInfo, 0> deferredStructTypeInfos;
  DeserializationOptions options;
  zarn::SmallVector<Value, 6> graphOutputs;

  //===--- Internal helpers ---===//
  // Reports an instruction whose handler does not exist yet.
  VESK_SPIRV_HIDDEN zarn::LogicalResult reportUnhandled(Opcode opcode);
  // Whether the instruction at the cursor is a complete `continuation` instruction.
  VESK_SPIRV_HIDDEN bool continuationFollows(Opcode continuation) const;
  // Whether an OpExtInst names the graph debug-information set.
  VESK_SPIRV_HIDDEN bool isGraphDebugInfo(zarn::ArrayRef<uint32_t> operands) const;
  VESK_SPIRV_HIDDEN bool isAtModuleLevel() const;

  // Generated decoders: one instruction read by its layout (decoders/Template.h), and one of its
  // grammar items read into the operation's state.
  VESK_SPIRV_HIDDEN zarn::LogicalResult decodeLayout(const decoders::Layout &layout,
                                                     zarn::ArrayRef<uint32_t> words);
  VESK_SPIRV_HIDDEN zarn::LogicalResult decodeItem(const decoders::Layout &layout,
                                                   const decoders::Item &item,
                                                   zarn::ArrayRef<uint32_t> words,
                                                   size_t &wordIndex,
                                                   decoders::DecodedOperation &decoded);

  // Functions, blocks and control flow.
  // The instructions from the first OpLabel (or the OpFunctionEnd) of a function to its end.
  VESK_SPIRV_HIDDEN zarn::LogicalResult processFunctionBody(FuncOp function);
  // The region of the function or graph whose body is being decoded; null outside bodies.
  VESK_SPIRV_HIDDEN Region *getOpenBody() const;
  // Whether a value of block `definedIn` may be used at the insertion point. Ids are module-wide,
  // so `valueMap` still holds the values of closed functions: only those of the body being
  // decoded are visible.
  VESK_SPIRV_HIDDEN bool isVisibleHere(Block *definedIn) const;
  // Success when `value` (of `id`) is visible here; otherwise a diagnostic naming the id.
  VESK_SPIRV_HIDDEN zarn::LogicalResult checkVisibleHere(uint32_t id, Value value) {
    if (isInInsertionBlock(value)) return zarn::success();
    return checkVisibleElsewhere(id, value);
  }
  // Whether `value` is defined in the block being decoded, so visible at once.
  VESK_SPIRV_HIDDEN bool isInInsertionBlock(Value value) const {
    Block *here = opBuilder.getInsertionBlock();
    Block *block = isa<BlockArgument>(value) ? cast<BlockArgument>(value).getOwner()
                                             : cast<OpResult>(value).getOwner()->getBlock();
    return block == here && here && here->getParent();
  }
  VESK_SPIRV_HIDDEN zarn::LogicalResult checkVisibleElsewhere(uint32_t id, Value value);
  // Whether some table resolves `id` to a value; unlike `getValue`, materialises nothing.
  VESK_SPIRV_HIDDEN bool isValueId(uint32_t id) const;
  // The block that a branch or merge instruction names: never the entry block. Null after a
  // diagnostic.
  VESK_SPIRV_HIDDEN Block *getTargetBlock(uint32_t id, zarn::StringRef instruction);
  // The refusal of a label id that names blocks in two bodies.
  VESK_SPIRV_HIDDEN zarn::LogicalResult reportLabelOfAnotherBody(uint32_t id);
  // The label id of a block of the open function, for messages.
  VESK_SPIRV_HIDDEN uint32_t getLabelId(Block *block) const;
  // Rebuilds the terminator of `block`, a parent of edge `knownEdge`, so that each successor
  // with phi arguments gets the values its edge recorded.
  VESK_SPIRV_HIDDEN zarn::LogicalResult wirePhiOperands(Block *block, uint32_t knownEdge);
  // Appends to `phiValues` what the edge from `block` to `successor` passes, made once for all
  // the edges of the branch to that block.
  VESK_SPIRV_HIDDEN zarn::LogicalResult appendPhiValues(Block *block, Block *successor,
                                                        uint32_t knownEdge);
  // Records the merge instruction of the current block; false when it has one already.
  VESK_SPIRV_HIDDEN bool recordMergeInfo(const BlockMergeInfo &info);
  // Fills `phiEdgeIndex` from `phiEdges`.
  VESK_SPIRV_HIDDEN void indexPhiEdges();
  // Refuses phi lists that no terminator consumed and branches that still pass no values.
  VESK_SPIRV_HIDDEN zarn::LogicalResult checkPhiEdges();

  // Label ids that the open function entered into `blockMap`. When it ends they leave the map,
  // which so never points into erased blocks, and are marked closed (kClosedLabelId): an id
  // that two functions use is refused when the second one ends. Those whose OpLabel has been
  // decoded are marked kLabelledId until then.
  zarn::SmallVector<uint32_t, 0> functionLabelIds;
  // Values of one rebuilt terminator's successor groups, kept to reuse their room.
  zarn::SmallVector<Value, 8> phiValues;

  // Names, decorations, globals.
  // The attribute name a decoration is recorded under: its name in snake_case, made once.
  VESK_SPIRV_HIDDEN StringAttr getDecorationAttrName(Decoration decoration);
  // The handlers of OpDecorate, one per kind of decoration: the instruction's words, the
  // attribute name it is recorded under and the decoration's name for messages. Inline, so that
  // processDecoration, their one caller, takes them in: as calls they cost a decoration 4% more.
  VESK_SPIRV_HIDDEN inline zarn::LogicalResult processUnitDecoration(zarn::ArrayRef<uint32_t> words,
                                                                     StringAttr attrName,
                                                                     zarn::StringRef name);
  VESK_SPIRV_HIDDEN inline zarn::LogicalResult processLiteralDecoration(
      zarn::ArrayRef<uint32_t> words, StringAttr attrName, zarn::StringRef name);
  VESK_SPIRV_HIDDEN inline zarn::LogicalResult processBuiltInDecoration(
      zarn::ArrayRef<uint32_t> words, StringAttr attrName, zarn::StringRef name);
  VESK_SPIRV_HIDDEN inline zarn::LogicalResult processEnumDecoration(zarn::ArrayRef<uint32_t> words,
                                                                     StringAttr attrName,
                                                                     zarn::StringRef name,
                                                                     EnumKind enumKind);
  VESK_SPIRV_HIDDEN inline zarn::LogicalResult processArrayStrideDecoration(
      zarn::ArrayRef<uint32_t> words, zarn::StringRef name);
  VESK_SPIRV_HIDDEN inline zarn::LogicalResult processIdDecoration(zarn::ArrayRef<uint32_t> words,
                                                                   Decoration decoration,
                                                                   zarn::StringRef name);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processLinkageAttributes(zarn::ArrayRef<uint32_t> words,
                                                                 StringAttr attrName,
                                                                 zarn::StringRef name);
  // What an OpDecorateId may reference (null when neither a global nor a spec constant), and
  // the operation it decorates (null when the id names none).
  VESK_SPIRV_HIDDEN StringAttr getIdDecorationSymbol(uint32_t id);
  VESK_SPIRV_HIDDEN Operation *getIdDecorationTarget(uint32_t id);
  // Appends one cache-control element to the array `decorations` holds for the target, folding
  // in the same decorations that follow in the stream so that the array is built once per run.
  template <typename ElementAttr, typename Control>
  VESK_SPIRV_HIDDEN zarn::LogicalResult deserializeCacheControlDecoration(
      Location loc, OpBuilder &builder, zarn::DenseMap<uint32_t, NamedAttrList> &decorations,
      zarn::ArrayRef<uint32_t> words, StringAttr attrName, zarn::StringRef decorationName,
      zarn::StringRef kind);
  // A module symbol no other claimed: `name` when it is free and not empty, else `prefix` and
  // the id, made unique by a suffix if an OpName took that too.
  VESK_SPIRV_HIDDEN StringAttr claimSymbol(zarn::StringRef name, zarn::StringRef prefix,
                                           uint32_t id);
  // The symbol of what an OpVariable initializer names, null when it names no global variable
  // or specialization constant.
  VESK_SPIRV_HIDDEN SymbolRefAttr getInitializerSymbol(uint32_t id);

  // Cache-control elements read ahead of their decoration, by (target, decoration number):
  // the elements still to be appended at the next one, and how many are still to come.
  struct FoldedCacheControls {
    zarn::SmallVector<Attribute, 0> elements;
    uint32_t remaining = 0;
  };
  zarn::DenseMap<std::pair<uint32_t, uint32_t>, FoldedCacheControls> foldedCacheControls;
  // Elements copied out of earlier cache-control arrays when a later run extends them.
  uint64_t cacheControlCopies = 0;
  zarn::DenseMap<Decoration, StringAttr> decorationAttrNames;
  // The attribute names of a global variable, made at the first one.
  struct GlobalVariableAttrNames {
    StringAttr type, symName, initializer;
  } globalVariableAttrNames;
  zarn::DenseSet<StringAttr> symbolNames;
  // Each function's symbol, claimed at its first mention (a call may come before the function).
  zarn::DenseMap<uint32_t, StringAttr> functionSymbols;

  // Types and structs.
  VESK_SPIRV_HIDDEN zarn::LogicalResult processIntegerType(zarn::ArrayRef<uint32_t> operands);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processFloatType(zarn::ArrayRef<uint32_t> operands);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processVectorType(zarn::ArrayRef<uint32_t> operands);
  VESK_SPIRV_HIDDEN zarn::LogicalResult readTensorShape(uint32_t shapeId,
                                                        zarn::SmallVectorImpl<int64_t> &shape);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processEmptyStructType(uint32_t id, zarn::StringRef name);
  VESK_SPIRV_HIDDEN zarn::LogicalResult readMemberDecorations(
      uint32_t id, size_t numMembers, zarn::SmallVectorImpl<uint32_t> &offsets,
      zarn::SmallVectorImpl<StructType::MemberDecorationInfo> &memberDecorations);
  VESK_SPIRV_HIDDEN zarn::LogicalResult readStructDecorations(
      uint32_t id, zarn::SmallVectorImpl<StructType::StructDecorationInfo> &structDecorations);
  // The identified struct that holds `body` under the OpName `name`: the struct of that name
  // unless another body has it, else the first variant `name_N` that is free for it. Null when
  // no struct can have the body.
  VESK_SPIRV_HIDDEN StructType getNamedStruct(zarn::StringRef name, const StructBody &body);
  // A bodiless identified struct under `name` or a variant of it, kept from every other body
  // until `setAwaitedStructBody`.
  VESK_SPIRV_HIDDEN StructType claimStructAwaitingBody(zarn::StringRef name);
  VESK_SPIRV_HIDDEN zarn::LogicalResult setAwaitedStructBody(StructType type,
                                                             const StructBody &body);
  // Per OpName that more than one body met: each body (as the literal struct of that body) with
  // the identified struct that holds it, and the suffix that the next variant tries first.
  struct StructNameVariants {
    zarn::DenseMap<Type, StructType> byBody;
    uint32_t nextSuffix = 1;
  };
  // The first variant `name_N` from the next suffix on that no OpName spells out, that no struct
  // awaiting its body holds, and that `takes` accepts.
  template <typename Takes>
  VESK_SPIRV_HIDDEN StructType nextStructVariant(zarn::StringRef name,
                                                 StructNameVariants &variants, Takes takes);
  zarn::DenseMap<zarn::StringRef, StructNameVariants> structNameVariants;
  // Identified structs of this module that wait for pointer types to complete their bodies.
  zarn::DenseSet<Type> structsAwaitingBody;
  // Every OpName text, gathered when a name first meets a second body.
  zarn::DenseSet<zarn::StringRef> spelledNames;
  bool spelledNamesGathered = false;
  // Gives the new pointer type to the waiting struct members that name its id.
  VESK_SPIRV_HIDDEN zarn::LogicalResult completeDeferredStructs(uint32_t pointerId, Type pointer);
  // Fails, with one diagnostic, when a struct still waits for a pointer type at the end of the
  // module; `deserialize` calls it after the main loop.
  VESK_SPIRV_HIDDEN zarn::LogicalResult diagnoseIncompleteStructTypes();

  // The members of waiting structs that each forward-declared pointer id completes, as (index in
  // `deferredStructTypeInfos`, member index), and per entry how many members it still waits for:
  // a pointer type visits only the structs that name it. An entry keeps its index until every
  // later entry is complete.
  zarn::DenseMap<uint32_t, zarn::SmallVector<std::pair<uint32_t, uint32_t>, 2>>
      structMembersAwaitingPointer;
  zarn::SmallVector<uint32_t, 0> deferredStructPendingMembers;

  // Specialization constants.
  // Refuses a definition outside the module body, naming the instruction.
  VESK_SPIRV_HIDDEN zarn::LogicalResult checkAtModuleLevel(zarn::StringRef instruction);
  // The symbol of the scalar specialization constant `id`, null after a diagnostic.
  VESK_SPIRV_HIDDEN SymbolRefAttr getSpecConstantConstituent(uint32_t id,
                                                             zarn::StringRef instruction);
  // What `id` is as a constituent of a module-level composite: a normal constant's value or a
  // specialization constant's symbol; null for anything else.
  VESK_SPIRV_HIDDEN Attribute getModuleLevelConstituent(uint32_t id);
  // Refuses a use that would recurse into itself or nest too deep.
  VESK_SPIRV_HIDDEN zarn::LogicalResult checkSpecConstantOperationUse(uint32_t id);
  // A use of the OpSpecConstantOp (or composite over one) `id`, defined as `operation`, whose
  // shared literals the first use records there.
  VESK_SPIRV_HIDDEN Value materializeSpecConstantUse(
      uint32_t id, SpecConstOperationMaterializationInfo &operation);
  // Decodes the enclosed instruction at the insertion point and wraps it in its region.
  VESK_SPIRV_HIDDEN Value buildSpecConstantOperation(
      uint32_t id, SpecConstOperationMaterializationInfo &operation);

  // The OpSpecConstantOp ids being materialised, innermost last.
  zarn::SmallVector<uint32_t, 8> specConstOperationsInProgress;
  // While a use is materialised, the function's values, out of reach of what the use encloses;
  // between uses, the empty table that stands in for them during one.
  zarn::DenseIdMap<Value> valuesOutsideSpecConstant;

  // Counts `count` operations or values derived on behalf of `instruction`; past the run's
  // budget, refuses with one diagnostic that names the instruction and the budget. The refusal
  // ends the run, and from then on the context hears nothing more from it.
  VESK_SPIRV_HIDDEN zarn::LogicalResult chargeDerived(uint64_t count, zarn::StringRef instruction);
  uint64_t derivedCount = 0;
  // After a refusal of the budget: the handler that the context had, given back when the run is
  // destroyed. The instructions the refusal unwinds through would each report the value that
  // they did not get ("unknown result <id>"), which says nothing new.
  struct MutedDiagnostics {
    VeskContext *context = nullptr;
    DiagnosticHandler handler;
    ~MutedDiagnostics() {
      if (context) context->setDiagnosticHandler(std::move(handler));
    }
  } mutedDiagnostics;

  // Entry points and execution modes.
  // Gives a function without a name of its own the entry point's, and every reference made to
  // it under the old name; refuses a name that another symbol holds.
  VESK_SPIRV_HIDDEN zarn::LogicalResult renameEntryFunction(FuncOp function, uint32_t id,
                                                            zarn::StringRef name);
  // Counts the module's symbols and finds the operations that name functions, once per run.
  VESK_SPIRV_HIDDEN void indexFunctionReferences();
  // Keeps that count when an entry point renames a symbol from `oldName` to `newName`.
  VESK_SPIRV_HIDDEN void moveSymbolCount(StringAttr oldName, StringAttr newName);
  // The interface variables `ids` of an entry point of either kind as symbol references;
  // `instruction` names it in the refusal of an id that is no global variable.
  VESK_SPIRV_HIDDEN zarn::LogicalResult collectInterface(
      zarn::ArrayRef<uint32_t> ids, zarn::StringRef instruction,
      zarn::SmallVectorImpl<Attribute> &interface);
  // What an OpExecutionModeId operand becomes; null after a diagnostic.
  VESK_SPIRV_HIDDEN Attribute getExecutionModeIdValue(uint32_t id);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processExecutionMode(zarn::ArrayRef<uint32_t> words,
                                                             bool withIds);

  // Built at the first rename: the module's symbols with how many operations hold each, and the
  // calls and execution modes by the function symbol they name.
  bool functionReferencesIndexed = false;
  // Whether any OpFunctionCall was decoded: without one, indexing looks at no body.
  bool anyFunctionCall = false;
  zarn::DenseMap<StringAttr, uint32_t> symbolCounts;
  zarn::DenseMap<StringAttr, zarn::SmallVector<Operation *, 1>> functionReferences;

  // ARM graphs and their debug information.
  // The OpGraphInputARM of input `position`: binds its id to the body argument it indexes.
  VESK_SPIRV_HIDDEN zarn::LogicalResult processGraphInputARM(GraphType graphType, unsigned position,
                                                             Block *body);
  // The instructions after a graph's inputs up to and including its OpGraphEndARM.
  VESK_SPIRV_HIDDEN zarn::LogicalResult processGraphBody();
  // Gives a graph its entry point's name; refuses a name that another symbol holds.
  VESK_SPIRV_HIDDEN zarn::LogicalResult renameEntryGraph(GraphARMOp graph, uint32_t id,
                                                         zarn::StringRef name);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processDebugGraph(zarn::ArrayRef<uint32_t> words);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processDebugOperation(zarn::ArrayRef<uint32_t> words);
  VESK_SPIRV_HIDDEN zarn::LogicalResult processDebugTensor(zarn::ArrayRef<uint32_t> words);
  // The name location of an OpString's text; null after a diagnostic.
  VESK_SPIRV_HIDDEN LocationAttr getDebugNameLoc(uint32_t stringId);

  // The hot paths: what every instruction pays for is made once per run where it can be.
  // Bits of `idKinds`: which of the tables that `getValue` reads before `valueMap` may hold an
  // id, and whether `decorations` may. They are set where those tables are written and never
  // cleared, so a clear bit says at once that the table does not hold the id; `getValue` probes
  // only the tables whose bits are set, in its order, and an ordinary value none of them.
  enum IdKind : uint16_t {
    kConstantId = 1u << 0,
    kConstantCompositeReplicateId = 1u << 1,
    kGlobalVariableId = 1u << 2,
    kSpecConstantId = 1u << 3,
    kSpecConstantCompositeId = 1u << 4,
    kSpecConstantCompositeReplicateId = 1u << 5,
    kSpecConstantOperationId = 1u << 6,
    kUndefId = 1u << 7,
    kGraphConstantId = 1u << 8,
    kMaterializedIds = (1u << 9) - 1,
    kDecoratedId = 1u << 9,
    // Labels: closed by the end of their function (never cleared), and labelled in the open
    // function (cleared when it ends).
    kClosedLabelId = 1u << 10,
    kLabelledId = 1u << 11,
    // A value already in `crossBlockValues`, which needs it once.
    kCrossBlockValueId = 1u << 12,
  };
  VESK_SPIRV_HIDDEN void markId(uint32_t id, uint16_t kinds) { idKinds[id] |= kinds; }
  VESK_SPIRV_HIDDEN void initMaterializedNames();
  // What `getValue` makes of an id that some bit of `kinds` names; `valueMap`'s value when none
  // of those tables holds it after all.
  VESK_SPIRV_HIDDEN Value materializeValue(uint32_t id, uint16_t kinds);
  // An operation of one result and no operand at the insertion point.
  VESK_SPIRV_HIDDEN Value createMaterialized(Location loc, OperationName name, Type type,
                                             DictionaryAttr attributes);
  // The operation that a use of a global variable or a specialization constant creates: `name`
  // of the type `typeOf` finds in `symbolOp`, with `attrName` = a reference to its symbol. Null
  // when `typeOf` finds none.
  VESK_SPIRV_HIDDEN Value createSymbolUse(uint32_t id, OperationName name, Operation *symbolOp,
                                          Type (*typeOf)(Operation *), StringAttr attrName);
  // The attributes recorded for the result `id` by decorations; null when none.
  VESK_SPIRV_HIDDEN DictionaryAttr getDecorationDictionary(uint32_t id);
  // The location of the OpLine in force, or the unknown location.
  VESK_SPIRV_HIDDEN Location currentLoc() {
    return debugLine ? createFileLineColLoc(opBuilder) : unknownLoc;
  }
  // A generic row (GenericInstructions.def), by its number in that table.
  VESK_SPIRV_HIDDEN zarn::LogicalResult processGenericRow(zarn::ArrayRef<uint32_t> words,
                                                          uint16_t row);
  VESK_SPIRV_HIDDEN zarn::LogicalResult buildGenericOp(zarn::ArrayRef<uint32_t> words,
                                                       OperationName name,
                                                       const generic::RowInfo &row);
  // Shared by the generic builder and the template decoder (DeserializeOps/LeafBuilder.h): the
  // result type and <id> that lead `words`, refused with `messages` that name `opName`; and the
  // operation at the insertion point, with `attributes` and then `decorations`, its result
  // entered under `result.id`.
  VESK_SPIRV_HIDDEN zarn::LogicalResult readResult(zarn::ArrayRef<uint32_t> words,
                                                   const ResultMessages &messages,
                                                   zarn::StringRef opName, DecodedResult &result);
  VESK_SPIRV_HIDDEN void createDecodedOp(OperationName name, const DecodedResult &result,
                                         zarn::ArrayRef<Value> operands,
                                         zarn::ArrayRef<NamedAttribute> attributes,
                                         DictionaryAttr decorations);
  // The instruction's handler, once its continuations are merged.
  VESK_SPIRV_HIDDEN zarn::LogicalResult routeInstruction(Opcode opcode,
                                                         zarn::ArrayRef<uint32_t> operands,
                                                         bool deferInstructions);
  // The next instruction when it is whole, inline for the common case: false where
  // sliceInstruction fails (call it for the diagnostic).
  VESK_SPIRV_HIDDEN bool sliceWhole(Opcode &opcode, zarn::ArrayRef<uint32_t> &operands) {
    if (curOffset >= binary.size()) return false;
    uint32_t first = binary[curOffset];
    uint32_t wordCount = first >> 16;
    if (wordCount == 0 || wordCount > binary.size() - curOffset) return false;
    opcode = static_cast<Opcode>(first & 0xFFFF);
    operands = binary.slice(curOffset + 1, wordCount - 1);
    curOffset += wordCount;
    return true;
  }

  zarn::DenseIdMap<uint16_t> idKinds;
  // The operation names and attribute names of what `getValue` materialises, made with the run.
  struct MaterializedNames {
    OperationName constant, constantCompositeReplicate, addressOf, referenceOf, undef,
        graphConstant;
    StringAttr value, variable, specConst, graphConstantId;
  } materializedNames;
  // What uses of each normal constant create: its type and `{value = C}`, made at its first use.
  struct ConstantUse {
    Type type;
    DictionaryAttr attributes;
  };
  zarn::DenseIdMap<ConstantUse> constantUses;
  // The type and attributes that uses of a global variable or specialization constant get, made
  // from its attributes (`source`) at its first use, and again if those have changed.
  struct SymbolUseForm {
    DictionaryAttr source;
    OperationName name;
    Type type;
    DictionaryAttr attributes;
  };
  zarn::DenseIdMap<SymbolUseForm> symbolUseForms;
  // Operation names of the generic rows by row number, resolved at a row's first instruction.
  zarn::SmallVector<OperationName, 0> genericRowNames;
  // The operation name and the attribute names of each generated decoder's items, by layout row,
  // resolved at a row's first instruction. Sized once, since decoding an item may decode another
  // layout's instruction first.
  struct LayoutNames {
    OperationName name;
    zarn::SmallVector<StringAttr, 4> itemNames;
  };
  zarn::SmallVector<LayoutNames, 0> layoutNames;
  StringAttr alignmentAttrName;
};

}  // namespace spirv
}  // namespace vesk

#endif  // VESK_SPIRV_DESERIALIZER_H

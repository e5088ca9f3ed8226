#ifndef VESK_SPIRV_DESERIALIZER_H
#define VESK_SPIRV_DESERIALIZER_H

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/ModuleMemory.h"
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

namespace vesk {
namespace spirv {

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

// The attributes that decorations record for one id, in the order first given. Most ids carry
// one, so one is kept in place: a table slot of 40 bytes where a NamedAttrList's is 88.
class DecorationList {
 public:
  // Replaces the value of the entry of that name where it stands, or appends.
  void set(StringAttr name, Attribute value) {
    for (NamedAttribute &attr : attrs_) {
      if (attr.name == name) {
        attr.value = value;
        return;
      }
    }
    attrs_.emplace_back(name, value);
  }
  Attribute get(StringAttr name) const {
    for (const NamedAttribute &attr : attrs_)
      if (attr.name == name) return attr.value;
    return Attribute();
  }
  zarn::ArrayRef<NamedAttribute> getAttrs() const { return attrs_; }
  DictionaryAttr getDictionary(VeskContext *ctx) const { return DictionaryAttr::get(ctx, attrs_); }
  bool empty() const { return attrs_.empty(); }
  const NamedAttribute *begin() const { return attrs_.begin(); }
  const NamedAttribute *end() const { return attrs_.end(); }

 private:
  zarn::SmallVector<NamedAttribute, 1> attrs_;
};

// Values by id that few of a module's ids have: constants, names, what uses of a constant or a
// variable make. The array by id holds the 4-byte place of the value in a list kept in the order
// added, not the value itself: an id without one costs 4 bytes rather than the value's size, and
// ids given values and then read in order touch memory in order. A place of 0 says that an id has
// none, so the array keeps no presence bits. Lookups and insertions as DenseIdMap's; a pointer to
// a value lasts until the next insertion.
template <class V>
class IdValueMap {
 public:
  void setDenseBound(uint32_t bound, uint32_t expected) { index_.setDenseBound(bound, expected); }
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  bool contains(uint32_t id) const { return index_.lookup(id) != 0; }
  // The value of `id`, or `V()` when it has none.
  V lookup(uint32_t id) const {
    const V *value = getPointer(id);
    return value ? *value : V();
  }
  const V *getPointer(uint32_t id) const {
    uint32_t place = index_.lookup(id);
    return place != 0 ? &values_[place - 1] : nullptr;
  }
  // The value of `id` and whether it was just made (holding `V(args...)`).
  template <class... Args>
  std::pair<V *, bool> try_emplace(uint32_t id, Args &&...args) {
    uint32_t &place = index_[id];
    if (place != 0) return {&values_[place - 1], false};
    values_.emplace_back(std::forward<Args>(args)...);
    // An id has one value at most, so the places of 32-bit ids fit in 32 bits.
    place = static_cast<uint32_t>(values_.size());
    return {&values_.back(), true};
  }
  V &operator[](uint32_t id) { return *try_emplace(id).first; }
  void insert_or_assign(uint32_t id, const V &value) {
    auto [slot, inserted] = try_emplace(id, value);
    if (!inserted) *slot = value;
  }
  // Calls `fn(value)` for every value, in the order their ids were first given one.
  template <class Fn>
  void forEachValue(Fn &&fn) const {
    for (const V &value : values_) fn(value);
  }

 private:
  zarn::DenseIdArray<uint32_t> index_;
  zarn::SmallVector<V, 0> values_;
};

// The decoration lists of ids: an index by id into the lists, kept in the order first decorated,
// so that ids decorated and then read in order touch memory in order, where a hash table would
// scatter them over more than the cache holds. `find` and `end` as a map's, the entry a pair.
class DecorationTable {
 public:
  using Entry = std::pair<uint32_t, DecorationList>;
  void setDenseBound(uint32_t bound, uint32_t expected) { index_.setDenseBound(bound, expected); }
  // The list of `id`, empty at first.
  DecorationList &operator[](uint32_t id) {
    auto [slot, inserted] = index_.try_emplace(id);
    if (!inserted) return entryAt(*slot).second;
    // A 32-bit id has one entry at most, so the index of a new one fits in 32 bits.
    auto index = static_cast<uint32_t>(size_++);
    size_t chunk = chunkOf(index);
    if (!chunks_[chunk]) chunks_[chunk] = std::make_unique<Entry[]>(size_t{1} << chunk);
    *slot = index;
    Entry &entry = entryAt(index);
    entry.first = id;
    return entry.second;
  }
  const Entry *find(uint32_t id) const {
    // Ids are mostly read in the order they were first decorated: the entry after the last one
    // found is then the one, without a read of the index, which lies apart from the entries.
    if (next_ < size_ && entryAt(static_cast<uint32_t>(next_)).first == id)
      return &entryAt(static_cast<uint32_t>(next_++));
    const uint32_t *slot = index_.getPointer(id);
    if (!slot) return end();
    next_ = uint64_t{*slot} + 1;
    return &entryAt(*slot);
  }
  const Entry *end() const { return nullptr; }

 private:
  // The entries sit in chunks of 1, 2, 4, ... entries, each made when the last is full: the
  // capacity of a vector that doubles, but growing moves no list. One entry per 32-bit id at most
  // fills chunks 0 to 32.
  static constexpr size_t kChunks = 33;
  static size_t chunkOf(uint32_t index) { return std::bit_width(uint64_t{index} + 1) - 1; }
  Entry &entryAt(uint32_t index) const {
    size_t chunk = chunkOf(index);
    return chunks_[chunk][uint64_t{index} + 1 - (uint64_t{1} << chunk)];
  }

  zarn::DenseIdMap<uint32_t> index_;
  std::unique_ptr<Entry[]> chunks_[kChunks];
  uint64_t size_ = 0;
  // The entry after the last one found; `find` moves it, so a table is read from one thread
  // only, as a run's is.
  mutable uint64_t next_ = 0;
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
  // The memory the module is built in (see ModuleMemory.h): `deserialize` links nothing of it
  // with other memory, so erasing the module frees it at once.
  const ModuleMemory &getModuleMemory() const { return memory; }
  // A further empty module made as the constructor makes its own, but in the context's memory:
  // the run's own memory is for the one module it hands out.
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
  [[gnu::visibility("hidden")]] Type getType(uint32_t id);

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
  [[gnu::visibility("hidden")]] SpecConstantOp getSpecConstant(uint32_t id);
  [[gnu::visibility("hidden")]] SpecConstantCompositeOp getSpecConstantComposite(uint32_t id);
  [[gnu::visibility("hidden")]] Type getUndefType(uint32_t id);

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
  uint32_t curOffset = 0;
  VeskContext *context;
  Location unknownLoc;
  // The module's own memory (see ModuleMemory.h): erasing the module frees it at once.
  ModuleMemory memory;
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
  IdValueMap<std::pair<Attribute, Type>> constantMap;
  zarn::DenseMap<uint32_t, LocationAttr> constantLocMap;
  zarn::DenseMap<uint32_t, std::pair<Attribute, Type>> constantCompositeReplicateMap;
  zarn::DenseMap<uint32_t, SpecConstantOp> specConstMap;
  zarn::DenseMap<uint32_t, SpecConstantCompositeOp> specConstCompositeMap;
  zarn::DenseMap<uint32_t, EXTSpecConstantCompositeReplicateOp> specConstCompositeReplicateMap;
  zarn::DenseMap<uint32_t, SpecConstOperationMaterializationInfo> specConstOperationMap;
  zarn::DenseMap<uint32_t, GraphConstantARMOpMaterializationInfo> graphConstantMap;
  zarn::DenseIdArray<GlobalVariableOp> globalVariableMap;
  zarn::DenseMap<uint32_t, FuncOp> funcMap;
  zarn::DenseMap<uint32_t, GraphARMOp> graphMap;
  zarn::DenseIdMap<Block *> blockMap;
  // The merge instructions of the open body by header, in the order met. A block's merge
  // instruction comes while the block is open, and no block opens twice, so a second one of the
  // same block would find its first as the last entry.
  zarn::SmallVector<std::pair<Block *, BlockMergeInfo>, 0> mergeInfoByHeader;
  zarn::DenseIdMap<Value> valueMap;
  zarn::DenseMap<uint32_t, Type> undefMap;
  IdValueMap<zarn::StringRef> nameMap;
  zarn::DenseMap<uint32_t, zarn::StringRef> debugStringMap;
  DecorationTable decorations;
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

  // The decoder's own bookkeeping, which only the library's files see; released first.
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace spirv
}  // namespace vesk

#endif  // VESK_SPIRV_DESERIALIZER_H

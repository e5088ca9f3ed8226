// Builder: uniqued types, attributes and locations of one context. OpBuilder adds an insertion
// point: every operation it creates goes there, and the point stays after it.
#ifndef VESK_IR_BUILDERS_H
#define VESK_IR_BUILDERS_H

#include <cstdint>
#include <utility>

#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/BuiltinTypes.h"
#include "vesk/IR/Export.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/Operation.h"
#include "zarn/APFloat.h"
#include "zarn/APInt.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk {

class IRMapping;

class VESK_IR_API Builder {
 public:
  explicit Builder(VeskContext* context) : context(context) {}
  VeskContext* getContext() const { return context; }

  // Types.
  IntegerType getI1Type();
  IntegerType getI8Type();
  IntegerType getI16Type();
  IntegerType getI32Type();
  IntegerType getI64Type();
  IntegerType getIntegerType(unsigned width);
  IntegerType getIntegerType(unsigned width, bool isSigned);
  FloatType getF16Type();
  FloatType getBF16Type();
  FloatType getF32Type();
  FloatType getF64Type();
  FloatType getF8E4M3FNType();
  FloatType getF8E5M2Type();
  NoneType getNoneType();
  FunctionType getFunctionType(TypeRange inputs, TypeRange results);
  GraphType getGraphType(TypeRange inputs, TypeRange results);

  // Attributes.
  NamedAttribute getNamedAttr(zarn::StringRef name, Attribute value);
  IntegerAttr getI32IntegerAttr(int32_t value);
  IntegerAttr getI64IntegerAttr(int64_t value);
  IntegerAttr getIntegerAttr(Type type, int64_t value);
  IntegerAttr getIntegerAttr(Type type, const zarn::APInt& value);
  FloatAttr getFloatAttr(Type type, double value);
  FloatAttr getFloatAttr(Type type, const zarn::APFloat& value);
  BoolAttr getBoolAttr(bool value);
  StringAttr getStringAttr(zarn::StringRef value);
  ArrayAttr getArrayAttr(zarn::ArrayRef<Attribute> elements);
  DictionaryAttr getDictionaryAttr(zarn::ArrayRef<NamedAttribute> entries);
  UnitAttr getUnitAttr();
  TypeAttr getTypeAttr(Type type);
  SymbolRefAttr getSymbolRefAttr(zarn::StringRef name);
  // Zero of an integer or float type, or a splat of zeros for a shaped type of either; null
  // for any other type.
  Attribute getZeroAttr(Type type);

  // Locations.
  Location getUnknownLoc();
  Location getFileLineColLoc(StringAttr filename, unsigned line, unsigned column);

 protected:
  VeskContext* context;
};

class VESK_IR_API OpBuilder : public Builder {
 public:
  // A block and a position in it; unset when the block is null.
  class InsertPoint {
   public:
    InsertPoint() = default;
    InsertPoint(Block* block, Block::iterator point) : block(block), point(point) {}
    bool isSet() const { return block != nullptr; }
    Block* getBlock() const { return block; }
    Block::iterator getPoint() const { return point; }

   private:
    Block* block = nullptr;
    Block::iterator point;
  };

  // Restores the insertion point it found when it goes out of scope.
  class InsertionGuard {
   public:
    explicit InsertionGuard(OpBuilder& builder)
        : builder(builder), ip(builder.saveInsertionPoint()) {}
    ~InsertionGuard() { builder.restoreInsertionPoint(ip); }
    InsertionGuard(const InsertionGuard&) = delete;
    InsertionGuard& operator=(const InsertionGuard&) = delete;

   private:
    OpBuilder& builder;
    InsertPoint ip;
  };

  explicit OpBuilder(VeskContext* context) : Builder(context) {}
  // At the start of the region's first block, when it has one.
  explicit OpBuilder(Region& region);
  static OpBuilder atBlockBegin(Block* block);
  static OpBuilder atBlockEnd(Block* block);

  void setInsertionPoint(Block* block, Block::iterator point) {
    insertBlock = block;
    insertPoint = point;
  }
  // Just before `op`.
  void setInsertionPoint(Operation* op) { setInsertionPoint(op->getBlock(), Block::iterator(op)); }
  void setInsertionPointAfter(Operation* op) {
    setInsertionPoint(op->getBlock(), ++Block::iterator(op));
  }
  void setInsertionPointToStart(Block* block) { setInsertionPoint(block, block->begin()); }
  void setInsertionPointToEnd(Block* block) { setInsertionPoint(block, block->end()); }
  void clearInsertionPoint() {
    insertBlock = nullptr;
    insertPoint = Block::iterator();
  }
  Block* getInsertionBlock() const { return insertBlock; }
  Block::iterator getInsertionPoint() const { return insertPoint; }
  InsertPoint saveInsertionPoint() const { return InsertPoint(insertBlock, insertPoint); }
  void restoreInsertionPoint(InsertPoint ip) { setInsertionPoint(ip.getBlock(), ip.getPoint()); }

  // Inserts `op` at the insertion point (when set) and returns it.
  Operation* insert(Operation* op) {
    if (insertBlock) insertBlock->insert(insertPoint, op);
    return op;
  }
  Operation* create(const OperationState& state) { return insert(Operation::create(state)); }
  template <typename OpT, typename... Args>
  OpT create(Location loc, Args&&... args) {
    OperationState state(loc, context->getOperationName<OpT>());
    OpT::build(*this, state, std::forward<Args>(args)...);
    return OpT(create(state));
  }

  // A new block with arguments of these types (and locations, one per type, or the unknown
  // location for all) before `before` in `parent`; the insertion point moves to its end.
  Block* createBlock(Region* parent, Region::iterator before = Region::iterator(),
                     TypeRange argTypes = {}, zarn::ArrayRef<Location> locs = {});
  // A new block just before `insertBefore`, in its region.
  Block* createBlock(Block* insertBefore, TypeRange argTypes = {},
                     zarn::ArrayRef<Location> locs = {});

  // A deep copy of `op` at the insertion point.
  Operation* clone(Operation& op, IRMapping& mapper);
  Operation* clone(Operation& op);

 private:
  Block* insertBlock = nullptr;
  Block::iterator insertPoint;
};

}  // namespace vesk

#endif  // VESK_IR_BUILDERS_H

#include "vesk/IR/Printer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/Operation.h"

namespace vesk {

namespace {

// Output gathers here and goes to the caller's stream in pieces of about this size.
constexpr size_t kFlushThreshold = size_t(1) << 16;
// Printed types, dictionaries and strings are kept for reuse up to this many bytes in all: the
// few that repeat are what counts, and a module of unique attributes must not double its output
// in memory.
constexpr size_t kMaxCachedTextBytes = size_t(16) << 20;

// A growable byte buffer that appends without the checks of std::string.
class OutBuffer {
 public:
  // Room for a flush's worth and one more line, so that lines never make it grow.
  OutBuffer() { reserveFor(kFlushThreshold); }
  void append(const char* text, size_t n) {
    if (n == 0) return;
    reserveFor(n);
    std::memcpy(data.get() + used, text, n);
    used += n;
  }
  void append(zarn::StringRef text) { append(text.data(), text.size()); }
  void put(char c) {
    reserveFor(1);
    data[used++] = c;
  }
  void spaces(size_t n) {
    reserveFor(n);
    std::memset(data.get() + used, ' ', n);
    used += n;
  }
  void appendNumber(unsigned number) {
    reserveFor(16);
    used = static_cast<size_t>(
        std::to_chars(data.get() + used, data.get() + used + 16, number).ptr - data.get());
  }
  size_t size() const { return used; }
  const char* begin() const { return data.get(); }
  void clear() { used = 0; }

 private:
  void reserveFor(size_t n) {
    if (used + n <= capacity) return;
    size_t grown = std::max(capacity * 2, used + n + kFlushThreshold);
    std::unique_ptr<char[]> bigger(new char[grown]);
    if (used) std::memcpy(bigger.get(), data.get(), used);
    data = std::move(bigger);
    capacity = grown;
  }

  std::unique_ptr<char[]> data;
  size_t used = 0;
  size_t capacity = 0;
};

// Lets the type and attribute printer, which writes to a std::ostream, append to the buffer.
class OutBufferStreambuf : public std::streambuf {
 public:
  explicit OutBufferStreambuf(OutBuffer& out) : out(out) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) out.put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    out.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  OutBuffer& out;
};

// Open addressing over IR pointers, which are never null: null marks an empty slot.
template <typename V>
class PointerMap {
 public:
  // The value of `key`, inserted as `fresh` when absent; `inserted` tells which.
  V& findOrInsert(const void* key, V fresh, bool& inserted) {
    if (2 * (count + 1) > slots.size()) grow();
    size_t i = slotOf(key);
    while (slots[i].key && slots[i].key != key) i = (i + 1) & (slots.size() - 1);
    inserted = !slots[i].key;
    if (inserted) {
      slots[i] = {key, fresh};
      ++count;
    }
    return slots[i].value;
  }
  V* find(const void* key) {
    if (slots.empty()) return nullptr;
    for (size_t i = slotOf(key);; i = (i + 1) & (slots.size() - 1)) {
      if (slots[i].key == key) return &slots[i].value;
      if (!slots[i].key) return nullptr;
    }
  }

 private:
  struct Slot {
    const void* key = nullptr;
    V value{};
  };
  size_t slotOf(const void* key) const {
    uint64_t h = (reinterpret_cast<uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> (64 - bits));
  }
  void grow() {
    std::vector<Slot> old = std::move(slots);
    bits = old.empty() ? 6 : bits + 1;
    slots.assign(size_t(1) << bits, Slot());
    count = 0;
    bool inserted;
    for (const Slot& slot : old)
      if (slot.key) findOrInsert(slot.key, slot.value, inserted);
  }

  std::vector<Slot> slots;
  size_t count = 0;
  unsigned bits = 0;
};

// Printed text of uniqued entities, copied on reuse.
class TextCache {
 public:
  struct Entry {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool stored = false;
  };
  // The stored entry of `key` when it was looked up lately (a line's types and file name are
  // mostly the last line's), without a probe of the map; else null.
  const Entry* recent(const void* key) const {
    const Recent& slot = recents[recentSlot(key)];
    return slot.key == key ? &slot.entry : nullptr;
  }
  // The entry of `key`; `firstSighting` tells whether it was asked for before.
  Entry& lookup(const void* key, bool& firstSighting) {
    Entry& entry = entries.findOrInsert(key, Entry(), firstSighting);
    if (entry.stored) recents[recentSlot(key)] = {key, entry};
    return entry;
  }
  void store(const void* key, Entry& entry, const char* text, size_t n) {
    if (chars.size() + n > kMaxCachedTextBytes) return;
    entry = {static_cast<uint32_t>(chars.size()), static_cast<uint32_t>(n), true};
    chars.append(text, n);
    recents[recentSlot(key)] = {key, entry};
  }
  zarn::StringRef text(const Entry& entry) const {
    return zarn::StringRef(chars.data() + entry.offset, entry.length);
  }

 private:
  struct Recent {
    const void* key = nullptr;
    Entry entry;
  };
  static constexpr unsigned kRecentBits = 4;
  static size_t recentSlot(const void* key) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >>
                               (64 - kRecentBits));
  }

  PointerMap<Entry> entries;
  std::string chars;
  Recent recents[size_t(1) << kRecentBits];
};

// Visits operations and blocks in printed order with their indentation level, iteratively.
// The root is an operation (level 0) or a block (its header at level 0).
template <typename VisitorT>
void traverse(Operation* rootOp, Block* rootBlock, VisitorT& visitor) {
  struct Frame {
    Operation* op;
    unsigned nextRegion;
    Block* nextBlock;
    Operation* nextOp;
  };
  std::vector<Frame> stack;
  // A block root sits one level shallower than the blocks of an operation root.
  unsigned shift = 0;
  if (rootOp) {
    visitor.visitOperation(rootOp, 0);
    stack.push_back(Frame{rootOp, 0, nullptr, nullptr});
  } else {
    shift = 1;
    stack.push_back(Frame{nullptr, 0, rootBlock, nullptr});
  }
  while (!stack.empty()) {
    Frame& frame = stack.back();
    unsigned blockLevel = 2 * static_cast<unsigned>(stack.size()) - 1 - shift;
    if (Operation* op = frame.nextOp) {
      frame.nextOp = op->getNextNode();
      visitor.visitOperation(op, blockLevel + 1);
      if (op->getNumRegions() != 0) stack.push_back(Frame{op, 0, nullptr, nullptr});
    } else if (Block* block = frame.nextBlock) {
      frame.nextBlock = frame.op ? block->getNextNode() : nullptr;
      visitor.visitBlock(block, blockLevel);
      frame.nextOp = block->empty() ? nullptr : &block->front();
    } else if (frame.op && frame.nextRegion < frame.op->getNumRegions()) {
      Region& region = frame.op->getRegion(frame.nextRegion++);
      frame.nextBlock = region.empty() ? nullptr : &region.front();
    } else {
      stack.pop_back();
    }
  }
}

class IRPrinter {
 public:
  explicit IRPrinter(std::ostream& os) : os(os), buffer(out), bufferStream(&buffer) {}

  void print(Operation* rootOp, Block* rootBlock) {
    Numberer numberer{*this};
    traverse(rootOp, rootBlock, numberer);
    traverse(rootOp, rootBlock, *this);
    flush();
  }

  void visitOperation(Operation* op, unsigned level) {
    if (!os) return;
    indent(level);
    if (unsigned numResults = op->getNumResults()) {
      for (unsigned i = 0; i < numResults; ++i) {
        if (i) out.append(", ", 2);
        printValueWithType(op->getResult(i));
      }
      out.append(" = ", 3);
    }
    out.append(op->getName().getStringRef());
    OperandRange plain = op->getNonSuccessorOperands();
    if (!plain.empty()) {
      out.put(' ');
      printOperands(plain);
    }
    for (unsigned i = 0; i < op->getNumSuccessors(); ++i) {
      out.append(i ? ", " : " -> ", i ? 2 : 4);
      printBlockName(op->getSuccessor(i));
      OperandRange group = op->getSuccessorOperands(i);
      if (group.empty()) continue;
      out.put('(');
      printOperands(group);
      out.put(')');
    }
    if (!op->getAttrs().empty()) {
      out.append(" {", 2);
      printAttributes(op->getAttrDictionary());
      out.put('}');
    }
    printLocation(op->getLoc());
    endLine();
  }

  void visitBlock(Block* block, unsigned level) {
    if (!os) return;
    indent(level);
    printBlockName(block);
    if (!block->args_empty()) {
      out.put('(');
      for (unsigned i = 0; i < block->getNumArguments(); ++i) {
        if (i) out.append(", ", 2);
        printValueWithType(block->getArgument(i));
      }
      out.put(')');
    }
    out.put(':');
    endLine();
  }

 private:
  // Numbers definitions in printed order before anything prints, so that forward references
  // (branches to later blocks, uses before definitions) get the numbers of their definitions.
  struct Numberer {
    IRPrinter& printer;
    void visitOperation(Operation* op, unsigned) {
      for (unsigned i = 0, e = op->getNumResults(); i < e; ++i)
        printer.valueNumber(op->getResult(i));
    }
    void visitBlock(Block* block, unsigned) {
      printer.blockNumber(block);
      for (BlockArgument arg : block->getArguments()) printer.valueNumber(arg);
    }
  };

  // A value defined outside what is printed gets its number on first use.
  unsigned valueNumber(Value value) {
    bool inserted;
    unsigned& number = valueIds.findOrInsert(value.getImpl(), nextValueId, inserted);
    if (inserted) ++nextValueId;
    return number;
  }
  unsigned blockNumber(Block* block) {
    bool inserted;
    unsigned& number = blockIds.findOrInsert(block, nextBlockId, inserted);
    if (inserted) ++nextBlockId;
    return number;
  }

  void printValueName(Value value) {
    if (!value) return out.append("<<null>>", 8);
    out.put('%');
    out.appendNumber(valueNumber(value));
  }

  void printValueWithType(Value value) {
    printValueName(value);
    out.append(": ", 2);
    printType(value.getType());
    // A line of many values whose types print long (a block's arguments, a region's results)
    // would otherwise be held whole: it is written out as it goes.
    flushIfFull();
  }

  void printOperands(OperandRange operands) {
    for (size_t i = 0; i < operands.size(); ++i) {
      if (i) out.append(", ", 2);
      printValueName(operands[i]);
    }
  }

  void printBlockName(Block* block) {
    if (!block) return out.append("<<null>>", 8);
    out.append("block", 5);
    out.appendNumber(blockNumber(block));
  }

  // Copies the text kept for `key`, or prints it and keeps it: at once, or when seen again.
  template <bool KeepOnFirstSight, class Print>
  void printCached(const void* key, Print print) {
    if (const TextCache::Entry* recent = cache.recent(key)) return out.append(cache.text(*recent));
    bool first;
    TextCache::Entry& entry = cache.lookup(key, first);
    if (entry.stored) return out.append(cache.text(entry));
    size_t start = out.size();
    print();
    if (KeepOnFirstSight || !first)
      cache.store(key, entry, out.begin() + start, out.size() - start);
  }

  // Types repeat on nearly every line: each prints once and is copied after that.
  void printType(Type type) {
    if (!type) return out.append("<<null type>>", 13);
    printCached<true>(type.getImpl(), [&] { AttrTypePrinter(bufferStream).printType(type); });
  }

  // Most dictionaries print once; those seen a second time are kept.
  void printAttributes(DictionaryAttr attrs) {
    printCached<false>(attrs.getImpl(), [&] {
      AttrTypePrinter(bufferStream).printNamedAttributes(attrs.getValue());
    });
  }

  // ` at "file":line:column` or ` at "name"`; nothing for the unknown location.
  void printLocation(Location loc) {
    Attribute attr = loc.getAttr();
    if (isa<UnknownLoc>(attr)) return;
    out.append(" at ", 4);
    if (auto file = dyn_cast<FileLineColLoc>(attr)) {
      printQuoted(file.getFilename());
      out.put(':');
      out.appendNumber(file.getLine());
      out.put(':');
      out.appendNumber(file.getColumn());
    } else if (auto name = dyn_cast<NameLoc>(attr)) {
      printQuoted(name.getName());
    } else {
      AttrTypePrinter(bufferStream).printLocation(loc);
    }
  }

  // File names repeat on every line that has a location.
  void printQuoted(StringAttr text) {
    printCached<true>(text.getImpl(),
                      [&] { AttrTypePrinter(bufferStream).printString(text.getValue()); });
  }

  void indent(unsigned level) {
    unsigned capped = level < kMaxPrintIndentLevel ? level : kMaxPrintIndentLevel;
    out.spaces(2 * static_cast<size_t>(capped));
  }

  void endLine() {
    out.put('\n');
    flushIfFull();
  }

  // Never while a text that the cache keeps is printing: it is copied from the buffer after.
  void flushIfFull() {
    if (out.size() >= kFlushThreshold) flush();
  }

  void flush() {
    os.write(out.begin(), static_cast<std::streamsize>(out.size()));
    out.clear();
  }

  std::ostream& os;
  OutBuffer out;
  OutBufferStreambuf buffer;
  std::ostream bufferStream;
  PointerMap<unsigned> valueIds;
  PointerMap<unsigned> blockIds;
  unsigned nextValueId = 0;
  unsigned nextBlockId = 0;
  TextCache cache;
};

}  // namespace

void printOperation(std::ostream& os, Operation* op) { IRPrinter(os).print(op, nullptr); }

void printBlock(std::ostream& os, Block* block) { IRPrinter(os).print(nullptr, block); }

std::string printToString(Operation* op) {
  std::ostringstream os;
  printOperation(os, op);
  return os.str();
}

void Operation::print(std::ostream& os) { printOperation(os, this); }

void Operation::dump() { printOperation(std::cerr, this); }

void Block::print(std::ostream& os) { printBlock(os, this); }

}  // namespace vesk

#include "vesk/IR/Printer.h"

#include <charconv>
#include <iostream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "vesk/IR/AttrTypePrinter.h"
#include "vesk/IR/Operation.h"
#include "zarn/DenseMap.h"

namespace vesk {

namespace {

// Output gathers here and goes to the caller's stream in pieces of about this size.
constexpr size_t kFlushThreshold = size_t(1) << 16;

// Appends whatever is streamed into it to a string, so that the type and attribute printer
// (which writes to a std::ostream) and the operation printer share one buffer.
class StringAppendBuf : public std::streambuf {
 public:
  explicit StringAppendBuf(std::string& out) : out(out) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
      out.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    out.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  std::string& out;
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
    indent(level);
    if (op->getNumResults() != 0) {
      for (unsigned i = 0; i < op->getNumResults(); ++i) {
        if (i) out += ", ";
        printValueWithType(op->getResult(i));
      }
      out += " = ";
    }
    out += op->getName().getStringRef();
    printOperands(op->getNonSuccessorOperands(), " ");
    for (unsigned i = 0; i < op->getNumSuccessors(); ++i) {
      out += i ? ", " : " -> ";
      printBlockName(op->getSuccessor(i));
      OperandRange group = op->getSuccessorOperands(i);
      if (group.empty()) continue;
      out += '(';
      printOperands(group, "");
      out += ')';
    }
    if (!op->getAttrs().empty()) {
      out += " {";
      AttrTypePrinter(bufferStream).printNamedAttributes(op->getAttrs());
      out += '}';
    }
    if (!op->getLoc().isa<UnknownLoc>()) {
      out += " at ";
      AttrTypePrinter(bufferStream).printLocation(op->getLoc());
    }
    endLine();
  }

  void visitBlock(Block* block, unsigned level) {
    indent(level);
    printBlockName(block);
    if (!block->args_empty()) {
      out += '(';
      for (unsigned i = 0; i < block->getNumArguments(); ++i) {
        if (i) out += ", ";
        printValueWithType(block->getArgument(i));
      }
      out += ')';
    }
    out += ':';
    endLine();
  }

 private:
  // Numbers definitions in printed order before anything prints, so that forward references
  // (branches to later blocks, uses before definitions) get the numbers of their definitions.
  struct Numberer {
    IRPrinter& printer;
    void visitOperation(Operation* op, unsigned) {
      for (OpResult result : op->getResults()) printer.numberValue(result);
    }
    void visitBlock(Block* block, unsigned) {
      printer.blockIds.try_emplace(block, printer.nextBlockId++);
      for (BlockArgument arg : block->getArguments()) printer.numberValue(arg);
    }
  };

  unsigned numberValue(Value value) {
    auto [it, inserted] = valueIds.try_emplace(value.getImpl(), nextValueId);
    if (inserted) ++nextValueId;
    return it->second;
  }

  void appendNumber(unsigned number) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), number);
    (void)ec;
    out.append(digits, end);
  }

  void printValueName(Value value) {
    if (!value) {
      out += "<<null>>";
      return;
    }
    // A value defined outside what is printed gets its number on first use.
    out += '%';
    appendNumber(numberValue(value));
  }

  void printValueWithType(Value value) {
    printValueName(value);
    out += ": ";
    printType(value.getType());
  }

  void printOperands(OperandRange operands, const char* lead) {
    if (operands.empty()) return;
    out += lead;
    for (size_t i = 0; i < operands.size(); ++i) {
      if (i) out += ", ";
      printValueName(operands[i]);
    }
  }

  void printBlockName(Block* block) {
    if (!block) {
      out += "<<null>>";
      return;
    }
    auto [it, inserted] = blockIds.try_emplace(block, nextBlockId);
    if (inserted) ++nextBlockId;
    out += "block";
    appendNumber(it->second);
  }

  // Types repeat on nearly every line; each prints once and is copied after that.
  void printType(Type type) {
    if (!type) {
      out += "<<null type>>";
      return;
    }
    auto found = typeText.find(type.getImpl());
    if (found != typeText.end()) {
      out.append(typeChars, found->second.first, found->second.second);
      return;
    }
    size_t start = out.size();
    AttrTypePrinter(bufferStream).printType(type);
    size_t cached = typeChars.size();
    typeChars.append(out, start, out.size() - start);
    typeText.try_emplace(type.getImpl(), std::make_pair(cached, out.size() - start));
  }

  void indent(unsigned level) {
    unsigned capped = level < kMaxPrintIndentLevel ? level : kMaxPrintIndentLevel;
    out.append(2 * static_cast<size_t>(capped), ' ');
  }

  void endLine() {
    out += '\n';
    if (out.size() >= kFlushThreshold) flush();
  }

  void flush() {
    os.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  }

  std::ostream& os;
  std::string out;
  StringAppendBuf buffer;
  std::ostream bufferStream;
  zarn::DenseMap<detail::ValueImpl*, unsigned> valueIds;
  zarn::DenseMap<Block*, unsigned> blockIds;
  unsigned nextValueId = 0;
  unsigned nextBlockId = 0;
  zarn::DenseMap<TypeStorage*, std::pair<size_t, size_t>> typeText;
  std::string typeChars;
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

#ifndef VESK_DESERIALIZATION_STREAM_H
#define VESK_DESERIALIZATION_STREAM_H

// The one reader of a module's words: it cuts the instruction at the cursor, says why the words
// there are no whole instruction, looks ahead without moving, and joins continuations. It reads
// and moves the decoder's own view of the words and cursor, which nothing else touches.

#include <cstdint>

#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "zarn/ArrayRef.h"
#include "zarn/SmallVector.h"

namespace vesk::spirv {

class InstructionStream {
 public:
  // What stands at the cursor when it is no whole instruction.
  enum class Gap { None, End, ZeroWordCount, Truncated };

  InstructionStream(const zarn::ArrayRef<uint32_t> &words, uint32_t &cursor)
      : words_(words), cursor_(cursor) {}

  bool atEnd() const { return cursor_ >= words_.size(); }
  uint32_t cursor() const { return cursor_; }
  void seek(uint32_t offset) { cursor_ = offset; }

  // The whole instruction at the cursor, which then moves past it; false, moving nothing, when
  // the words there are no whole instruction (`gap` tells why).
  bool next(Opcode &opcode, zarn::ArrayRef<uint32_t> &operands) {
    if (!at(cursor_, opcode, operands)) return false;
    cursor_ += static_cast<uint32_t>(operands.size() + 1);
    lastEnd_ = operands.data() + operands.size();
    return true;
  }
  Gap gap() const {
    if (atEnd()) return Gap::End;
    uint32_t wordCount = wordCountOf(words_[cursor_]);
    if (wordCount == 0) return Gap::ZeroWordCount;
    return wordCount > words_.size() - cursor_ ? Gap::Truncated : Gap::None;
  }

  // Whether `operands` are those of the instruction `next` cut last, so that what follows it in
  // the stream follows them; an instruction replayed or enclosed in another is not.
  bool cutLast(zarn::ArrayRef<uint32_t> operands) const {
    return operands.data() + operands.size() == lastEnd_ && lastEnd_ == words_.data() + cursor_;
  }

  // Calls `visit(opcode, operands)` for each whole instruction from the cursor on, without moving
  // it, until `visit` returns false or the words there are no whole instruction.
  template <typename Visit>
  void forEachAhead(Visit visit) const {
    Opcode opcode;
    zarn::ArrayRef<uint32_t> operands;
    for (size_t offset = cursor_; at(offset, opcode, operands) && visit(opcode, operands);)
      offset += operands.size() + 1;
  }

  // Appends to `operands` the operands of every whole `continuation` instruction that follows at
  // the cursor, moving past them; the joined words live in `buffer` when there were any.
  void joinContinuations(Opcode continuation, zarn::ArrayRef<uint32_t> &operands,
                         zarn::SmallVectorImpl<uint32_t> &buffer) {
    Opcode opcode;
    zarn::ArrayRef<uint32_t> more;
    if (!at(cursor_, opcode, more) || opcode != continuation) return;
    buffer.assign(operands.begin(), operands.end());
    while (at(cursor_, opcode, more) && opcode == continuation) {
      buffer.append(more.begin(), more.end());
      cursor_ += static_cast<uint32_t>(more.size() + 1);
    }
    lastEnd_ = words_.data() + cursor_;
    operands = zarn::ArrayRef<uint32_t>(buffer.data(), buffer.size());
  }

 private:
  static uint32_t wordCountOf(uint32_t firstWord) { return firstWord >> 16; }

  // The whole instruction at `offset`, if one is there.
  bool at(size_t offset, Opcode &opcode, zarn::ArrayRef<uint32_t> &operands) const {
    if (offset >= words_.size()) return false;
    uint32_t first = words_[offset];
    uint32_t wordCount = wordCountOf(first);
    if (wordCount == 0 || wordCount > words_.size() - offset) return false;
    opcode = static_cast<Opcode>(first & 0xFFFF);
    operands = words_.slice(offset + 1, wordCount - 1);
    return true;
  }

  const zarn::ArrayRef<uint32_t> &words_;
  uint32_t &cursor_;
  // Just past the operands that `next` cut last, or null.
  const uint32_t *lastEnd_ = nullptr;
};

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_STREAM_H

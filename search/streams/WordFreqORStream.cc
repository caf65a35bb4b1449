/*
 * Merges the operands by repeatedly taking the smallest heap entry. The operand reported is moved
 * on at once, so doc_ and freq_ hold copies, while other operands may still stand on doc_ until
 * the next call.
 */
#include "search/streams/WordFreqORStream.h"

namespace Toveld {

void WordFreqORStream::AddStream(Ref<WordFreqStreamReader> operand) {
  if (!operand || operand->end) return;
  auto order = static_cast<uint32_t>(operands_.size());
  WordFreqStreamReader* stream = operand.get();
  operands_.push_back(std::move(operand));
  heap_.Push(Entry{stream->Doc(), order, stream});
}

void WordFreqORStream::AdvanceTop() {
  Entry& top = heap_.Top();
  top.stream->Next();
  if (top.stream->end) {
    // Clear the slot while top is still valid, since PopTop overwrites that entry; the slot itself
    // stays so that the other orders remain correct indexes.
    operands_[top.order] = nullptr;
    heap_.PopTop();
  } else {
    top.doc = top.stream->Doc();
    heap_.TopChanged();
  }
}

void WordFreqORStream::Next() {
  for (;;) {
    if (heap_.Empty()) {
      end = true;
      return;
    }
    Entry& top = heap_.Top();
    int d = top.doc;
    if (d == doc_) {
      // Another operand that stood on the document already reported.
      AdvanceTop();
      continue;
    }
    // The frequency must be read before AdvanceTop moves the stream.
    int f = top.stream->Freq();
    AdvanceTop();
    doc_ = d;
    freq_ = f;
    return;
  }
}

bool WordFreqORStream::SkipTo(int target) {
  if (end) return false;
  if (target <= doc_) return true;
  // Every operand below the target skips to it; the others would not move.
  while (!heap_.Empty() && heap_.Top().doc < target) {
    Entry& top = heap_.Top();
    if (top.stream->SkipTo(target)) {
      top.doc = top.stream->Doc();
      heap_.TopChanged();
    } else {
      operands_[top.order] = nullptr;
      heap_.PopTop();
    }
  }
  if (heap_.Empty()) {
    end = true;
    return false;
  }
  // The top is now at or past target, which exceeds doc_, so no duplicate can appear here.
  Entry& top = heap_.Top();
  doc_ = top.doc;
  freq_ = top.stream->Freq();
  AdvanceTop();
  return true;
}

}  // namespace Toveld

/*
 * Merges the operands through a heap with one entry per live operand, the top one supplying the
 * current document and position. Next and SkipTo advance entries that lag behind and drop those
 * that end, while NextPosition stays within the document. Entries cache document and position, so
 * both are refreshed before the heap is reordered.
 */
#include "search/streams/WordPosORStream.h"

namespace Toveld {

void WordPosORStream::AddStream(Ref<WordPosStreamReader> operand) {
  if (!operand || operand->end) return;
  auto order = static_cast<uint32_t>(operands_.size());
  WordPosStreamReader* stream = operand.get();
  operands_.push_back(std::move(operand));
  heap_.Push(Entry{stream->Doc(), false, stream->Position(), order, stream});
}

void WordPosORStream::NextDocumentOfTop() {
  Entry& top = heap_.Top();
  top.stream->Next();
  if (top.stream->end) {
    // The slot is emptied, not erased, so the other entries' order still indexes their own
    // operands. It comes before PopTop because top refers into the heap.
    operands_[top.order] = nullptr;
    heap_.PopTop();
  } else {
    top.doc = top.stream->Doc();
    top.done = false;
    top.pos = top.stream->Position();
    heap_.TopChanged();
  }
}

void WordPosORStream::Next() {
  if (end) return;
  for (;;) {
    if (heap_.Empty()) {
      end = true;
      return;
    }
    // With operands on 3, 3 and 5, both leave 3 before 5 is reported, so 3 comes out once.
    if (heap_.Top().doc > doc_) {
      doc_ = heap_.Top().doc;
      return;
    }
    NextDocumentOfTop();
  }
}

bool WordPosORStream::SkipTo(int target) {
  if (end) return false;
  if (target <= doc_) return true;
  while (!heap_.Empty() && heap_.Top().doc < target) {
    Entry& top = heap_.Top();
    if (top.stream->SkipTo(target)) {
      top.doc = top.stream->Doc();
      top.done = false;
      top.pos = top.stream->Position();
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
  doc_ = heap_.Top().doc;
  return true;
}

int WordPosORStream::GetTag() {
  if (heap_.Empty()) return WordFreqStreamReader::GetTag();
  return heap_.Top().stream->GetTag();
}

bool WordPosORStream::NextPosition() {
  Entry& top = heap_.Top();
  if (top.done) return false;
  if (top.stream->NextPosition()) {
    top.pos = top.stream->Position();
    heap_.TopChanged();
    return true;
  }
  // The operand is through with this document; it moves on with the next
  // Next or SkipTo.
  top.done = true;
  // Done entries sort behind the others of the same document, so looking at one entry is enough.
  // With A at 2 and B at 4, B takes the top after 2; after 4 only the done A follows, and B stays.
  const Entry* next = heap_.NextBelowTop();
  if (next == nullptr || next->doc != doc_ || next->done) {
    // No operand has an occurrence left: the top stays, so the values read
    // last stay as they were.
    return false;
  }
  heap_.TopChanged();
  return true;
}

}  // namespace Toveld

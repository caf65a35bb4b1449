// WordPosORStream: the position-level or: the documents that any operand
// holds, with the positions of all of them.
//
// The operands wait in a heap ordered by their current document and
// position; an operand is released as soon as it ends, and an ended operand
// is never added. Each document is reported once, in increasing order. A
// composite made before its first document, filled with AddStream, then
// moved with Next. Used by one search thread; no operation throws.
#pragma once

#include <cstdint>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "search/streams/OperandHeap.h"

namespace Toveld {

// The positions of all operands in a document come in increasing order
// (equal positions in add order). `Position`, `Sentence`, `Payload`, `GetTag`
// and `Freq` are those of the operand on top of the heap. An operand that has
// no further occurrence in the document waits, on that document, for the next
// Next or SkipTo: NextPosition never reads into the next document, and once
// it has answered false it keeps answering false with the last occurrence's
// values.
class WordPosORStream final : public WordPosCompositeStreamReader {
 public:
  WordPosORStream() = default;

  // Takes over the caller's reference. REQUIRES: before the first Next.
  void AddStream(Ref<WordPosStreamReader> operand) override;

  int Doc() override { return doc_; }
  int Freq() override { return heap_.Top().stream->Freq(); }
  void Next() override;
  bool SkipTo(int target) override;
  int GetTag() override;

  int Position() override { return heap_.Top().pos; }
  int Sentence() override { return heap_.Top().stream->Sentence(); }
  const uint8_t* Payload() override { return heap_.Top().stream->Payload(); }
  // The next occurrence of the current document, from whichever operand
  // holds it; false when no operand has one left.
  bool NextPosition() override;

 private:
  struct Entry {
    int doc;
    bool done;  // no further occurrence in `doc`
    int pos;
    uint32_t order;
    WordPosStreamReader* stream;
    bool operator<(const Entry& o) const {
      if (doc != o.doc) return doc < o.doc;
      if (done != o.done) return o.done;
      if (pos != o.pos) return pos < o.pos;
      return order < o.order;
    }
  };

  // Moves the top operand to its next document, releasing it when it ends.
  void NextDocumentOfTop();

  std::vector<Ref<WordPosStreamReader>> operands_;  // by add order
  OperandHeap<Entry> heap_;
  int doc_ = -1;
};

}  // namespace Toveld

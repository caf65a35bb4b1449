// WordFreqORStream: the documents that any operand holds.
//
// The operands wait in a heap ordered by their current document; an operand
// is released as soon as it ends, and an ended operand is never added. Each
// document is reported once, in increasing order. A composite made before
// its first document, filled with AddStream, then moved with Next. Used by
// one search thread; no operation throws. WordPosORStream is its
// position-level form.
#pragma once

#include <cstdint>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "search/streams/OperandHeap.h"

namespace Toveld {

// The document-level or. The frequency of a document is that of the operand
// taken first there (frequencies are not summed): of the operands standing on
// it, the one added first. The operand taken is moved on at once.
class WordFreqORStream final : public WordFreqCompositeStreamReader {
 public:
  WordFreqORStream() = default;

  // Takes over the caller's reference. REQUIRES: before the first Next.
  void AddStream(Ref<WordFreqStreamReader> operand) override;

  int Doc() override { return doc_; }
  int Freq() override { return freq_; }
  void Next() override;
  bool SkipTo(int target) override;

 private:
  struct Entry {
    int doc;
    uint32_t order;
    WordFreqStreamReader* stream;
    bool operator<(const Entry& o) const {
      return doc < o.doc || (doc == o.doc && order < o.order);
    }
  };

  // Moves the top operand to its next document, releasing it when it ends.
  void AdvanceTop();

  std::vector<Ref<WordFreqStreamReader>> operands_;  // by add order
  OperandHeap<Entry> heap_;
  int doc_ = -1;
  int freq_ = 0;
};

}  // namespace Toveld

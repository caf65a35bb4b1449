// WordFreqAllStream: the document-level stream over every document number of
// an index that a filter accepts, frequency 0. The attribute-only search
// walks it when nothing restricts the candidates, and the document score
// iterator uses it for the all-documents query word.
//
// A leaf stream: made standing on its first accepted document (or ended). It
// holds the filter, not the index: the document-number bound is read once, at
// construction. Used by one thread; no operation throws.
#pragma once

#include "index/DocumentStates.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordFreqAllStream final : public WordFreqStreamReader {
 public:
  // REQUIRES: index and filter not null.
  WordFreqAllStream(const Ref<IDocumentStates>& index, Ref<ISearchDocumentFilter> filter);

  int Doc() override { return current_; }
  int Freq() override { return 0; }
  void Next() override;
  // False once ended; true without moving for a target below the current
  // document; false, without moving, for a target at or past the bound;
  // otherwise moves to the first accepted document >= target (a target equal
  // to the current document is examined again through the filter).
  bool SkipTo(int target) override;

 private:
  int bound_;
  int current_ = -1;
  Ref<ISearchDocumentFilter> filter_;
};

}  // namespace Toveld

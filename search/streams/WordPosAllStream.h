// WordPosAllStream: the position-level stream over every document number of
// an index that a filter accepts, with one pseudo-position per document
// (position 0, sentence 1, an empty payload) and frequency 0. The query hit
// iterator uses it for the all-documents query word, moving it only with
// SkipTo from candidate to candidate.
//
// A leaf stream: made standing on its first accepted document (or ended). It
// keeps a reference to the index for its lifetime. Used by one thread; no
// operation throws.
#pragma once

#include "index/DocumentStates.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordPosAllStream final : public WordPosStreamReader {
 public:
  // REQUIRES: index and filter not null.
  WordPosAllStream(Ref<IDocumentStates> index, Ref<ISearchDocumentFilter> filter);

  int Doc() override { return doc_; }
  int Freq() override { return 0; }
  void Next() override;
  // False once ended; true without moving for a target below the current
  // document; false, without ending the stream, for a target at or past the
  // bound; otherwise moves to the first accepted document >= target (a target
  // equal to the current document is examined again through the filter).
  bool SkipTo(int target) override;

  int Position() override { return 0; }
  int Sentence() override { return 1; }
  bool NextPosition() override { return false; }
  const uint8_t* Payload() override;
  bool HasPositionIn(int, int) override { return false; }

 private:
  Ref<IDocumentStates> index_;
  Ref<ISearchDocumentFilter> filter_;
  int count_;
  int doc_ = -1;
};

}  // namespace Toveld

// SegmentWordFreqStreamReader: the documents of one term in one segment with
// their occurrence counts, read from ".frq" through a document filter.
//
// It keeps the stream contract of PostingsStreams.h: made standing on its
// first accepted document (or ended); SkipTo jumps over whole skip blocks
// (one seek each) and then reads postings one by one, so its filter applies
// to every document it lands on.
//
// The stream owns its input and holds a counted reference to the reader that
// made it, so the reader (and the files it holds open) lives as long as the
// stream. Used by one thread. Reading errors raise 15 from the input, as
// does a document at or above the segment's document count; the stream is
// then unusable and the caller drops it.
#pragma once

#include <cstdint>

#include "index/PostingsStreams.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentFrqCursor.h"
#include "index/format/TermInfo.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"

namespace Toveld {

class SegmentWordFreqStreamReader final : public WordFreqStreamReader {
 public:
  // Positions `frq` at the term and moves to the first accepted document.
  // `documentCount` is the segment's. `owner` (may be null) is kept alive
  // as long as the stream. REQUIRES: filter not null.
  SegmentWordFreqStreamReader(Ref<InputStream> frq, const TermInfo& term, Ref<ISearchDocumentFilter> filter,
                              const SegmentFormat& format, int32_t documentCount,
                              Ref<Referable<AtomicCounter>> owner);

  int Doc() override { return frq_.Doc(); }
  int Freq() override { return frq_.Freq(); }
  void Next() override {
    while (frq_.Remaining() > 0) {
      frq_.ReadPosting();
      if (filter_->Accept(frq_.Doc())) return;
    }
    end = true;
  }
  bool SkipTo(int target) override;

  // Skip blocks jumped over so far.
  int32_t BlockJumps() const { return frq_.Jumps(); }

 private:
  SegmentFrqCursor frq_;
  Ref<ISearchDocumentFilter> filter_;
  Ref<Referable<AtomicCounter>> owner_;
};

}  // namespace Toveld

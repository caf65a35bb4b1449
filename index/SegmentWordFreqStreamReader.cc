/*
 * Walks the documents of one term: the constructor already stands on the first one, and SkipTo
 * moves only forward, to a document at or past the target.
 */
#include "index/SegmentWordFreqStreamReader.h"

namespace Toveld {

SegmentWordFreqStreamReader::SegmentWordFreqStreamReader(Ref<InputStream> frq, const TermInfo& term,
                                                         Ref<ISearchDocumentFilter> filter,
                                                         const SegmentFormat& format,
                                                         Ref<Referable<AtomicCounter>> owner)
    : filter_(std::move(filter)), owner_(std::move(owner)) {
  frq_.Start(std::move(frq), term, format);
  Next();
}

bool SegmentWordFreqStreamReader::SkipTo(int target) {
  if (end) return false;
  if (target <= frq_.Doc()) return true;
  if (!frq_.JumpTowards(target, [] {})) {
    end = true;
    return false;
  }
  // The jump only brings the stream closer, so at least one Next() follows it, repeated until the
  // target is reached or the stream ends.
  do {
    Next();
  } while (!end && target > frq_.Doc());
  return !end;
}

}  // namespace Toveld

/*
 * Builds the stream on its first accepted document and lets it skip ahead by blocks.
 */
#include "index/segment/SegmentWordFreqStreamReader.h"

namespace Toveld {

SegmentWordFreqStreamReader::SegmentWordFreqStreamReader(Ref<InputStream> frq, const TermInfo& term,
                                                         Ref<ISearchDocumentFilter> filter,
                                                         const SegmentFormat& format, int32_t documentCount,
                                                         Ref<Referable<AtomicCounter>> owner)
    : filter_(std::move(filter)), owner_(std::move(owner)) {
  frq_.Start(std::move(frq), term, format, documentCount);
  Next();
}

// The callback is empty because the cursor seeks ".frq" itself and this stream has no second file
// to move along.
bool SegmentWordFreqStreamReader::SkipTo(int target) { return SkipPostingsTo(*this, frq_, target, [] {}); }

}  // namespace Toveld

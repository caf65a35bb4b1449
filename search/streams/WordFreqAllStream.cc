/*
 * Scans document numbers upward from 0 to the bound; construction and SkipTo reuse Next, which
 * steps before it asks the filter.
 */
#include "search/streams/WordFreqAllStream.h"

namespace Toveld {

WordFreqAllStream::WordFreqAllStream(const Ref<IDocumentStates>& index,
                                     Ref<ISearchDocumentFilter> filter)
    : bound_(index->GetMaxDocument()), filter_(std::move(filter)) {
  WordFreqAllStream::Next();
}

void WordFreqAllStream::Next() {
  if (end) return;
  for (++current_; current_ < bound_; ++current_) {
    if (filter_->Accept(current_)) return;
  }
  end = true;
}

bool WordFreqAllStream::SkipTo(int target) {
  if (end) return false;
  if (target < current_) return true;
  // end stays unset here, so Doc still gives the current document after this false.
  if (target >= bound_) return false;
  current_ = target - 1;
  WordFreqAllStream::Next();
  return !end;
}

}  // namespace Toveld

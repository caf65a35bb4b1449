/*
 * Walks document numbers upward from 0 to the index's bound, stopping where the filter accepts;
 * the constructor and SkipTo both find their document through Next.
 */
#include "search/streams/WordPosAllStream.h"

namespace Toveld {

WordPosAllStream::WordPosAllStream(Ref<IDocumentStates> index, Ref<ISearchDocumentFilter> filter)
    : index_(std::move(index)), filter_(std::move(filter)), count_(index_->GetMaxDocument()) {
  WordPosAllStream::Next();
}

void WordPosAllStream::Next() {
  if (end) return;
  for (++doc_; doc_ < count_; ++doc_) {
    if (filter_->Accept(doc_)) return;
  }
  end = true;
}

bool WordPosAllStream::SkipTo(int target) {
  if (end) return false;
  if (target < doc_) return true;
  if (target >= count_) return false;
  // Next increments before it tests, so a target of 7 sets 6 here and 7 is the first document
  // examined.
  doc_ = target - 1;
  WordPosAllStream::Next();
  return !end;
}

const uint8_t* WordPosAllStream::Payload() {
  static const uint8_t zeros[kMaxPayloadSize] = {};
  return zeros;
}

}  // namespace Toveld

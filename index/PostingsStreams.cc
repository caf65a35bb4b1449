/*
 * Default part filters that renumber documents and defer to the whole filter, and the empty
 * stream's payload.
 */
#include "index/PostingsStreams.h"

#include <utility>

namespace Toveld {

namespace {

class ShiftedDocumentFilter final : public ISearchDocumentFilter {
 public:
  ShiftedDocumentFilter(Ref<ISearchDocumentFilter> whole, int32_t base) : whole_(std::move(whole)), base_(base) {}
  // With base 100, the part's document 5 is asked about as 105.
  bool Accept(int document) override { return whole_->Accept(document + base_); }

 private:
  Ref<ISearchDocumentFilter> whole_;
  int32_t base_;
};

}  // namespace

Ref<ISearchDocumentFilter> ISearchDocumentFilter::ForPart(int32_t base, int32_t) {
  // The result holds its own reference, keeping this filter alive as long as the part's.
  return MakeRef<ShiftedDocumentFilter>(Ref<ISearchDocumentFilter>(this), base);
}

const uint8_t* WordPosEmptyStream::Payload() {
  // Full size, because callers may read kMaxPayloadSize bytes from any payload.
  static const uint8_t zeros[kMaxPayloadSize] = {};
  return zeros;
}

}  // namespace Toveld

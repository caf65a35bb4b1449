/*
 * Finds matching documents by a linear scan in Advance, which the constructor, Next and SkipTo
 * share. Each scan starts one past doc_ and stops on a match or sets end.
 */
#include "search/streams/PropStreams.h"

#include "index/format/SortedAttributeNames.h"

namespace Toveld {

template <typename Compare>
WordFreqPropStream<Compare>::WordFreqPropStream(Ref<ISortValueReader> values, int maxDocument,
                                                uint16_t attribute, int32_t constant,
                                                Ref<ISearchDocumentFilter> filter)
    : values_(std::move(values)),
      filter_(std::move(filter)),
      count_(maxDocument),
      attribute_(attribute),
      constant_(constant) {
  Advance();
}

template <typename Compare>
void WordFreqPropStream<Compare>::Advance() {
  const Compare holds;
  for (++doc_; doc_ < count_; ++doc_) {
    const int32_t value = values_->GetSortValue(doc_, attribute_);
    // The missing value needs its own test: as -1 it would satisfy v < 5.
    if (value != kNoSortValue && holds(value, constant_) && filter_->Accept(doc_)) return;
  }
  end = true;
}

template <typename Compare>
void WordFreqPropStream<Compare>::Next() {
  if (!end) Advance();
}

template <typename Compare>
bool WordFreqPropStream<Compare>::SkipTo(int target) {
  if (end) return false;
  if (target <= doc_) return true;
  // Advance steps before it looks: for target 10, doc_ becomes 9 and 10 is examined first.
  doc_ = target - 1;
  Advance();
  return !end;
}

// The header declares these six extern, so their members are compiled here; a further comparison
// needs a line in both places.
template class WordFreqPropStream<std::equal_to<int32_t>>;
template class WordFreqPropStream<std::not_equal_to<int32_t>>;
template class WordFreqPropStream<std::greater<int32_t>>;
template class WordFreqPropStream<std::greater_equal<int32_t>>;
template class WordFreqPropStream<std::less<int32_t>>;
template class WordFreqPropStream<std::less_equal<int32_t>>;

}  // namespace Toveld

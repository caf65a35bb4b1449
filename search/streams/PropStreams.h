// The attribute comparison streams: the documents whose stored sort value for
// one attribute compares with a constant (signed 32-bit comparison). The
// sort value kNoSortValue (-1) is a document without a value, which
// compares with no constant: it is never reported, whatever the operator.
//
// | class                          | reports a document when value v and constant c satisfy |
// | WordFreqPropEqualStream        | v == c |
// | WordFreqPropNotEqualStream     | v != c |
// | WordFreqPropGreaterStream      | v > c  |
// | WordFreqPropGreaterEqualStream | v >= c |
// | WordFreqPropLessStream         | v < c  |
// | WordFreqPropLessEqualStream    | v <= c |
//
// Leaf streams: made standing on their first matching document that the
// filter accepts (or ended), frequency 1. They walk the document numbers one
// by one, reading one sort value per number and asking the filter only for
// numbers whose value matches. They own their references to the sort-value
// reader and the filter; used by one thread; no operation throws.
#pragma once

#include <cstdint>
#include <functional>

#include "index/PostingsStreams.h"
#include "index/SortValueReader.h"
#include "runtime/Ref.h"

namespace Toveld {

template <typename Compare>
class WordFreqPropStream : public WordFreqStreamReader {
 public:
  // `values` are the index's sort values, `maxDocument` its document-number
  // bound, `attribute` the attribute's sort number. Takes over the caller's
  // references. REQUIRES: values and filter not null.
  WordFreqPropStream(Ref<ISortValueReader> values, int maxDocument, uint16_t attribute,
                     int32_t constant, Ref<ISearchDocumentFilter> filter);

  int Doc() override { return doc_; }
  int Freq() override { return 1; }
  void Next() override;
  bool SkipTo(int target) override;

 private:
  void Advance();

  Ref<ISortValueReader> values_;
  Ref<ISearchDocumentFilter> filter_;
  int doc_ = -1;
  int count_;
  uint16_t attribute_;
  int32_t constant_;
};

extern template class WordFreqPropStream<std::equal_to<int32_t>>;
extern template class WordFreqPropStream<std::not_equal_to<int32_t>>;
extern template class WordFreqPropStream<std::greater<int32_t>>;
extern template class WordFreqPropStream<std::greater_equal<int32_t>>;
extern template class WordFreqPropStream<std::less<int32_t>>;
extern template class WordFreqPropStream<std::less_equal<int32_t>>;

class WordFreqPropEqualStream final : public WordFreqPropStream<std::equal_to<int32_t>> {
  using WordFreqPropStream::WordFreqPropStream;
};
class WordFreqPropNotEqualStream final : public WordFreqPropStream<std::not_equal_to<int32_t>> {
  using WordFreqPropStream::WordFreqPropStream;
};
class WordFreqPropGreaterStream final : public WordFreqPropStream<std::greater<int32_t>> {
  using WordFreqPropStream::WordFreqPropStream;
};
class WordFreqPropGreaterEqualStream final
    : public WordFreqPropStream<std::greater_equal<int32_t>> {
  using WordFreqPropStream::WordFreqPropStream;
};
class WordFreqPropLessStream final : public WordFreqPropStream<std::less<int32_t>> {
  using WordFreqPropStream::WordFreqPropStream;
};
class WordFreqPropLessEqualStream final : public WordFreqPropStream<std::less_equal<int32_t>> {
  using WordFreqPropStream::WordFreqPropStream;
};

}  // namespace Toveld

#include "index/multi/SegmentsWordStreamReader.h"

#include <algorithm>

namespace Toveld {

namespace {

// Heap order: the enumerator with the smallest current term at the front.
bool Later(const Ref<WordStreamReader>& a, const Ref<WordStreamReader>& b) { return b->GetWord() < a->GetWord(); }

}  // namespace

SegmentsWordStreamReader::SegmentsWordStreamReader(Ref<SegmentsReader> reader,
                                                   const std::function<Ref<WordStreamReader>(IndexReader&)>& open)
    : reader_(std::move(reader)) {
  const int32_t count = reader_->GetPartCount();
  heap_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Ref<IndexReader> part = reader_->GetPartReader(i);
    if (!part) continue;
    Ref<WordStreamReader> words = open(*part);
    if (words && !words->end) heap_.push_back(std::move(words));
  }
  std::make_heap(heap_.begin(), heap_.end(), Later);
  Next();
}

void SegmentsWordStreamReader::Next() {
  if (heap_.empty()) {
    word_.clear();
    docFreq_ = 0;
    end = true;
    return;
  }
  word_ = heap_.front()->GetWord();
  docFreq_ = 0;
  while (!heap_.empty() && heap_.front()->GetWord() == word_) {
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    WordStreamReader& words = *heap_.back();
    docFreq_ += words.GetDocFreq();
    words.Next();
    if (words.end) {
      heap_.pop_back();
    } else {
      std::push_heap(heap_.begin(), heap_.end(), Later);
    }
  }
}

SegmentsSingleWordStreamReader::SegmentsSingleWordStreamReader(Ref<SegmentsReader> reader, const WString& term)
    : SegmentsWordStreamReader(std::move(reader), [&term](IndexReader& part) {
        return term.empty() ? part.GetAllWords() : part.GetWordStream(term);
      }) {}

SegmentsEDWordStreamReader::SegmentsEDWordStreamReader(Ref<SegmentsReader> reader, const WString& term,
                                                       int32_t maxDistance, const EditDistanceCosts& costs)
    : SegmentsWordStreamReader(std::move(reader), [&](IndexReader& part) {
        return part.GetEDWordStream(term, maxDistance, costs);
      }) {}

SegmentsWildCardWordStreamReader::SegmentsWildCardWordStreamReader(Ref<SegmentsReader> reader,
                                                                   const WString& pattern, int32_t n)
    : SegmentsWordStreamReader(std::move(reader),
                               [&](IndexReader& part) { return part.GetWildCardWordStream(pattern, n); }) {}

SegmentsSpellingSplitWordStreamReader::SegmentsSpellingSplitWordStreamReader(Ref<SegmentsReader> reader,
                                                                             const WString& word)
    : SegmentsWordStreamReader(std::move(reader),
                               [&](IndexReader& part) { return part.GetSpellingSplitWordStream(word); }) {}

}  // namespace Toveld

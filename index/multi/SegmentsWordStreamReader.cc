#include "index/multi/SegmentsWordStreamReader.h"

#include <algorithm>

namespace Toveld {

namespace {

using PartWords = SegmentsWordStreamReader::PartWords;

// Heap order: the enumerator with the smallest current term at the front.
struct Later {
  bool operator()(const PartWords& a, const PartWords& b) const { return *b.word < *a.word; }
};

}  // namespace

SegmentsWordStreamReader::SegmentsWordStreamReader(Ref<SegmentsReader> reader,
                                                   const std::function<Ref<WordStreamReader>(IndexReader&)>& open)
    : reader_(std::move(reader)) {
  const int32_t count = reader_->GetPartCount();
  heap_.reserve(static_cast<size_t>(count));
  holders_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Ref<IndexReader> part = reader_->GetPartReader(i);
    if (!part) continue;
    Ref<WordStreamReader> words = open(*part);
    if (words && !words->end) {
      const WString* word = &words->GetWord();
      heap_.push_back({i, std::move(part), std::move(words), word});
    }
  }
  std::make_heap(heap_.begin(), heap_.end(), Later());
  Next();
}

void SegmentsWordStreamReader::Next() {
  if (end) return;
  // The holders of the term handed out last move on only now.
  while (!holders_.empty()) {
    PartWords& holder = holders_.back();
    holder.words->Next();
    if (!holder.words->end) {
      holder.word = &holder.words->GetWord();
      heap_.push_back(std::move(holder));
      std::push_heap(heap_.begin(), heap_.end(), Later());
    }
    holders_.pop_back();
  }
  if (heap_.empty()) {
    word_.clear();
    docFreq_ = 0;
    end = true;
    return;
  }
  word_ = *heap_.front().word;
  docFreq_ = 0;
  while (!heap_.empty() && *heap_.front().word == word_) {
    std::pop_heap(heap_.begin(), heap_.end(), Later());
    docFreq_ += heap_.back().words->GetDocFreq();
    holders_.push_back(std::move(heap_.back()));
    heap_.pop_back();
  }
  std::sort(holders_.begin(), holders_.end(), [](const PartWords& a, const PartWords& b) { return a.part < b.part; });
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

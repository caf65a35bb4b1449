/*
 * Opens terms and postings over several indexes by building merging or chaining objects that work
 * on the parts. The constructor fixes the parts and their bases, and nothing here changes them
 * later. Each object made gets a counted reference to this reader, which keeps the parts alive
 * while it is in use. Document frequencies are summed directly, without such an object.
 */
#include "index/multi/SegmentsReader.h"

#include <algorithm>

#include "index/multi/SegmentsPostingsStreams.h"
#include "index/multi/SegmentsWordStreamReader.h"

namespace Toveld {

SegmentsReader::SegmentsReader(std::span<const Ref<IIndex>> indexes) {
  int32_t base = 0;
  for (const Ref<IIndex>& index : indexes) {
    const int32_t documents = index->GetMaxDocument();
    if (documents <= 0) continue;
    parts_.push_back(index);
    bases_.push_back(base);
    base += documents;
  }
  // The closing total makes bases_ one longer than parts_, so a part's size is the next base minus
  // its own, for the last part as well. Sizes 10 and 5 give 0, 10, 15.
  bases_.push_back(base);
}

Ref<WordStreamReader> SegmentsReader::GetEDWordStream(const WString& term, int32_t maxDistance,
                                                      const EditDistanceCosts& costs) {
  return MakeRef<SegmentsEDWordStreamReader>(Ref<SegmentsReader>(this), term, maxDistance, costs);
}

Ref<WordStreamReader> SegmentsReader::GetWordStream(const WString& term) {
  return MakeRef<SegmentsSingleWordStreamReader>(Ref<SegmentsReader>(this), term);
}

Ref<WordStreamReader> SegmentsReader::GetAllWords() {
  // The empty term makes the enumerator open GetAllWords in each part, so GetWordStream with an
  // empty term lists all words too.
  return MakeRef<SegmentsSingleWordStreamReader>(Ref<SegmentsReader>(this), WString());
}

Ref<WordStreamReader> SegmentsReader::GetWildCardWordStream(const WString& pattern, int32_t n) {
  return MakeRef<SegmentsWildCardWordStreamReader>(Ref<SegmentsReader>(this), pattern, n);
}

Ref<WordStreamReader> SegmentsReader::GetSpellingSplitWordStream(const WString& word) {
  return MakeRef<SegmentsSpellingSplitWordStreamReader>(Ref<SegmentsReader>(this), word);
}

Ref<WordFreqStreamReader> SegmentsReader::GetWordFreqStream(const WString& term, Ref<ISearchDocumentFilter> filter) {
  return MakeRef<SegmentsWordFreqStreamReader>(Ref<SegmentsReader>(this), term, std::move(filter));
}

Ref<WordPosStreamReader> SegmentsReader::GetWordPosStream(const WString& term, Ref<ISearchDocumentFilter> filter) {
  return MakeRef<SegmentsWordPosStreamReader>(Ref<SegmentsReader>(this), term, std::move(filter));
}

Ref<WordFreqStreamReader> SegmentsReader::GetCurrentWordFreqStream(WordStreamReader& words,
                                                                   Ref<ISearchDocumentFilter> filter) {
  const auto* merged = dynamic_cast<const SegmentsWordStreamReader*>(&words);
  // The direct way needs holders that stand on a term and whose part numbers index this reader's
  // bases. An ended enumerator has no holders, and one over another reader numbers other parts, so
  // those are looked up by word.
  if (merged == nullptr || merged->end || !merged->IsReadingFrom(*this))
    return GetWordFreqStream(words.GetWord(), std::move(filter));
  return MakeRef<SegmentsWordFreqStreamReader>(Ref<SegmentsReader>(this), merged->Holders(), std::move(filter));
}

// Parts share no documents, so adding is exact: 3 in one part and 4 in another give 7.
int32_t SegmentsReader::GetDocFreq(const WString& term) {
  int32_t sum = 0;
  for (int32_t i = 0; i < GetPartCount(); ++i) {
    Ref<IndexReader> part = GetPartReader(i);
    if (part) sum += part->GetDocFreq(term);
  }
  return sum;
}

// REQUIRES: counts is no longer than terms, because partCounts is sized by terms and read up to
// the length of counts. The one scratch vector serves all parts, so each part has to write every
// entry, also for terms it lacks.
void SegmentsReader::GetDocFreqs(std::span<const WString* const> terms, std::span<int32_t> counts) {
  std::fill(counts.begin(), counts.end(), 0);
  std::vector<int32_t> partCounts(terms.size());
  for (int32_t i = 0; i < GetPartCount(); ++i) {
    Ref<IndexReader> part = GetPartReader(i);
    if (!part) continue;
    part->GetDocFreqs(terms, partCounts);
    for (size_t k = 0; k < counts.size(); ++k) counts[k] += partCounts[k];
  }
}

}  // namespace Toveld

// SegmentsReader: several indexes (the segments of a partition, or the
// partitions of a collection) read as one document-number space.
//
// Part i's document d is document bases[i] + d of the reader. Indexes with
// no document numbers (GetMaxDocument 0) take no place in the space; a part
// whose documents are all deleted keeps its place. Postings streams chain
// the parts' streams (SegmentsPostingsStreams.h); term enumerators merge
// the parts' enumerators, summing the document frequencies of equal terms
// (SegmentsWordStreamReader.h).
//
// The reader is counted and shared by the searches of its view; its
// operations only read its fields and open the parts' readers. Every stream
// and enumerator holds a counted reference to it, and through it to the
// parts, so a caller may keep one after dropping the reader (the directory
// crawler keeps an enumeration for a whole crawl).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "index/EditDistanceCosts.h"
#include "index/IIndex.h"
#include "index/IndexReader.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentsReader final : public IndexReader {
 public:
  // Reads the given indexes in order, leaving out those whose
  // GetMaxDocument is 0 or less.
  explicit SegmentsReader(std::span<const Ref<IIndex>> indexes);

  Ref<WordStreamReader> GetEDWordStream(const WString& term, int32_t maxDistance,
                                        const EditDistanceCosts& costs) override;
  Ref<WordStreamReader> GetWordStream(const WString& term) override;
  Ref<WordStreamReader> GetAllWords() override;
  Ref<WordStreamReader> GetWildCardWordStream(const WString& pattern, int32_t n) override;
  Ref<WordStreamReader> GetSpellingSplitWordStream(const WString& word) override;
  // The parts' postings one after the other, through one filter that sees
  // document numbers of the whole space. REQUIRES: filter not null.
  Ref<WordFreqStreamReader> GetWordFreqStream(const WString& term, Ref<ISearchDocumentFilter> filter) override;
  Ref<WordPosStreamReader> GetWordPosStream(const WString& term, Ref<ISearchDocumentFilter> filter) override;
  // The sum over the parts.
  int32_t GetDocFreq(const WString& term) override;
  // The sums over the parts, each part looking all the terms up at once.
  void GetDocFreqs(std::span<const WString* const> terms, std::span<int32_t> counts) override;
  // For an enumerator of this reader, the streams of the parts holding its
  // term only, each opened by the part from its part enumerator; other
  // enumerators' words are looked up in every part.
  Ref<WordFreqStreamReader> GetCurrentWordFreqStream(WordStreamReader& words,
                                                     Ref<ISearchDocumentFilter> filter) override;

  int32_t GetPartCount() const { return static_cast<int32_t>(parts_.size()); }
  // Part i's index reader; null when the part has none.
  Ref<IndexReader> GetPartReader(int32_t i) const { return parts_[static_cast<size_t>(i)]->GetIndexReader(); }
  // One entry per part, then the total: part i's first document number.
  const std::vector<int32_t>& GetBases() const { return bases_; }

 private:
  std::vector<Ref<IIndex>> parts_;
  std::vector<int32_t> bases_;
};

}  // namespace Toveld

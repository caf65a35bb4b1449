// DocDataSegmentsReader: the stored-data reader of an index made of parts
// (the segments of a partition, the partitions of a collection): it puts
// the parts' readers side by side and passes each operation to the part
// that holds the document, with the part's own document number.
//
// An index of parts makes one on a GetDocDataReader call, or hands out
// one given back to it (MultipleIndexProcessing). Used by one thread at a
// time (plain count); it holds its part readers until it is destroyed. A
// document number outside [0, total) gives nothing. The Has... questions
// ask the first part that holds documents, and answer false when no part
// does.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "index/multi/DocumentBases.h"
#include "index/IDocDataReader.h"
#include "index/IIndex.h"

namespace Toveld {

class DocDataSegmentsReader : public IDocDataReader {
 public:
  // Takes a reader of every part whose document-number bound is not 0 (and
  // that is not empty); the errors of making them pass to the caller. A
  // part without stored data keeps its numbers and answers nothing.
  // `origin` tells the index that made it (Origin), which takes back only
  // its own readers.
  explicit DocDataSegmentsReader(std::span<const Ref<IIndex>> parts, const void* origin = nullptr);

  const void* Origin() const { return origin_; }
  // The reader of the part whose documents are [base, base + count) here,
  // which reads them by the part's own numbers; null when no part has
  // exactly that range. It is the part reader this reader uses itself, so
  // the two must not be used at the same time.
  Ref<IDocDataReader> PartReader(int32_t base, int32_t count) const;

  void GetSummary(int32_t document, int32_t percent, std::vector<WString>& out) override;
  void GetSentenceWords(int32_t document, int32_t sentence, std::vector<WString>& out) override;
  void GetPassageText(int32_t document, int32_t index, int32_t minimumLength, int32_t maximumLength,
                      WString& out) override;
  void GetAttributes(int32_t document, std::vector<Ref<DocAttribute>>& out) override;
  uint16_t GetShortValue(int32_t document) override;
  uint16_t GetDocumentLength(int32_t document) override;
  int32_t GetSortValue(int document, uint16_t key) override;
  bool HasSentences() override { return !readers_.empty() && readers_[0] && readers_[0]->HasSentences(); }
  bool HasStoredWords() override { return !readers_.empty() && readers_[0] && readers_[0]->HasStoredWords(); }
  bool HasContext() override;
  int32_t GetContext(int32_t document) override;
  // The statistics of GetWeightedWords are those of the segment that holds
  // the document.
  void GetWords(int32_t document, StoredWordCounts& counts) override;
  void GetWeightedWords(int32_t document, std::vector<WeightedWord>& out) override;
  // The part reads its own document; the tables keep the caller's `mark`.
  void CollectWordsMarked(int32_t document, int32_t mark, RelatedWordTable& table, const StoredWordsHit& hit,
                          double meanBestSentenceScore) override;
  void CollectPhrasesMarked(int32_t document, int32_t mark, int32_t bit, const StoredWordsHit& hit,
                            ClusterTable& table) override;

 private:
  // The reader of the part holding `document`, which becomes the part's own
  // number; null outside the index.
  IDocDataReader* Route(int32_t& document) const;

  const void* const origin_;
  DocumentBases bases_;
  std::vector<Ref<IDocDataReader>> readers_;
};

}  // namespace Toveld

// SummarySentences: chooses the sentences that summarise a document, from
// the words of its stored-words record (StoredWords.h).
//
// Each distinct word (by key form) of a sentence weighs by how rare it is
// among the document's sentences, how often it occurs in the sentence and
// the sentence's length against the average; a sentence scores the sum of
// its words' weights. The best sentence is chosen first; then, each time,
// the words of the sentence last chosen stop counting anywhere and the
// best sentence left with a score above 0 is chosen.
//
// Thread-safety: none; it is made for one summary.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "index/format/StoredWords.h"

namespace Toveld {

class SummarySentences {
 public:
  // Weighs the words of sentences 1 to `sentenceCount` of `stored`.
  // REQUIRES: sentenceCount >= 1, the count `stored` was read with.
  SummarySentences(const StoredWordsRecord& stored, int32_t sentenceCount);

  // The sentences chosen, in increasing order, numbered from 0 (the
  // title): the best one (the first when none scores above 0) and up to
  // `percent` percent of the sentences more (as a 16-bit number; all of
  // them when that is below 1). REQUIRES: called once.
  std::vector<int32_t> Choose(int32_t percent);

 private:
  // One word of one sentence: its occurrences and its weight there.
  struct SentenceWord {
    int32_t word;
    int32_t occurrences = 0;
    float weight = 0;
  };

  // The sentence whose score is highest and above 0 (the first of equal
  // ones), among those not chosen yet; -1 when there is none.
  int32_t BestSentence(const std::vector<bool>& chosen) const;

  int32_t sentenceCount_;
  // Per sentence: its distinct words, and every occurrence in text order.
  std::vector<std::vector<SentenceWord>> sentences_;
  std::vector<std::vector<int32_t>> wordLists_;
  // Per word: the sentences that hold it, as (sentence, place in it).
  std::vector<std::vector<std::pair<int32_t, int32_t>>> holders_;
  std::vector<float> scores_;
};

}  // namespace Toveld

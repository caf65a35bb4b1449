// WordPresence: whether a partition holds a query word, as the scoring
// iterators decide it. A word is searched when the partition holds the word
// itself or any of its synonyms (a word absent from one partition may still
// reach documents there through its thesaurus words); its document frequency
// stays the word's own.
#pragma once

#include <cstdint>

#include "index/IndexReader.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

struct WordPresence {
  // The word's own document frequency in the partition (0 when absent).
  int32_t documentFrequency = 0;
  // The word or one of its synonyms has documents in the partition.
  bool present = false;
};

// Errors of the index files pass to the caller.
WordPresence FindWordPresence(IndexReader& reader, const FieldRecord& word);

}  // namespace Toveld

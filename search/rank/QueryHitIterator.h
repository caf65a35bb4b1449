// QueryHitIterator: every occurrence (hit) of every query word in a
// partition's best candidates, for the proximity and passage pass. One
// position stream per query word (the word merged with its synonyms) visits
// only the candidate documents, skipping from one to the next; the streams
// are merged into one sequence ordered by document, sentence and position
// (equal hits by word index).
//
// Made per partition after the scoring pass; owns its streams. Used by one
// thread. No operation allocates after construction; errors of the index
// files pass to the caller, and the iterator raises none of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "index/IIndex.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "search/records/SearchRecords.h"
#include "search/streams/OperandHeap.h"

namespace Toveld {

class QueryHitIterator {
 public:
  // One stream per word of kind kWordChosen or kWordStem that the partition
  // holds (the word or any of its synonyms), and the match-all stream for
  // kWordMatchAll (one hit per accepted candidate, sentence 1, position 0);
  // other kinds get none. Stands on the first hit, or has ended. `words` is
  // only read here; the candidates are read until the iterator goes and must
  // outlive it. REQUIRES: candidates in strictly increasing document order;
  // index and filter not null.
  QueryHitIterator(const Ref<IIndex>& index, const std::vector<FieldRecord>& words,
                   std::span<const ScoredHit> candidates, const Ref<ISearchDocumentFilter>& filter);
  QueryHitIterator(const QueryHitIterator&) = delete;
  QueryHitIterator& operator=(const QueryHitIterator&) = delete;

  // Takes the next hit; false, with `end` set, when none is left.
  bool NextHit();
  // Takes the next hit only when it lies in the current hit's document;
  // false otherwise (the current hit unchanged), with `end` set when no hit
  // is left at all.
  bool NextHitInDocument();
  // The same within the current hit's document and sentence.
  bool NextHitAtSameOffset();

  // The current hit, read directly by the caller. Not consulted once `end`
  // is set.
  int32_t document = -1;
  // 1 the title, from 2 the body.
  int32_t sentence = 0;
  int32_t position = 0;
  // The word's index in the query-word list.
  int32_t wordIndex = -1;
  // The word's own document frequency in the partition (for the match-all
  // word, the partition's document-number bound).
  int32_t documentFrequency = 0;
  // The scoring pass's final score of the hit's document.
  double score = 0.0;
  bool end = false;
  // The query words that got a stream, also those found in no candidate.
  int32_t wordsFound = 0;

 private:
  // A word's place in the heap: its next hit, and the candidate after the
  // one it stands on.
  struct WordEntry {
    int32_t document;
    int32_t sentence;
    int32_t position;
    int32_t wordIndex;
    int32_t documentFrequency;
    size_t nextCandidate;
    WordPosStreamReader* stream;
    bool operator<(const WordEntry& o) const {
      if (document != o.document) return document < o.document;
      if (sentence != o.sentence) return sentence < o.sentence;
      if (position != o.position) return position < o.position;
      return wordIndex < o.wordIndex;
    }
  };

  // Moves the entry's stream to the first candidate from its next one that
  // the stream holds, and takes that document's first hit; false when no
  // candidate is left for it.
  bool Land(WordEntry& entry);
  // Makes the heap's top the current hit and moves its word to its next hit.
  // REQUIRES: heap not empty.
  void TakeHit();

  std::span<const ScoredHit> candidates_;
  // Per word of the query-word list; null where the word has no stream.
  std::vector<Ref<WordPosStreamReader>> streams_;
  OperandHeap<WordEntry> heap_;
};

}  // namespace Toveld

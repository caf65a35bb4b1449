// DocumentScoreIterator: the walk of a partition's scoring pass. It merges
// one document-level stream per query word in document order and hands the
// caller one (document, word) pair at a time: the word's occurrence count in
// the document and its document frequency.
//
// Pruning: once the caller raises `threshold` (the raw score a candidate must
// beat), a word whose weight, added to the weights of the words already
// demoted, stays below it is demoted. A demoted word produces no documents
// of its own; it only skips to the documents the other words produce and
// contributes there. A document holding only demoted words cannot reach the
// threshold, so no document that could is lost. From the first demotion on,
// the match count is estimated instead of counted (MatchCount).
//
// An optional restriction stream (the query's filter part) limits the walk
// to its documents.
//
// Made per partition and search; owns its streams. Used by one thread. No
// operation allocates after construction; errors of the index files pass to
// the caller, and the iterator raises none of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "index/IIndex.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "search/records/SearchRecords.h"
#include "search/streams/MatchBounds.h"
#include "search/streams/OperandHeap.h"

namespace Toveld {

class DocumentScoreIterator {
 public:
  // One stream per word of kind kWordChosen or kWordStem that the partition
  // holds (the word or any of its synonyms), and the match-all stream for
  // kWordMatchAll; other kinds get none. `documentCount` is the partition's
  // number of live documents. `restriction` may be null; `restrictionBounds`
  // are what its compiler knew of its documents. Stands on the first pair,
  // or has ended (with `wordsFound` 0 when the restriction shares no
  // document with the words). `words` is only read here; each word's weight
  // is copied. REQUIRES: index and filter not null.
  DocumentScoreIterator(const Ref<IIndex>& index, const std::vector<FieldRecord>& words,
                        Ref<WordFreqStreamReader> restriction, int32_t documentCount,
                        const Ref<ISearchDocumentFilter>& filter,
                        MatchBounds restrictionBounds = MatchBounds::Unknown());
  DocumentScoreIterator(const DocumentScoreIterator&) = delete;
  DocumentScoreIterator& operator=(const DocumentScoreIterator&) = delete;

  // Takes the next pair: true when it lies in the same document as before,
  // false when a new document has begun or the walk has ended.
  bool Advance();
  // Leaves the current document (a document the caller refused): stops at
  // the first pair of the next document, or ends. The document is taken out
  // of the match count again.
  void Next();

  // The documents that match, read once the walk has ended: counted
  // exactly while no word was demoted. After a demotion, the documents
  // counted until then, extrapolated over the document numbers, kept
  // within what is known: at least the documents the walk met and at most
  // the live documents (`documentCount`) and those counted plus the
  // numbers not walked then. A match holds a word, so it is also at most
  // the sum of the words' and synonyms' document frequencies, and at most
  // the restriction's `most`. Unless `callerRefuses` (the caller refuses
  // documents the walk never showed it: a search filter) it is at least
  // what must match less the deleted documents: without a restriction,
  // every live document of any one word or synonym; with one, its `least`.
  // With no deleted documents a single word thus counts exactly its
  // documents, several words or an or over words never count fewer than
  // any one of them, and an and over words never more. Errors of the index
  // files pass to the caller.
  int32_t MatchCount(bool callerRefuses) const;

  // The current pair, read directly by the caller. Not consulted once `end`
  // is set.
  // The word's occurrences in the document (0 for the match-all word).
  int32_t frequency = 0;
  // The word's own document frequency in the partition (for the match-all
  // word, the partition's document-number bound).
  int32_t documentFrequency = 0;
  int32_t document = -1;
  // The word's index in the query-word list.
  int32_t wordIndex = -1;
  bool end = false;
  // The query words that got a stream.
  int32_t wordsFound = 0;
  // Written by the caller: the raw score the pass's worst kept candidate
  // holds. 0.0 prunes nothing.
  double threshold = 0.0;

 private:
  // A word's place in a heap, with copies of its stream's current values.
  struct WordEntry {
    int32_t document;
    int32_t frequency;
    int32_t documentFrequency;
    int32_t wordIndex;
    double weight;
    WordFreqStreamReader* stream;
    bool operator<(const WordEntry& o) const {
      return document < o.document || (document == o.document && wordIndex < o.wordIndex);
    }
  };
  using WordHeap = OperandHeap<WordEntry>;

  // Moves the top of `heap` to `target` or beyond; false (the top removed
  // and its stream released) when it has ended.
  bool SkipTop(WordHeap& heap, int32_t target);
  // Moves the active heap's top and the restriction until they stand on the
  // same document; leaves the active heap empty or `restrictionEnded_` set
  // when no document is left to meet on.
  void AlignActive();
  // Makes the top of `heap` the current pair, moves its word on and demotes
  // it when it came from the active heap and can no longer lead.
  void TakePair(WordHeap& heap, bool fromActive);
  void Demote(const WordEntry& entry);
  // Takes one word's or synonym's document frequency into the bounds.
  void CountFrequency(int32_t documentFrequency);
  void Release(const WordEntry& entry);

  // Per word of the query-word list; null where the word has no stream.
  std::vector<Ref<WordFreqStreamReader>> streams_;
  WordHeap active_;
  WordHeap demoted_;
  double demotedWeight_ = 0.0;
  bool pruning_ = false;
  int32_t documentCount_;
  int32_t maxDocument_;
  // The documents the walk met and the caller did not refuse.
  int32_t found_ = 0;
  // The document last counted in found_.
  int32_t lastFound_ = -1;
  // At the first demotion: found_, and the document numbers it covers
  // (those below the current document, and the current one when it was
  // counted already).
  int32_t counted_ = 0;
  int32_t covered_ = 0;
  // Of every word and synonym the index holds: the largest and the summed
  // document frequencies (the match-all word counts every document number).
  int32_t largestFrequency_ = 0;
  int64_t summedFrequencies_ = 0;
  Ref<WordFreqStreamReader> restriction_;
  MatchBounds restrictionBounds_;
  bool restrictionEnded_ = false;
};

}  // namespace Toveld

// RelatedWords: the words typical of a ranked search's best hits that the
// query did not ask for, and the letter case a query word has in them.
//
// After the final ranking, partition 0 gathers the stored words near the
// best passages of its best kRelatedWordHits hits (IDocDataReader::
// CollectWords), keeps the words that are clearly more frequent among
// those hits than in the whole index (a likelihood ratio G against their
// document frequency) and ranks them by a relevance R that grows with
// their weight in the hits, the hits' scores and their rarity in the
// index. At most kMaxExaminedRelatedWords are examined: those that pass go
// into the results' related words (written forms, best first), and those
// that weigh enough are appended to the query words (kind kWordChosen, not
// counted), so that a search run again with them scores by them. A counted
// query word that most best hits write in another letter case is replaced
// by that form: the query word gets kind kWordNotSearched and the stored
// form is appended.
//
// G relies on IEEE arithmetic: ln 0 is minus infinity and 0 x infinity is
// not a number. A word every best hit holds gets G = -infinity and is
// never a candidate; a word whose documents all are among the best hits
// gets a G that is not a number, which no threshold rejects. The build must
// never use -ffast-math or -ffinite-math-only (RelatedWords.cc refuses to
// compile with them).
#pragma once

#include <cstdint>

#include "search/records/SearchRecords.h"

namespace Toveld {

// The best hits whose stored words are read.
inline constexpr int32_t kRelatedWordHits = 20;
// Candidates examined for the related words, and so the most listed.
inline constexpr int32_t kMaxExaminedRelatedWords = 10;

// The most documents of an index of `maxDocument` documents that may hold
// a related word: the integer part of 200 x log10(N) above 10000
// documents, of 0.08 x N + 20 otherwise.
int32_t RelatedWordMaxDocFreq(int32_t maxDocument);

// The likelihood G of a word that `inHits` of the `hits` best hits hold and
// `docFreq` of the `maxDocument` documents of the index:
//   with p = df / N, p1 = k / T, p2 = (df - k) / N,
//   G = 2 [k ln(p1 / p) + T ln((1 - p1) / (1 - p)) + (df - k) ln(p2 / p)
//          + (N - df - k) ln((1 - p2) / (1 - p))].
// Minus infinity when k = T (and df > k); not a number when df = k.
double RelatedWordLikelihood(int32_t inHits, int32_t hits, int32_t docFreq, int32_t maxDocument);

// Computes the related words of partition 0's record after the final
// ranking and sort: appends to `results->relatedWords` and to the
// context's query words, and may set a query word's kind to
// kWordNotSearched. Logs "Related Words - %f" (milliseconds) at level 3
// into the thread's log. Does nothing, and logs nothing, when the stored
// data holds no stored words. Errors of the readers pass to the caller.
// Returns true.
//
// A hit counts as an average one where the mean of the best hits'
// best-sentence scores (or of their final scores) is not above 0, so that
// the words' weights stay finite.
//
// With several partitions and a crew in the context, the best hits' words
// are gathered and the candidates' document frequencies looked up as steps
// of the crew (each task looks up a share of the candidates in every
// partition, and stops looking a word up once its count rules it out);
// else everything runs on this thread.
//
// REQUIRES: `p.context` with its whole index, query words and N, and
// `p.results` set; `p.hits` holds `p.hitCount` hits with collection-wide
// document numbers, best first.
bool ComputeRelatedWords(SearchParameters& p);

}  // namespace Toveld

// PassageScoring: pass 2 of a ranked search over one partition's kept hits.
//
// Walks the query words' positions in the kept documents, sentence by
// sentence, and gives each hit its pass-2 components: the term value with
// the co-occurrence discount (which becomes its final score when ordering
// by score), its best sentence, its passage value and its proximity; writes
// the numbers of its best sentences (best first, passage cells of them)
// into its passage row and raises the partition's component maxima and
// all-words count. Hits whose documents yield no position are dropped; the
// visited ones move up whole (the slots are exchanged, so every passage row
// stays with exactly one slot).
//
// Runs as the partition's task of the search's second step; reads the
// shared co-occurrence ratios and query words only. Errors of the readers pass to
// the caller.
#pragma once

#include <cstdint>

#include "search/records/SearchRecords.h"

namespace Toveld {

// Pass 2 for `p` (its hits, count, words found, coverage constant and
// ratios set by pass 1 and its merge). Logs "Found no documents
// after serach pass1 (heap=%d)." at level 2 when no kept document holds a
// position, and "DoSearch1 Time - %f" at level 3.
void ScorePassages(SearchParameters& p);

// The score of one sentence: the seen words' discounted weights, the span
// bonus weight(0) (d - 1) / max(f - 1, 1) / sqrt(minimal span + 1), and for
// the title (sentence 1) the factor 1 + 0.5 (d / max(f, v)) in whole
// numbers, with d the words seen, f the words found and v the title's word
// count. `seen` and `discounts` hold one entry per query word.
double SentenceScore(const std::vector<FieldRecord>& words, const std::vector<bool>& seen,
                     const std::vector<double>& discounts, int32_t sentence, int32_t minimalSpan,
                     int32_t wordsFound, int32_t titleWords);

}  // namespace Toveld

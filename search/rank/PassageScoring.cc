/*
 * Rescores a partition's kept hits by walking the query words' positions in their documents.
 * ScorePassages puts the hits in document order, builds one QueryHitIterator over them and hands
 * each document it stops at to PassageWalk. There Sentence consumes the hits of one sentence and
 * adds to sums kept per document, which Finish turns into the hit's components and the partition's
 * maxima. The iterator is shared and moves forward only, so each step must stop on the last hit of
 * its sentence or document for the next call to carry on from there.
 */
#include "search/rank/PassageScoring.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "runtime/Log.h"
#include "search/rank/QueryHitIterator.h"
#include "search/rank/RelevanceScoring.h"

namespace Toveld {
namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A sentence that may become one of the hit's passages.
struct PassageCandidate {
  uint16_t sentence;
  double score;
};

// a is better than b: higher score, or the same score and earlier.
bool Better(const PassageCandidate& a, const PassageCandidate& b) {
  return a.score > b.score || (a.score == b.score && a.sentence < b.sentence);
}

// One query word's link in a sentence's window chain.
struct ChainEntry {
  // Indexed by query word, not by occurrence: gap is the distance booked from this word towards
  // the one after it, and -1 marks a missing neighbour.
  int32_t gap = 0;
  int32_t next = -1;
  int32_t previous = -1;
};

// The working state of the walk, sized once per pass.
class PassageWalk {
 public:
  PassageWalk(SearchParameters& p, QueryHitIterator& hits)
      : p_(p),
        hits_(hits),
        words_(*p.context->words),
        averageLength_(p.context->averageDocumentLength > 0.0 ? p.context->averageDocumentLength
                                                              : double{kAverageDocumentLength}),
        counts_(words_.size()),
        seen_(words_.size()),
        discounts_(words_.size()),
        chain_(words_.size()) {}

  // Walks the current document of the iterator into `hit`; leaves the
  // iterator on the document's last hit.
  void Document(ScoredHit& hit) {
    const int32_t document = hits_.document;
    const int32_t titleWords = p_.PartitionData().GetShortValue(document);
    // The counts run over the whole document, while seen_ and chain_ are cleared for each
    // sentence.
    std::fill(counts_.begin(), counts_.end(), 0);
    hitsInDocument_ = 0;
    sentences_ = 0;
    best_ = 0.0;
    total_ = 0.0;
    closeness_ = 0.0;
    candidates_.clear();
    // Starting from the first hit's own sentence gives that hit distance 0, whatever sentence the
    // previous document ended in.
    previousSentence_ = hits_.sentence;
    do {
      Sentence(titleWords);
    } while (hits_.NextHitInDocument());
    Finish(hit, document);
  }

 private:
  // Slides a window over the sentence's hits: head is the word it starts with, span its width and
  // minimalSpan the smallest width so far. With word A at positions 3 and 8 and word B at 7, B
  // makes the span 4; the second A then drops the leading A with its gap of 4, and the window from
  // B to A leaves a minimal span of 1.
  void Sentence(int32_t titleWords) {
    const int32_t s = hits_.sentence;
    std::fill(seen_.begin(), seen_.end(), false);
    std::fill(chain_.begin(), chain_.end(), ChainEntry{});
    int32_t span = 0;
    int32_t minimalSpan = 0;
    int32_t head = hits_.wordIndex;
    int32_t previousWord = head;
    int32_t wordBefore = head;
    int32_t previousPosition = hits_.position;
    do {
      const int32_t w = hits_.wordIndex;
      const int32_t g = hits_.position - previousPosition;
      if (w == previousWord) {
        chain_[wordBefore].gap += g;
        span += g;
      } else {
        if (head == w) {
          span -= chain_[head].gap;
          chain_[head].gap = 0;
          head = chain_[head].next;
        }
        // A word without links is new to the window, so the minimum restarts here; narrower spans
        // measured without that word no longer count.
        if (chain_[w].next < 0 && chain_[w].previous < 0) minimalSpan = span + g;
        chain_[previousWord].next = w;
        chain_[w].previous = previousWord;
        chain_[previousWord].gap += g;
        span += g;
        minimalSpan = std::min(minimalSpan, span);
      }
      // A repeat of the last word, or the sentence's first hit, earns 0.5, a change of word 2.0,
      // and a change right after another change 2.5. A, B, A in a document's first sentence thus
      // adds 5.0. A first hit three sentences after the previous hit adds only 0.5 / 4.
      const double factor = w == previousWord ? 0.5 : (previousWord == wordBefore ? 2.0 : 2.5);
      closeness_ += factor / ((s - previousSentence_) + 1);
      ++hitsInDocument_;
      wordBefore = previousWord;
      previousWord = w;
      previousPosition = hits_.position;
      previousSentence_ = s;
      counts_[w] += 1;
      // In the title a word's first occurrence counts 6 in total and each further one 3. This must
      // read seen_ before the next line sets it.
      if (s == 1) counts_[w] += seen_[w] ? 2 : 5;
      seen_[w] = true;
    } while (hits_.NextHitAtSameOffset());

    for (size_t i = 0; i < words_.size(); ++i) {
      // counts_ covers the document only up to this sentence, so Finish works the discounts out
      // again from the full counts.
      discounts_[i] = seen_[i] ? CooccurrenceDiscount(p_.cooccurrenceRatios, counts_, static_cast<int32_t>(i))
                               : 0.0;
    }
    const double score = SentenceScore(words_, seen_, discounts_, s, minimalSpan, p_.wordsFound, titleWords);
    total_ += score;
    ++sentences_;
    best_ = std::max(best_, score);
    Offer({static_cast<uint16_t>(s), score});
  }

  // Keeps the passage cells' best sentences, the worst on top of the heap.
  void Offer(PassageCandidate candidate) {
    if (candidates_.size() < static_cast<size_t>(p_.passageCells)) {
      candidates_.push_back(candidate);
      // Sentences arrive in rising order, so on a tied score the earlier one stays. The empty test
      // keeps front() from being read when there are no passage cells.
      std::push_heap(candidates_.begin(), candidates_.end(), Better);
    } else if (!candidates_.empty() && candidate.score > candidates_.front().score) {
      std::pop_heap(candidates_.begin(), candidates_.end(), Better);
      candidates_.back() = candidate;
      std::push_heap(candidates_.begin(), candidates_.end(), Better);
    }
  }

  void Finish(ScoredHit& hit, int32_t document) {
    p_.largestBestSentenceScore = std::max(p_.largestBestSentenceScore, best_);
    const double length = p_.PartitionData().GetDocumentLength(document);
    double term = 0.0;
    int32_t present = 0;
    for (size_t i = 0; i < words_.size(); ++i) {
      if (counts_[i] <= 0) continue;
      ++present;
      const double discount = CooccurrenceDiscount(p_.cooccurrenceRatios, counts_, static_cast<int32_t>(i));
      term += SaturatedScore(words_[i].weight, counts_[i], length, averageLength_) * (1.0 - discount);
    }
    const double c = p_.coverageConstant;
    // Damps documents that lack some of the words: 2 words present of 3 found, with a constant of
    // 1, keep 3/4 of the term value.
    const double term2 = term * (present + c) / (p_.wordsFound + c);
    if (present == p_.indexWordsFound) ++p_.allWordsCount;
    // The best sentence stands in for all but one share of the average: scores 4 and 1 give (1 * 4
    // + 5) / 2 = 4.5. Document runs Sentence at least once, so sentences_ is never 0 here.
    const double passage = ((sentences_ - 1) * best_ + total_) / sentences_;
    const double proximity = hitsInDocument_ == 1 ? 0.0 : closeness_ / std::sqrt(static_cast<double>(hitsInDocument_));
    p_.largestTermScore = std::max(p_.largestTermScore, term2);
    p_.largestPassageScore = std::max(p_.largestPassageScore, passage);
    p_.largestProximity = std::max(p_.largestProximity, proximity);
    // Under any other sort key the hit keeps the final score it came with.
    if (p_.sortKey == kSortKeyScore) hit.finalScore = term2;
    hit.bestSentenceScore = best_;
    hit.proximity = proximity;
    hit.passageScore = passage;
    std::sort(candidates_.begin(), candidates_.end(), Better);
    // Cells beyond the sentences found get the marker, so no value from an earlier use of the row
    // remains.
    for (int32_t cell = 0; cell < p_.passageCells; ++cell) {
      hit.passageRow[cell] =
          static_cast<size_t>(cell) < candidates_.size() ? candidates_[cell].sentence : kUnwrittenPassageCell;
    }
  }

  SearchParameters& p_;
  QueryHitIterator& hits_;
  const std::vector<FieldRecord>& words_;
  const double averageLength_;
  std::vector<int32_t> counts_;
  std::vector<bool> seen_;
  std::vector<double> discounts_;
  std::vector<ChainEntry> chain_;
  std::vector<PassageCandidate> candidates_;
  int32_t hitsInDocument_ = 0;
  int32_t sentences_ = 0;
  int32_t previousSentence_ = 0;
  double best_ = 0.0;
  double total_ = 0.0;
  double closeness_ = 0.0;
};

}  // namespace

double SentenceScore(const std::vector<FieldRecord>& words, const std::vector<bool>& seen,
                     const std::vector<double>& discounts, int32_t sentence, int32_t minimalSpan,
                     int32_t wordsFound, int32_t titleWords) {
  double score = 0.0;
  int32_t distinct = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (!seen[i]) continue;
    ++distinct;
    score += words[i].weight * (1.0 - discounts[i]);
  }
  // One seen word earns no bonus. With weight 2, three words seen of three found and a minimal
  // span of 3, it is 2 * 2 / 2 / 2 = 1. The inner max avoids dividing by zero when only one word
  // was found.
  score += words[0].weight * (distinct - 1) / std::max(wordsFound - 1, 1) / std::sqrt(static_cast<double>(minimalSpan) + 1.0);
  // The division is between integers, so 2 words of 3 give 0 and leave the score as it is, while 3
  // of 3 raise it by half.
  if (sentence == 1) score *= 1.0 + 0.5 * (distinct / std::max(std::max(wordsFound, titleWords), 1));
  return score;
}

void ScorePassages(SearchParameters& p) {
  const auto started = std::chrono::steady_clock::now();
  // The iterator requires rising document numbers, and the slot search below relies on meeting the
  // documents in the same order.
  std::sort(p.hits.begin(), p.hits.begin() + p.hitCount,
            [](const ScoredHit& a, const ScoredHit& b) { return a.document < b.document; });
  p.largestProximity = 0.0;
  p.largestBestSentenceScore = 0.0;
  p.largestPassageScore = 0.0;
  p.largestTermScore = 0.0;
  p.allWordsCount = 0;
  QueryHitIterator hits(p.index, *p.context->words, std::span<const ScoredHit>(p.hits.data(), p.hitCount),
                        p.documentFilter);
  if (hits.end) {
    OutputToLog(2, "Found no documents after serach pass1 (heap=%d).", p.hitCount);
    return;
  }
  PassageWalk walk(p, hits);
  int32_t kept = 0;
  int32_t slot = 0;
  while (!hits.end) {
    while (p.hits[slot].document != hits.document) ++slot;
    // The iterator still reads this array, but it looks ahead only at slots beyond the current
    // one, which the swap does not touch. With documents 3, 5 and 9 and no position in 5, the
    // order becomes 3, 9, 5 and two hits are kept.
    std::swap(p.hits[kept], p.hits[slot]);
    walk.Document(p.hits[kept]);
    ++kept;
    ++slot;
    hits.NextHit();
  }
  p.hitCount = kept;
  OutputToLog(3, "DoSearch1 Time - %f", MillisecondsSince(started));
}

}  // namespace Toveld

// ClusterCandidate: a phrase that may label a cluster of search results:
// one to kMaxClusterPhraseWords consecutive words, as items of the phrase
// trees of a ClusterTable, with the best hits that hold it (one bit each).
// A candidate without words stands for the hits of a word as a whole.
//
// CollectClusterCandidates walks the phrase trees of a filled table and
// makes the candidates; the clustering (ClusterGroup.h) joins them.
//
// Candidates refer to the table's items and, through them, to its pooled
// texts: they must not outlive the table. Used by one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "index/ClusterTable.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr int32_t kMaxClusterPhraseWords = 5;
// A phrase losing more hits than this against the phrase it continues is
// not followed.
inline constexpr int32_t kMaxClusterPhraseLoss = 6;

struct ClusterCandidate {
  // The phrase's items from its first word on; an empty one ends a shorter
  // phrase.
  Ref<ClusterLinkItem> items[kMaxClusterPhraseWords];
  // Bit i set when hit i holds the phrase.
  uint32_t documentMask = 0;
  // The documents of its cluster that it covers.
  int32_t overlap = 0;
  // Its cluster's number; -1 while in none.
  int32_t cluster = -1;
  double score = 0.0;
  bool suppressed = false;

  // The words: the items before the first empty one.
  int32_t WordCount() const;
  // The written forms of the words, joined by single spaces (empty without
  // words). REQUIRES: the table is alive and every item has a display form.
  WString Label() const;
};

// Appends the candidates of every word of `table` not marked
// kClusterWordExcluded, word by word in the table's order. Each word's
// phrase tree is walked depth first, children in list order; a phrase is
// followed only while it loses at most kMaxClusterPhraseLoss hits against
// the phrase it continues. When the walk finishes a phrase of d words
// (d = 0 for the word's wordless candidate, after all its phrases), it
// records the phrase with the hits of its last word (of the word for d = 0)
// and the score (number of those hits) x (d + 1), or x 0.25 for d = 0.
void CollectClusterCandidates(const ClusterTable& table, std::vector<ClusterCandidate>& out);

}  // namespace Toveld

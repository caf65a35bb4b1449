#include "search/results/ClusterCandidate.h"

#include <bit>

namespace Toveld {

namespace {

int32_t HitCount(uint32_t mask) { return std::popcount(mask); }

// One level of the walk: the hits of the phrase so far (its last item's),
// their number, and the child of that item being walked.
struct WalkLevel {
  uint32_t documentMask = 0;
  int32_t count = 0;
  Ref<ClusterLinkItem> current;
};

void WalkPhrases(const Ref<ClusterLinkItem>& root, std::vector<ClusterCandidate>& out) {
  // Level d's current item is the d + 1st word of the phrase; a phrase
  // of kMaxClusterPhraseWords words ends at the level after it.
  WalkLevel levels[kMaxClusterPhraseWords + 1];
  int32_t d = 0;
  levels[0] = {root->documentMask, HitCount(root->documentMask), root};
  for (;;) {
    WalkLevel& level = levels[d];
    if (!level.current || d == kMaxClusterPhraseWords) {
      ClusterCandidate& candidate = out.emplace_back();
      candidate.documentMask = level.documentMask;
      candidate.score = level.count * (d == 0 ? 0.25 : d + 1.0);
      for (int32_t i = 0; i < d; ++i) candidate.items[i] = levels[i].current;
      if (d == 0) return;
      --d;
      levels[d].current = levels[d].current->nextSibling;
      continue;
    }
    const int32_t count = HitCount(level.current->documentMask);
    if (level.count - count > kMaxClusterPhraseLoss) {
      level.current = level.current->nextSibling;
      continue;
    }
    levels[d + 1] = {level.current->documentMask, count, level.current->firstChild};
    ++d;
  }
}

}  // namespace

int32_t ClusterCandidate::WordCount() const {
  int32_t words = 0;
  while (words < kMaxClusterPhraseWords && items[words]) ++words;
  return words;
}

WString ClusterCandidate::Label() const {
  WString label;
  for (int32_t i = 0; i < WordCount(); ++i) {
    if (i > 0) label.push_back(u' ');
    label.append(items[i]->displayForm->text);
  }
  return label;
}

void CollectClusterCandidates(const ClusterTable& table, std::vector<ClusterCandidate>& out) {
  for (const ClusterWordEntry& word : table.Words()) {
    if (word.status != kClusterWordExcluded) WalkPhrases(word.root, out);
  }
}

}  // namespace Toveld

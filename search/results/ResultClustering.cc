/*
 * Feeds the best hits' stored phrases into one table, bars unhelpful words, then turns the table
 * into candidates, candidates into groups and groups into label lists. Each step works on what the
 * one before left behind, so the order is fixed: exclusion must precede candidate making, and
 * label suppression must precede scoring, which counts only surviving labels.
 */
#include "search/results/ResultClustering.h"

#include <algorithm>
#include <vector>

#include "index/ClusterTable.h"
#include "index/IndexReader.h"
#include "search/results/ClusterCandidate.h"
#include "search/results/ClusterGroup.h"
#include "search/results/StoredWordsHitOf.h"

namespace Toveld {

namespace {

// A word at least this many hits hold may tell hits apart.
constexpr int32_t kMinHitsHoldingWord = 2;

// Marks the words that start no phrase.
void ExcludeUnhelpfulWords(ClusterTable& table, int32_t hits, IndexReader& reader) {
  // With 30 hits the limit is 16 and with 2 it is 2; a single hit gives 1, below the minimum of 2,
  // so every word is excluded.
  const int32_t maxHitsHoldingWord = hits / 2 + 1;
  for (ClusterWordEntry& word : table.Words()) {
    // The index lookup stands last, so words the hit counts already rule out cost none.
    if (word.documentCount < kMinHitsHoldingWord || word.documentCount > maxHitsHoldingWord ||
        reader.GetDocFreq(WString(word.text)) < kMinClusterWordDocFreq) {
      word.status = kClusterWordExcluded;
    }
  }
}

// The labels the cluster keeps, most covering first.
std::vector<WString> Labels(ClusterGroup& cluster) {
  std::stable_sort(cluster.members.begin(), cluster.members.end(),
                   [](const ClusterCandidate& a, const ClusterCandidate& b) { return a.overlap > b.overlap; });
  std::vector<WString> labels;
  for (const ClusterCandidate& member : cluster.members) {
    if (!member.suppressed) labels.push_back(member.Label());
  }
  return labels;
}

}  // namespace

bool ClusterResults(SearchParameters& p) {
  ClusterTable table;
  const int32_t hits = std::min(p.hitCount, kMaxClusteredHits);
  // `i` is the hit's number in the table, so it must stay below kMaxClusteredHits.
  for (int32_t i = 0; i < hits; ++i) {
    const ScoredHit& hit = p.hits[static_cast<size_t>(i)];
    p.storedData->CollectPhrases(hit.document, i, StoredWordsHitOf(hit), table);
  }
  if (table.Words().empty()) return true;
  ExcludeUnhelpfulWords(table, hits, *p.context->index->GetIndexReader());

  std::vector<ClusterCandidate> candidates;
  CollectClusterCandidates(table, candidates);
  std::vector<ClusterGroup> clusters = JoinClusterCandidates(candidates);
  SuppressRepeatedLabels(clusters);

  // These point into `clusters`, which must not grow or shrink until the labels are taken.
  std::vector<ClusterGroup*> live;
  for (ClusterGroup& cluster : clusters) {
    if (cluster.dead) continue;
    cluster.score = 0.0;
    for (const ClusterCandidate& member : cluster.members) {
      if (!member.suppressed) cluster.score += member.score;
    }
    live.push_back(&cluster);
  }
  std::stable_sort(live.begin(), live.end(),
                   [](const ClusterGroup* a, const ClusterGroup* b) { return a->score > b->score; });
  if (live.size() > static_cast<size_t>(kMaxClusters)) live.resize(kMaxClusters);
  for (ClusterGroup* cluster : live) p.results->clusters.push_back(Labels(*cluster));
  return true;
}

}  // namespace Toveld

// ResultClustering: groups the best hits of a ranked search into clusters
// labelled by the phrases their passages share.
//
// After the final ranking, partition 0 gathers the words and runs of up to
// five consecutive words near the best passages of its first
// kMaxClusteredHits hits (IDocDataReader::CollectPhrases, one bit per
// hit), leaves out the words too rare or too common to tell hits apart,
// makes phrase candidates (ClusterCandidate.h), joins the candidates that
// share most of their hits into clusters and drops repeated labels
// (ClusterGroup.h). The best kMaxClusters clusters, by the summed scores of
// the labels they keep, go into the results, each as its labels by
// coverage, most first.
//
// The table's words are walked in the order they were met, and clusters
// or labels of equal score keep the order they formed in, so the same
// hits give the same clusters on every run and platform.
#pragma once

#include <cstdint>

#include "search/records/SearchRecords.h"

namespace Toveld {

// Hits taking part (one bit each of a 32-bit mask).
inline constexpr int32_t kMaxClusteredHits = 30;
// Clusters returned.
inline constexpr int32_t kMaxClusters = 10;
// A word fewer documents of the index hold starts no phrase.
inline constexpr int32_t kMinClusterWordDocFreq = 5;

// Appends the label lists of at most kMaxClusters clusters, best first, to
// `p.results->clusters`. A word starts phrases only when at least 2 and at
// most n / 2 + 1 of the n hits taking part hold it, and at least
// kMinClusterWordDocFreq documents; so fewer than two hits give no cluster.
// The pooled items go back to their pool before it returns. Errors of the
// readers pass to the caller. Returns true.
//
// REQUIRES: `p.context` with its whole index, `p.results` and
// `p.storedData` set; `p.hits` holds `p.hitCount` hits with
// collection-wide document numbers, best first.
bool ClusterResults(SearchParameters& p);

}  // namespace Toveld

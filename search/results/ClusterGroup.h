// ClusterGroup: one cluster of search results: phrase candidates that the
// same best hits largely hold, with the union of their hits.
//
// JoinClusterCandidates forms the clusters from the candidates;
// SuppressRepeatedLabels then marks, inside each cluster, the members whose
// words another member already says. Members are copies of the candidates
// (their item references are counted); a cluster merged into another is
// marked dead and keeps its members. Used by one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "search/results/ClusterCandidate.h"

namespace Toveld {

struct ClusterGroup {
  // Merged into another cluster.
  bool dead = false;
  // The union of the hits of the members it took.
  uint32_t documentMask = 0;
  std::vector<ClusterCandidate> members;
  double score = 0.0;
};

// Two candidates belong together when they share more than half of the
// hits of each. For each candidate a in order and each later candidate b
// that belongs with it: two candidates in no cluster start one (a, then b);
// one in no cluster joins the other's cluster, dead or not; of two
// clusters, the one with fewer members is merged into the other (when it
// is not dead already; ties merge a's into b's, whose hits then take a's
// even when a's cluster is dead), and the candidate takes the number of the
// cluster it ends in. A candidate still alone after its turn forms a
// cluster of its own. Sets every candidate's cluster number; returns the
// clusters, numbered by their index.
std::vector<ClusterGroup> JoinClusterCandidates(std::vector<ClusterCandidate>& candidates);

// Sets each member's overlap (its hits within its cluster's) and marks
// suppressed, in each cluster that is not dead, the members whose label
// another member makes redundant. Member m is compared with each later
// member o, neither suppressed yet, sharing `shared` of o's words (equal
// written forms; mlen and olen the numbers of words):
//   - every word of o in m: o goes when m.overlap - o.overlap < 6;
//   - else every word of m in o: m goes when o.overlap - m.overlap < 6,
//     and m is still compared with the members after o;
//   - else m covers more: o goes when 10 x shared > 6 x olen;
//   - else o covers more: m goes when 10 x shared > 6 x mlen;
//   - else (equal overlaps): m goes when mlen <= olen, o otherwise.
// A member that goes in the last two rules is compared no further.
// REQUIRES: the candidates' table is alive.
void SuppressRepeatedLabels(std::vector<ClusterGroup>& clusters);

}  // namespace Toveld

#include "search/results/ClusterGroup.h"

#include <bit>

namespace Toveld {

namespace {

// A member whose words another member holds goes unless it covers at least
// this many more hits.
constexpr int32_t kContainedOverlapGap = 6;

int32_t HitCount(uint32_t mask) { return std::popcount(mask); }

// More than half of the hits of each.
bool BelongTogether(const ClusterCandidate& a, const ClusterCandidate& b) {
  const int32_t shared = HitCount(a.documentMask & b.documentMask);
  return 2 * shared > HitCount(a.documentMask) && 2 * shared > HitCount(b.documentMask);
}

void Join(ClusterGroup& cluster, int32_t number, ClusterCandidate& candidate) {
  cluster.documentMask |= candidate.documentMask;
  candidate.cluster = number;
  cluster.members.push_back(candidate);
}

// Moves the members of `from` (unless dead) into `into`, and marks it dead.
void Merge(ClusterGroup& into, ClusterGroup& from) {
  if (from.dead) return;
  into.members.insert(into.members.end(), from.members.begin(), from.members.end());
  from.dead = true;
}

// Compares member `first` (m), tagging its words with `tag`, with every
// later member; see SuppressRepeatedLabels.
void SuppressAgainst(std::vector<ClusterCandidate>& members, size_t first, int32_t tag) {
  ClusterCandidate& m = members[first];
  for (int32_t i = 0; i < m.WordCount(); ++i) m.items[i]->displayForm->tag = tag;
  const int32_t mWords = m.WordCount();
  for (size_t j = first + 1; j < members.size(); ++j) {
    ClusterCandidate& o = members[j];
    if (o.suppressed) continue;
    const int32_t oWords = o.WordCount();
    int32_t shared = 0;
    for (int32_t i = 0; i < oWords; ++i) shared += o.items[i]->displayForm->tag == tag ? 1 : 0;
    if (shared == oWords) {
      if (m.overlap - o.overlap < kContainedOverlapGap) o.suppressed = true;
    } else if (shared == mWords) {
      if (o.overlap - m.overlap < kContainedOverlapGap) m.suppressed = true;
    } else if (m.overlap > o.overlap) {
      if (10 * shared > 6 * oWords) o.suppressed = true;
    } else if (m.overlap < o.overlap) {
      if (10 * shared > 6 * mWords) {
        m.suppressed = true;
        return;
      }
    } else if (mWords <= oWords) {
      m.suppressed = true;
      return;
    } else {
      o.suppressed = true;
    }
  }
}

}  // namespace

std::vector<ClusterGroup> JoinClusterCandidates(std::vector<ClusterCandidate>& candidates) {
  std::vector<ClusterGroup> clusters;
  for (size_t ai = 0; ai < candidates.size(); ++ai) {
    ClusterCandidate& a = candidates[ai];
    for (size_t bi = ai + 1; bi < candidates.size(); ++bi) {
      ClusterCandidate& b = candidates[bi];
      if (!BelongTogether(a, b)) continue;
      if (a.cluster < 0 && b.cluster < 0) {
        const int32_t number = static_cast<int32_t>(clusters.size());
        ClusterGroup& cluster = clusters.emplace_back();
        Join(cluster, number, a);
        Join(cluster, number, b);
      } else if (a.cluster < 0) {
        Join(clusters[static_cast<size_t>(b.cluster)], b.cluster, a);
      } else if (b.cluster < 0) {
        Join(clusters[static_cast<size_t>(a.cluster)], a.cluster, b);
      } else if (a.cluster != b.cluster) {
        ClusterGroup& aCluster = clusters[static_cast<size_t>(a.cluster)];
        ClusterGroup& bCluster = clusters[static_cast<size_t>(b.cluster)];
        if (bCluster.members.size() < aCluster.members.size()) {
          if (!bCluster.dead) aCluster.documentMask |= bCluster.documentMask;
          Merge(aCluster, bCluster);
          b.cluster = a.cluster;
        } else {
          bCluster.documentMask |= aCluster.documentMask;
          Merge(bCluster, aCluster);
          a.cluster = b.cluster;
        }
      }
    }
    if (a.cluster < 0) {
      const int32_t number = static_cast<int32_t>(clusters.size());
      Join(clusters.emplace_back(), number, a);
    }
  }
  return clusters;
}

void SuppressRepeatedLabels(std::vector<ClusterGroup>& clusters) {
  // Tags only need to differ between members: each member gets the next
  // number before it tags its words. Dead clusters are skipped: nothing
  // reads their members.
  int32_t tag = 1;
  for (ClusterGroup& cluster : clusters) {
    if (cluster.dead) continue;
    for (ClusterCandidate& member : cluster.members) {
      member.overlap = HitCount(member.documentMask & cluster.documentMask);
    }
    for (size_t i = 0; i < cluster.members.size(); ++i) {
      const int32_t number = tag++;
      if (!cluster.members[i].suppressed) SuppressAgainst(cluster.members, i, number);
    }
  }
}

}  // namespace Toveld

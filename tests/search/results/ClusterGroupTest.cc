// Inside a cluster, which members' labels go because another member says
// the same: one case per rule, over members made by hand.
#include "search/results/ClusterGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Toveld {
namespace {

struct Member {
  std::vector<WString> words;
  // The cluster's hits it covers.
  int32_t overlap;
  bool suppressed;
};

struct SuppressionCase {
  const char* name;
  // In member order, with the outcome.
  std::vector<Member> members;
};

void PrintTo(const SuppressionCase& c, std::ostream* out) { *out << c.name; }

class SuppressRepeatedLabelsTest : public testing::TestWithParam<SuppressionCase> {};

TEST_P(SuppressRepeatedLabelsTest, KeepsTheLabelThatSaysMost) {
  ClusterTable table;
  std::vector<ClusterGroup> clusters(1);
  ClusterGroup& cluster = clusters[0];
  cluster.documentMask = ~0u;
  for (const Member& member : GetParam().members) {
    ClusterCandidate& candidate = cluster.members.emplace_back();
    // Equal written forms share their display-form entry.
    for (size_t i = 0; i < member.words.size(); ++i) {
      candidate.items[i] = ClusterLinkItem::Make(nullptr, table.PoolString(member.words[i]), 0);
    }
    candidate.documentMask = (1u << member.overlap) - 1u;
  }
  SuppressRepeatedLabels(clusters);
  for (size_t i = 0; i < cluster.members.size(); ++i) {
    EXPECT_EQ(cluster.members[i].overlap, GetParam().members[i].overlap) << i;
    EXPECT_EQ(cluster.members[i].suppressed, GetParam().members[i].suppressed) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SuppressRepeatedLabelsTest,
    testing::Values(
        // Every word of the later member in the earlier one: it goes unless
        // it covers 6 hits fewer.
        SuppressionCase{"ContainedLaterMemberGoes", {{{u"Red", u"Fox"}, 12, false}, {{u"Fox"}, 7, true}}},
        SuppressionCase{"ContainedLaterMemberSixHitsShortStays", {{{u"Red", u"Fox"}, 12, false}, {{u"Fox"}, 6, false}}},
        // Every word of the earlier member in the later one: the earlier
        // goes unless the later covers 6 hits more, and still removes the
        // members after it that it contains.
        SuppressionCase{"ContainedEarlierMemberGoesAndGoesOn",
                        {{{u"Fox"}, 8, true}, {{u"Red", u"Fox"}, 13, false}, {{u"Fox"}, 4, true}}},
        SuppressionCase{"ContainedEarlierMemberSixHitsShortStays", {{{u"Fox"}, 7, false}, {{u"Red", u"Fox"}, 13, false}}},
        // The earlier covers more: the later goes when more than six
        // tenths of its words are shared.
        SuppressionCase{"LaterMemberSharingMostWordsGoes",
                        {{{u"Red", u"Fox", u"Owl"}, 8, false}, {{u"Fox", u"Owl", u"Bee"}, 5, true}}},
        SuppressionCase{"LaterMemberSharingFewWordsStays",
                        {{{u"Red", u"Fox", u"Owl"}, 8, false}, {{u"Fox", u"Bee", u"Cat"}, 5, false}}},
        // The later covers more: the earlier goes when more than six
        // tenths of its own words are shared, and is compared no further.
        SuppressionCase{"EarlierMemberSharingMostWordsGoesAndStops",
                        {{{u"Fox", u"Owl", u"Bee"}, 5, true}, {{u"Red", u"Fox", u"Owl"}, 8, false}, {{u"Bee"}, 5, false}}},
        SuppressionCase{"EarlierMemberSharingFewWordsStays",
                        {{{u"Fox", u"Owl", u"Bee"}, 5, false}, {{u"Red", u"Fox", u"Cat"}, 8, false}}},
        // Equal overlaps: the shorter label goes, the earlier one when they
        // are as long, whatever they share.
        SuppressionCase{"EqualOverlapsShorterEarlierGoes", {{{u"Red"}, 5, true}, {{u"Owl", u"Bee"}, 5, false}}},
        SuppressionCase{"EqualOverlapsShorterLaterGoes", {{{u"Owl", u"Bee"}, 5, false}, {{u"Red"}, 5, true}}},
        SuppressionCase{"EqualOverlapsEqualLengthsEarlierGoes", {{{u"Owl"}, 5, true}, {{u"Red"}, 5, false}}},
        // A member without words is contained in every other.
        SuppressionCase{"WordlessMemberGoes", {{{u"Red"}, 5, false}, {{}, 5, true}}}),
    [](const testing::TestParamInfo<SuppressionCase>& info) { return std::string(info.param.name); });

// Candidates with these hit masks and no words.
std::vector<ClusterCandidate> CandidatesOf(const std::vector<uint32_t>& masks) {
  std::vector<ClusterCandidate> candidates(masks.size());
  for (size_t i = 0; i < masks.size(); ++i) candidates[i].documentMask = masks[i];
  return candidates;
}

// Bits of hits 0 .. 5, as written.
constexpr uint32_t k012 = 0b000111, k0123 = 0b001111, k345 = 0b111000, k12345 = 0b111110;

TEST(JoinClusterCandidates, MergesTheClusterWithFewerMembersIntoTheOther) {
  // {0 1 2} joins {0 1 2 3} and {3 4 5} joins {1 2 3 4 5}; then these two
  // (3 of 4, 3 of 5) bring their clusters together.
  {
    // Equal sizes: a's cluster goes into b's.
    std::vector<ClusterCandidate> candidates = CandidatesOf({k012, k345, k0123, k12345});
    const std::vector<ClusterGroup> clusters = JoinClusterCandidates(candidates);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_TRUE(clusters[0].dead);
    EXPECT_FALSE(clusters[1].dead);
    EXPECT_EQ(clusters[1].members.size(), 4u);
    EXPECT_EQ(clusters[1].documentMask, k012 | k345 | k0123 | k12345);
    for (size_t i = 0; i < candidates.size(); ++i) EXPECT_EQ(candidates[i].cluster, i == 0 ? 0 : 1) << i;
  }
  {
    // One more {0 1 2} makes a's cluster the larger: b's goes into it.
    std::vector<ClusterCandidate> candidates = CandidatesOf({k012, k012, k345, k0123, k12345});
    const std::vector<ClusterGroup> clusters = JoinClusterCandidates(candidates);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_FALSE(clusters[0].dead);
    EXPECT_TRUE(clusters[1].dead);
    EXPECT_EQ(clusters[0].members.size(), 5u);
    EXPECT_EQ(clusters[0].documentMask, k012 | k345 | k0123 | k12345);
    for (size_t i = 0; i < candidates.size(); ++i) EXPECT_EQ(candidates[i].cluster, i == 2 ? 1 : 0) << i;
  }
  {
    // A candidate that belongs with none forms a cluster of its own.
    std::vector<ClusterCandidate> candidates = CandidatesOf({k012, k345});
    const std::vector<ClusterGroup> clusters = JoinClusterCandidates(candidates);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[1].documentMask, k345);
    EXPECT_EQ(candidates[1].cluster, 1);
  }
}

}  // namespace
}  // namespace Toveld

// The phrase candidates of result clustering: the depth-first walk of the
// phrase trees of a clustering table filled by hand.
#include "search/results/ClusterCandidate.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Toveld {
namespace {

// The mask of hits first .. first + count - 1.
uint32_t Hits(int first, int count) { return ((count == 32 ? 0u : 1u << count) - 1u) << first; }

class ClusterCandidateTest : public testing::Test {
 protected:
  // Enters `key` with its root's hits and written form.
  ClusterLinkItem& Word(WStringView key, WStringView written, uint32_t mask) {
    ClusterWordEntry& entry = table.FindOrAddWord(key);
    entry.root->documentMask = mask;
    entry.root->displayForm = table.PoolString(written);
    return *entry.root;
  }
  // Makes `parent`'s first child (the previous first child becomes its
  // next sibling).
  ClusterLinkItem& Child(ClusterLinkItem& parent, WStringView key, WStringView written, uint32_t mask) {
    Ref<ClusterLinkItem> child =
        ClusterLinkItem::Make(table.PoolString(key)->text.data(), table.PoolString(written), mask);
    child->nextSibling = std::move(parent.firstChild);
    parent.firstChild = child;
    return *child;
  }

  ClusterTable table;
};

struct Expected {
  WString label;
  uint32_t mask;
  double score;
};

TEST_F(ClusterCandidateTest, WalksEachWordsPhrasesDepthFirstAndEndsWithTheWordItself) {
  ClusterLinkItem& red = Word(u"red", u"Red", Hits(0, 10));
  // Followed: fox loses 6 hits against red, den 2 against fox. Not
  // followed: owl loses 7 (and its child with it).
  ClusterLinkItem& fox = Child(red, u"fox", u"Fox", Hits(0, 4));
  Child(fox, u"den", u"Den", Hits(0, 2));
  ClusterLinkItem& owl = Child(red, u"owl", u"Owl", Hits(0, 3));
  Child(owl, u"nest", u"Nest", Hits(0, 3));
  // An excluded word makes no candidate.
  Word(u"cat", u"Cat", Hits(0, 5));
  table.Words().back().status = kClusterWordExcluded;
  // A chain of six words: the walk stops after five.
  ClusterLinkItem* link = &Word(u"a", u"A", Hits(20, 3));
  for (const auto& [key, written] : {std::pair{u"b", u"B"}, {u"c", u"C"}, {u"d", u"D"}, {u"e", u"E"}, {u"f", u"F"}}) {
    link = &Child(*link, key, written, Hits(20, 3));
  }

  std::vector<ClusterCandidate> candidates;
  CollectClusterCandidates(table, candidates);
  const std::vector<Expected> expected = {
      {u"Red Fox Den", Hits(0, 2), 2 * 4.0}, {u"Red Fox", Hits(0, 4), 4 * 3.0}, {u"Red", Hits(0, 10), 10 * 2.0},
      {u"", Hits(0, 10), 10 * 0.25},         {u"A B C D E", Hits(20, 3), 3 * 6.0}, {u"A B C D", Hits(20, 3), 3 * 5.0},
      {u"A B C", Hits(20, 3), 3 * 4.0},      {u"A B", Hits(20, 3), 3 * 3.0},      {u"A", Hits(20, 3), 3 * 2.0},
      {u"", Hits(20, 3), 3 * 0.25}};
  ASSERT_EQ(candidates.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ClusterCandidate& candidate = candidates[i];
    EXPECT_EQ(candidate.Label(), expected[i].label) << i;
    EXPECT_EQ(candidate.documentMask, expected[i].mask) << i;
    EXPECT_DOUBLE_EQ(candidate.score, expected[i].score) << i;
    EXPECT_EQ(candidate.cluster, -1);
    EXPECT_EQ(candidate.overlap, 0);
    EXPECT_FALSE(candidate.suppressed);
  }
  EXPECT_EQ(candidates[0].WordCount(), 3);
  EXPECT_EQ(candidates[3].WordCount(), 0);
  EXPECT_EQ(candidates[0].items[1].get(), &fox);
}

}  // namespace
}  // namespace Toveld

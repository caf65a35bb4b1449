// The window of a merge: which documents it takes from which source, the
// numbers they get and where the next window starts.
#include <gtest/gtest.h>

#include <vector>

#include "index/merge/MergeWindow.h"
#include "tests/support/DocumentFilters.h"

namespace Toveld {
namespace {

using Testing::MemoryDocumentStates;

constexpr int L = kDocumentLive;
constexpr int X = kDocumentDeleted;

class Sources {
 public:
  explicit Sources(const std::vector<std::vector<int>>& states) {
    for (const auto& s : states) {
      owned_.push_back(MakeRef<MemoryDocumentStates>(s));
      pointers_.push_back(owned_.back().get());
    }
  }
  MergeWindow Plan(int32_t firstSource, int32_t firstDocument, int32_t maxDocuments) const {
    return PlanMergeWindow(pointers_, firstSource, firstDocument, maxDocuments);
  }

 private:
  std::vector<Ref<MemoryDocumentStates>> owned_;
  std::vector<IDocumentStates*> pointers_;
};

// The new number of every document of every source (-1 when not taken).
std::vector<std::vector<int32_t>> NewNumbers(const MergeWindow& window, const std::vector<int>& sizes) {
  std::vector<std::vector<int32_t>> numbers;
  for (size_t s = 0; s < sizes.size(); ++s) {
    std::vector<int32_t> row(static_cast<size_t>(sizes[s]), -1);
    for (const MergeSourceWindow& source : window.sources) {
      if (source.source != static_cast<int32_t>(s)) continue;
      for (int32_t d = 0; d < sizes[s]; ++d) row[static_cast<size_t>(d)] = source.NewNumber(d);
    }
    numbers.push_back(row);
  }
  return numbers;
}

TEST(MergeWindowTest, FiveOverThreeAndFourLiveDocuments) {
  // The second source's documents 1 and 3 are deleted: its live documents
  // are 0, 2, 4 and 5, the third of them document 4.
  Sources sources({{L, L, L}, {L, X, L, X, L, L}});
  const MergeWindow window = sources.Plan(0, 0, 5);
  EXPECT_EQ(window.documentsWritten, 5);
  EXPECT_EQ(window.sourceReached, 1);
  EXPECT_EQ(window.documentReached, 4);
  EXPECT_EQ(window.keptFromFirst, 3);
  EXPECT_EQ(NewNumbers(window, {3, 6}), (std::vector<std::vector<int32_t>>{{0, 1, 2}, {3, -1, 4, -1, -1, -1}}));

  // The next window starts where this one ended.
  const MergeWindow next = sources.Plan(window.sourceReached, window.documentReached, 5);
  EXPECT_EQ(next.documentsWritten, 2);
  EXPECT_EQ(next.sourceReached, 2);
  EXPECT_EQ(next.documentReached, 6);
  EXPECT_EQ(next.keptFromFirst, 2);
  EXPECT_EQ(NewNumbers(next, {3, 6}), (std::vector<std::vector<int32_t>>{{-1, -1, -1}, {-1, -1, -1, -1, 0, 1}}));
}

TEST(MergeWindowTest, AllDocumentsWanted) {
  Sources sources({{L, X}, {X, X}, {L, L, L}});
  const MergeWindow window = sources.Plan(0, 0, 0x7fffffff);
  EXPECT_EQ(window.documentsWritten, 4);
  EXPECT_EQ(window.sourceReached, 3);
  EXPECT_EQ(window.documentReached, 3);
  // The all-deleted source gives nothing and is not listed.
  ASSERT_EQ(window.sources.size(), 2u);
  EXPECT_EQ(window.sources[0].source, 0);
  EXPECT_EQ(window.sources[1].source, 2);
  EXPECT_EQ(window.sources[1].base, 1);
  EXPECT_TRUE(window.sources[1].ranks.empty());
  EXPECT_EQ(NewNumbers(window, {2, 2, 3}), (std::vector<std::vector<int32_t>>{{0, -1}, {-1, -1}, {1, 2, 3}}));
}

TEST(MergeWindowTest, AllDeletedTakesNothing) {
  Sources sources({{X}, {X, X}});
  const MergeWindow window = sources.Plan(0, 0, 0x7fffffff);
  EXPECT_EQ(window.documentsWritten, 0);
  EXPECT_TRUE(window.sources.empty());
  EXPECT_EQ(window.sourceReached, 2);
}

// A window that starts inside a source with deletions numbers that source's
// first taken document 0; the documents before firstDocument are passed
// over whether live or not.
TEST(MergeWindowTest, StartsInsideASourceWithDeletions) {
  Sources sources({{L, X, L, X, L, L}, {L}});
  const MergeWindow window = sources.Plan(0, 2, 3);
  EXPECT_EQ(NewNumbers(window, {6, 1}), (std::vector<std::vector<int32_t>>{{-1, -1, 0, -1, 1, 2}, {-1}}));
  EXPECT_EQ(window.sourceReached, 1);
  EXPECT_EQ(window.documentReached, 0);
  EXPECT_EQ(window.keptFromFirst, 3);
}

// A full window ends at the next live document: deleted documents after it
// do not leave a window that would take nothing.
TEST(MergeWindowTest, FullWindowEndsAtTheNextLiveDocument) {
  struct Case {
    std::vector<std::vector<int>> states;
    int32_t sourceReached;
    int32_t documentReached;
  };
  const Case cases[] = {
      {{{L, L}, {X, X}, {X, L}}, 2, 1},
      {{{L, L, X, X}, {L}}, 1, 0},
      {{{L, L, X}, {X}}, 2, 1},  // used up: the number of sources
      {{{L, L}}, 1, 2},
  };
  for (const Case& c : cases) {
    Sources sources(c.states);
    const MergeWindow window = sources.Plan(0, 0, 2);
    EXPECT_EQ(window.documentsWritten, 2);
    EXPECT_EQ(window.sourceReached, c.sourceReached);
    EXPECT_EQ(window.documentReached, c.documentReached);
  }
}

TEST(MergeWindowTest, OutOfRangeArguments) {
  Sources sources({{L, L}, {L}});
  // A first document beyond the first source: nothing from it.
  MergeWindow window = sources.Plan(0, 9, 10);
  EXPECT_EQ(window.documentsWritten, 1);
  EXPECT_EQ(window.keptFromFirst, 0);
  // A first source beyond the list: nothing at all.
  window = sources.Plan(5, 0, 10);
  EXPECT_EQ(window.documentsWritten, 0);
  EXPECT_EQ(window.sourceReached, 5);
  // A window of no documents ends at the first live one.
  window = sources.Plan(0, 0, 0);
  EXPECT_EQ(window.documentsWritten, 0);
  EXPECT_EQ(window.sourceReached, 0);
  EXPECT_EQ(window.documentReached, 0);
}

}  // namespace
}  // namespace Toveld

// The search's request defaults and the normalisation of its query words.
#include "search/records/SearchRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "search/CollectionSearch.h"

namespace Toveld {
namespace {

TEST(QueryRequest, DefaultsSearchLiveDocumentsRankedAsPlainLanguage) {
  const QueryRequest request;
  EXPECT_EQ(request.DocumentStateMask(), 1u);
  EXPECT_EQ(request.language, 0);
  EXPECT_EQ(request.numPassages, 1);
  EXPECT_TRUE(request.useThesaurus);
  EXPECT_TRUE(request.HighlightWords);
  EXPECT_EQ(request.sortCriteria, kSortRanked);
  EXPECT_EQ(request.sortDirection, kSortDescending);
  EXPECT_EQ(request.queryType, kQueryTypePlainLanguage);
  EXPECT_FALSE(request.IsBooleanQuery());
  EXPECT_FALSE(request.wantsTopics);
  EXPECT_FALSE(request.clusterResults);
  EXPECT_EQ(request.filterID, 0);
}

TEST(QueryRequest, DocumentStatesChooseTheFilterMask) {
  QueryRequest request;
  for (const auto& [states, mask] : {std::pair{0, 1u}, {1, 2u}, {2, 3u}, {-1, 3u}}) {
    request.documentStates = states;
    EXPECT_EQ(request.DocumentStateMask(), mask) << states;
  }
}

// `count` records of distinct weights count .. 1, then `weightless` of 0.
std::vector<FieldRecord> Words(int count, int weightless = 0) {
  std::vector<FieldRecord> words;
  for (int i = 0; i < count + weightless; ++i) {
    FieldRecord& word = words.emplace_back(WidenLatin1("w" + std::to_string(i)), kWordChosen, true);
    word.weight = i < count ? count - i : 0.0;
    word.sourceIndex = 7;
  }
  // Heaviest last, so that the sort has work to do.
  std::reverse(words.begin(), words.end());
  return words;
}

TEST(NormaliseQueryWords, KeepsTheHeaviestWordsTheQueryTypeAllows) {
  struct Case {
    int weighted;
    int weightless;
    bool boolean;
    bool dropWeightless;
    size_t kept;
  };
  const Case cases[] = {
      {18, 0, false, false, 15},  // plain language: the 15 heaviest
      {18, 0, true, false, 18},   // boolean: no cap
      {10, 8, false, false, 15},  // weightless words count while kept
      {10, 8, false, true, 10},   // dropped: weightless words go
      {25, 3, false, true, 20},   // dropped: at most 20 of the rest
      {25, 3, true, true, 25},    // boolean: no cap
  };
  for (const Case& c : cases) {
    std::vector<FieldRecord> words = Words(c.weighted, c.weightless);
    CollectionSearch::NormaliseQueryWords(words, c.boolean, c.dropWeightless);
    SCOPED_TRACE(testing::Message() << c.weighted << "+" << c.weightless << " boolean " << c.boolean << " drop "
                                    << c.dropWeightless);
    ASSERT_EQ(words.size(), c.kept);
    for (size_t i = 0; i < words.size(); ++i) {
      const bool weighted = static_cast<int>(i) < c.weighted;
      EXPECT_EQ(words[i].weight, weighted ? c.weighted - static_cast<double>(i) : 0.0);
      // Only the records before the first weightless one are renumbered.
      EXPECT_EQ(words[i].sourceIndex, weighted ? -1 : 7);
    }
  }
}

}  // namespace
}  // namespace Toveld

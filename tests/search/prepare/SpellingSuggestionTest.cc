// Spelling suggestions from a real index's term dictionary: one edit away,
// a split into two words, neither, one-unit words, no reader, the length bound, and a split
// reader whose first part is longer than the word.
#include "search/prepare/SpellingSuggestion.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestIndex.h"
#include "tests/support/TestSearchHost.h"
#include "tests/support/WordListStream.h"

namespace Toveld::Testing {
namespace {

class SpellingSuggestionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = std::make_unique<TestSearchHost>();
    ASSERT_EQ(host_->AddDocument(u"A search engine finds the cats.", u"http://s/1"), 0);
    ASSERT_EQ(host_->AddDocument(u"Searching engines again.", u"http://s/2"), 0);
    host_->Flush();
  }
  static void TearDownTestSuite() { host_.reset(); }

  static WString Suggest(const WString& text) {
    return SuggestSpelling(host_->Index(), text.c_str(), static_cast<int32_t>(text.size()));
  }

  static std::unique_ptr<TestSearchHost> host_;
};

std::unique_ptr<TestSearchHost> SpellingSuggestionTest::host_;

TEST_F(SpellingSuggestionTest, OneEditAwayOrASplitOrNothing) {
  EXPECT_EQ(Suggest(u"engibe"), u"engine");  // one substitution
  EXPECT_EQ(Suggest(u"serch"), u"search");   // one unit missing
  EXPECT_EQ(Suggest(u"searchengine"), u"search engine");
  EXPECT_EQ(Suggest(u"qqqzzzxx"), u"");
}

// One substitution turns a one-unit word into any one-unit term ("a" here):
// such a term keeps nothing of the word and is no suggestion. Most one-letter
// ASCII words are indexed, so this showed with letters such as "ê".
TEST_F(SpellingSuggestionTest, ATermThatKeepsNothingOfTheWordIsNoSuggestion) {
  EXPECT_EQ(Suggest(u"\u00EA"), u"");
  EXPECT_EQ(Suggest(u"q"), u"");
  EXPECT_EQ(Suggest(u"c\u00E4ts"), u"cats");  // a non-ASCII unit replaced
  EXPECT_EQ(Suggest(u"\u00EAcats"), u"cats");  // and one left out
}

TEST_F(SpellingSuggestionTest, TheLengthNotATerminatorBoundsTheWord) {
  const WString text = u"catsXYZ";
  EXPECT_EQ(SuggestSpelling(host_->Index(), text.c_str(), 4), u"cats");
  EXPECT_EQ(SuggestSpelling(host_->Index(), text.c_str(), 0), u"");
}

TEST_F(SpellingSuggestionTest, AnIndexWithoutReaderSuggestsNothing) {
  EXPECT_EQ(SuggestSpelling(MakeRef<TestIndex>(nullptr, 3), u"serch", 5), u"");
  EXPECT_EQ(SuggestSpelling(nullptr, u"serch", 5), u"");
}

// A reader that knows no term near any word and splits every word with a
// first part longer than the word.
class LongSplitReader final : public IndexReader {
 public:
  Ref<WordFreqStreamReader> GetWordFreqStream(const WString&, Ref<ISearchDocumentFilter>) override {
    return MakeRef<WordFreqEmptyStream>();
  }
  Ref<WordPosStreamReader> GetWordPosStream(const WString&, Ref<ISearchDocumentFilter>) override { return nullptr; }
  int32_t GetDocFreq(const WString&) override { return 0; }
  Ref<WordStreamReader> GetEDWordStream(const WString&, int32_t, const EditDistanceCosts&) override { return None(); }
  Ref<WordStreamReader> GetWordStream(const WString&) override { return None(); }
  Ref<WordStreamReader> GetAllWords() override { return None(); }
  Ref<WordStreamReader> GetWildCardWordStream(const WString&, int32_t) override { return None(); }
  Ref<WordStreamReader> GetSpellingSplitWordStream(const WString& word) override {
    return MakeRef<WordListStream>(std::vector<WString>{word + u"tail"});
  }

 private:
  static Ref<WordStreamReader> None() { return MakeRef<WordListStream>(std::vector<WString>{}); }
};

TEST(SpellingSuggestionSplitTest, AFirstPartLongerThanTheWordLeavesNoRest) {
  Ref<IIndex> index = MakeRef<TestIndex>(MakeRef<LongSplitReader>(), 1);
  EXPECT_EQ(SuggestSpelling(index, u"abcXYZ", 3), u"abctail ");
}

}  // namespace
}  // namespace Toveld::Testing

#include <gtest/gtest.h>

#include "index/terms/SegmentSpellingSplitWordStreamReader.h"
#include "tests/support/WordAutomata.h"
#include "tests/support/WordListStream.h"

namespace Toveld {
namespace {

using Testing::AutomatonOf;
using Testing::CollectWords;

std::vector<WString> Splits(const Ref<const TermAutomaton>& a, const WString& word) {
  SegmentSpellingSplitWordStreamReader stream(a, word);
  return CollectWords(stream);
}

TEST(SpellingSplitWordStreamTest, BlackbirdSplitsAtBlackOnce) {
  Ref<const TermAutomaton> a = AutomatonOf({u"black", u"bird", u"blackbird"});
  EXPECT_EQ(Splits(a, u"blackbird"), (std::vector<WString>{u"black"}));
}

TEST(SpellingSplitWordStreamTest, SplitsComeByIncreasingPrefixLength) {
  Ref<const TermAutomaton> a = AutomatonOf({u"a", u"ab", u"abc", u"bcd", u"cd", u"d", u"abcd"});
  EXPECT_EQ(Splits(a, u"abcd"), (std::vector<WString>{u"a", u"ab", u"abc"}));
}

TEST(SpellingSplitWordStreamTest, CasesWithoutASplit) {
  Ref<const TermAutomaton> a = AutomatonOf({u"a", u"black", u"bird", u"blackbird"});
  // A one-unit word, an empty word, a first part that begins no word, a
  // second part that is no word, and the word itself with nothing after it.
  for (const WString& word : {WString(u"a"), WString(u""), WString(u"xblackbird"), WString(u"blackbirds"),
                              WString(u"blackbir"), WString(u"black")}) {
    EXPECT_TRUE(Splits(a, word).empty()) << word.size();
  }
  // A unit 0 never matches the list of the state without transitions.
  EXPECT_TRUE(Splits(a, WString(u"a\0a", 3)).empty());
  EXPECT_TRUE(Splits(AutomatonOf({}), u"blackbird").empty());
}

TEST(SpellingSplitWordStreamTest, LongWordsStayInBounds) {
  const WString w254(254, u'q');
  Ref<const TermAutomaton> a = AutomatonOf({w254, u"q", u"qq"});
  EXPECT_EQ(Splits(a, w254 + u"q"), (std::vector<WString>{u"q", w254}));
  EXPECT_TRUE(Splits(a, WString(5000, u'q')).empty());
}

}  // namespace
}  // namespace Toveld

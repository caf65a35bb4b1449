// The CJK tokenizer: bigrams with the carry, ASCII words, width folding,
// punctuation, offsets and sentence breaks.
#include <gtest/gtest.h>

#include "index/analysis/CJKProcessing.h"
#include "tests/index/analysis/AnalysisTestUtil.h"

namespace Toveld {
namespace {

using AnalysisTest::Strings;
using AnalysisTest::TempFolder;
using AnalysisTest::Words;
using Token = LanguageProcessing::Token;

class CJKTokenizerTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  CJKProcessing cjk_{folder_.WidePath()};
};

struct CjkCase {
  WStringView text;
  Strings words;  // "@position" after a sentence break
};

// Two ideographs with a lone high surrogate between them.
constexpr char16_t kLoneSurrogate[] = {u'中', 0xD800, u'文'};

TEST_F(CJKTokenizerTest, CutsTextIntoBigramsAndWords) {
  const CjkCase cases[] = {
      // The carry: each bigram's second character starts the next token;
      // the last character comes alone only when the text ends there.
      {u"中文字典", {"中文", "文字", "字典", "典@4"}},
      {u"中文字", {"中文", "文字", "字@3"}},
      {u"中文字、", {"中文", "文字"}},
      {u"中文字 ab", {"中文", "文字", "ab@6"}},
      {u"中文ab", {"中文", "ab@4"}},
      {u"、中、", {"中"}},
      // ASCII runs are lower-cased words; '_', '+' and '#' belong to them.
      {u"Hello World", {"hello", "world@11"}},
      {u"用B++和B#", {"用", "b++", "和", "b#@7"}},
      {u"snake_case", {"snake_case@10"}},
      // Fullwidth ASCII forms fold to ASCII.
      {u"ＡＢＣ", {"abc@3"}},
      {u"中ＡＢ", {"中", "ab@3"}},
      // Punctuation, ASCII or not, separates tokens: ',' '.' U+3001, the
      // fullwidth comma, U+0080, non-ASCII digits.
      {u"中,文", {"中", "文@3"}},
      {u"中、文", {"中", "文@3"}},
      {u"中，文", {"中", "文@3"}},
      {u"ab\u0080cd", {"ab", "cd@5"}},
      {u"中\u0663文", {"中", "文@3"}},
      {u"x.5", {"x", "5@3"}},
      // Non-ASCII letters of other scripts pair up as ideographs do; every
      // letter is lower-cased, as the query text is.
      {u"café", {"caf", "é@4"}},
      {u"ÉCOLE", {"é", "cole@5"}},
      {u"МОСКВА", {"мо", "ос", "ск", "кв", "ва", "а@6"}},
      // Beyond the 16-bit range too (Deseret, Osage, Adlam capitals).
      {u"\U00010400\U000104B0\U0001E900", {"\U00010428\U000104D8", "\U000104D8\U0001E922", "\U0001E922@6"}},
      // A surrogate pair is one character of a bigram; a lone surrogate
      // separates tokens.
      {u"\U00020000中\U00020001", {"\U00020000中", "中\U00020001", "\U00020001@5"}},
      {WStringView(kLoneSurrogate, 3), {"中", "文@3"}},
  };
  for (const CjkCase& c : cases) {
    EXPECT_EQ(Words(cjk_, c.text, true), c.words) << ToUtf8String(c.text);
  }
}

TEST_F(CJKTokenizerTest, HardBreaksEndSentencesAndPeriodsDoNot) {
  const CjkCase cases[] = {
      {u"中\u2029文", {"中@2", "文@3"}},
      {u"ab\n\ncd", {"ab@4", "cd@6"}},
      {u"ab\u2028cd", {"ab@3", "cd@5"}},
      {u"ab.cd", {"ab", "cd@5"}},
      // A 0 unit ends a token and reading goes on after it.
      {WStringView(u"ab\0cd", 5), {"ab@3", "cd@5"}},
      // Directly after a bigram as well.
      {u"中文\u2029字", {"中文@3", "字@4"}},
      {u"中文\n\n字", {"中文@4", "字@5"}},
  };
  for (const CjkCase& c : cases) {
    EXPECT_EQ(Words(cjk_, c.text, true), c.words) << ToUtf8String(c.text);
  }
}

// A full stop ends the sentence of the token before it with no space after
// it, and so does a '.', '!' or '?' before a space after paired letters;
// closing brackets and quotes right after a stop stay in its sentence.
TEST_F(CJKTokenizerTest, StopsEndSentences) {
  const CjkCase cases[] = {
      {u"中文字。", {"中文", "文字@4"}},
      {u"。中。", {"中@3"}},
      {u"雨です。名古屋", {"雨で", "です@4", "名古", "古屋", "屋@7"}},
      {u"中｡文．字！ab？cd", {"中@2", "文@4", "字@6", "ab@9", "cd@11"}},
      // After the closing marks that follow the stop, not before them.
      {u"「雨。」「晴」", {"雨@4", "晴"}},
      {u"雨！）”次", {"雨@4", "次@5"}},
      {u"雨」。次", {"雨@3", "次@4"}},
      // Korean: a '.', '!' or '?' and then a space.
      {u"갑니다. 부산!  네? 예", {"갑니", "니다@4", "부산@8", "네@12", "예@14"}},
      {u"갑니다.부산", {"갑니", "니다", "부산", "산@6"}},
      // Not after an ASCII word, and a comma or '、' is no stop.
      {u"ab. cd! 中、文, 字", {"ab", "cd", "中", "文", "字@14"}},
  };
  for (const CjkCase& c : cases) {
    EXPECT_EQ(Words(cjk_, c.text, true), c.words) << ToUtf8String(c.text);
  }
}

// A character that ends a token without being part of it starts the next
// one instead of being lost.
TEST_F(CJKTokenizerTest, CharacterEndingAMixedRunIsNotLost) {
  EXPECT_EQ(Words(cjk_, u"abc中"), (Strings{"abc", "中"}));
  EXPECT_EQ(Words(cjk_, u"中abc"), (Strings{"中", "abc"}));
  EXPECT_EQ(Words(cjk_, u"用Python编程"), (Strings{"用", "python", "编程", "程"}));
  EXPECT_EQ(Words(cjk_, u"2024年"), (Strings{"2024", "年"}));
}

// A query searches the pairs of a run, not its last character alone, which
// a document holds only where one of its texts ends; a character that is
// a token of its own is searched.
TEST_F(CJKTokenizerTest, AQueryEndingInARunSearchesItsPairsOnly) {
  const struct {
    WStringView text;
    Strings words;
  } cases[] = {
      {u"東京", {"東京"}},
      {u"名古屋城", {"名古", "古屋", "屋城"}},
      {u"京", {"京"}},
      {u"東京 大阪", {"東京", "大阪"}},
      {u"東京。", {"東京"}},
      {u"abc中", {"abc", "中"}},
      {u"用Python编程", {"用", "python", "编程"}},
      {u"kältewelle", {"k", "ä", "ltewelle"}},
      {u"서울의", {"서울", "울의"}},
      {u"\U00020000中", {"\U00020000中"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnalysisTest::QueryWords(cjk_, c.text), c.words) << ToUtf8String(c.text);
  }
  // A document's text keeps every token.
  EXPECT_EQ(Words(cjk_, u"東京"), (Strings{"東京", "京"}));
}

// Only U+FF01..U+FF5E fold to ASCII: halfwidth katakana stay letters.
TEST_F(CJKTokenizerTest, HalfwidthKatakanaAreLetters) {
  EXPECT_EQ(Words(cjk_, u"ｶﾀｶﾅ"), (Strings{"ｶﾀ", "ﾀｶ", "ｶﾅ", "ﾅ"}));
  EXPECT_EQ(Words(cjk_, u"中￥文"), (Strings{"中", "文"}));
}

TEST_F(CJKTokenizerTest, EveryTokenHasOneLowerCaseVariant) {
  Ref<Token> token = cjk_.BeginTokens(u"中文 Word", -1);
  int tokens = 0;
  while (cjk_.NextToken(*token)) {
    ++tokens;
    ASSERT_EQ(token->variantCount, 1);
    EXPECT_EQ(token->variants[0].type, LanguageProcessing::kAsWritten);
    EXPECT_EQ(token->variants[0].flags, LanguageProcessing::kLowerCaseFlag);
    EXPECT_EQ(token->variants[0].partNumber, 0);
  }
  EXPECT_EQ(tokens, 2);  // 中文, word
}

TEST_F(CJKTokenizerTest, OffsetsOfEachToken) {
  // start is one past the token's first unit; end is exclusive.
  Ref<Token> token = cjk_.BeginTokens(u" 中文。字典", -1);
  const int32_t expected[][2] = {{2, 3}, {5, 6}, {6, 6}};
  for (const auto& offsets : expected) {
    ASSERT_TRUE(cjk_.NextToken(*token));
    EXPECT_EQ(token->startOffset, offsets[0]) << AnalysisTest::RenderToken(*token);
    EXPECT_EQ(token->endOffset, offsets[1]) << AnalysisTest::RenderToken(*token);
  }
  EXPECT_FALSE(cjk_.NextToken(*token));
}

TEST_F(CJKTokenizerTest, LongAsciiWordComesInPiecesOf511) {
  const WString word(600, u'x');
  Ref<Token> token = cjk_.BeginTokens(word.c_str(), -1);
  ASSERT_TRUE(cjk_.NextToken(*token));
  EXPECT_EQ(token->variants[0].length, 511);
  ASSERT_TRUE(cjk_.NextToken(*token));
  EXPECT_EQ(token->variants[0].length, 89);
  EXPECT_FALSE(cjk_.NextToken(*token));
}

TEST_F(CJKTokenizerTest, ResetTokensAfterABigramStartsAfresh) {
  Ref<Token> token = cjk_.BeginTokens(u"中文字", -1);
  ASSERT_TRUE(cjk_.NextToken(*token));
  EXPECT_EQ(WStringView(token->variants[0].text), u"中文");
  cjk_.ResetTokens(*token, u"ab 典", -1);
  EXPECT_EQ(AnalysisTest::RenderToken(*token), "");
  ASSERT_TRUE(cjk_.NextToken(*token));
  EXPECT_EQ(WStringView(token->variants[0].text), u"ab");
  ASSERT_TRUE(cjk_.NextToken(*token));
  EXPECT_EQ(WStringView(token->variants[0].text), u"典");
  EXPECT_FALSE(cjk_.NextToken(*token));
}

TEST_F(CJKTokenizerTest, EmptyAndNullTextsGiveNoToken) {
  Ref<Token> token = cjk_.BeginTokens(nullptr, -1);
  EXPECT_FALSE(cjk_.NextToken(*token));
  token = cjk_.BeginTokens(u"。、 ,", -1);
  EXPECT_FALSE(cjk_.NextToken(*token));
}

}  // namespace
}  // namespace Toveld

// The Latin-script tokenizer: token boundaries, variants, offsets and
// sentence breaks.
#include <gtest/gtest.h>

#include "index/analysis/LatinLanguages.h"
#include "index/analysis/Stemmer.h"
#include "tests/index/analysis/AnalysisTestUtil.h"

namespace Toveld {
namespace {

using AnalysisTest::AllVariants;
using AnalysisTest::Strings;
using AnalysisTest::TempFolder;
using AnalysisTest::Words;
using Token = LanguageProcessing::Token;

class LatinTokenizerTest : public ::testing::Test {
 protected:
  LatinTokenizerTest() {
    folder_.Write("stopwords_en.txt", "the\nit\na\nhaving\n");
    english_ = std::make_unique<LanguageProcessingEN>(folder_.WidePath());
  }

  TempFolder folder_;
  std::unique_ptr<LanguageProcessingEN> english_;
};

struct VariantCase {
  const char16_t* text;
  Strings tokens;  // each token's variants, as RenderToken writes them
};

// "ab", a lone high surrogate, "cd", a blank, a lone low surrogate, "x".
constexpr char16_t kLoneSurrogates[] = {u'a', u'b', 0xD800, u'c', u'd', u' ', 0xDC00, u'x', 0};

TEST_F(LatinTokenizerTest, VariantsOfEdgeCases) {
  const VariantCase cases[] = {
      // Joiners: the parts and the joined form of a compound.
      {u"E-Mail",
       {"E-Mail e-mail/f2 E/t1 e/t1f2 Mail/t1p1 mail/t1f2p1 EMail/t1 email/t1f2"}},
      {u"e-mail.", {"e-mail/f2 e/t1f2 mail/t1f2p1 email/t1f2"}},
      {u"john@example.com",
       {"john@example.com/f2 john/t1f2 example/t1f2p1 example/t1f2 com/t1f2p2 "
        "johnexamplecom/t1f2"}},
      // A piece closed by a '.' of the token also gives its compact form;
      // a '.' just after the token closes nothing.
      {u"U.S. Army",
       {"U.S u.s/f2 U/t1 u/t1f2 U/t1 u/t1f2 S/t1p1 s/t1f2p1 US/t1 us/t1f2",
        "Army army/f2 armi/t2"}},
      {u"e.g.", {"e.g/f2 e/t1f2 e/t1f2 g/t1f2p1 eg/t1f2"}},
      {u"AT&T", {"AT&T at&t/f2 ATT/t1 att/t1f2"}},
      // Soft hyphen joins without splitting; the word is not all letters.
      {u"co\u00ADop", {"co\u00ADop/f2"}},
      // Apostrophes: only a final "'s" gives a further form.
      {u"don't", {"don't/f2"}},
      {u"John's", {"John's john's/f2 John/t1 john/t1f2"}},
      {u"Painting's", {"Painting's painting's/f2 Painting/t1 painting/t1f2 paint/t2"}},
      {u"It's", {"It's it's/f2 It/t1f1 it/t1f1"}},
      // Stop words: flag 1 replaces flag 2; no stem.
      {u"the The having", {"the/f1", "The/f1 the/f1", "having/f1"}},
      {u"Running", {"Running running/f2 run/t2"}},
      // Numbers.
      {u"3.14 1,000", {"3.14/f2", "1,000/f2"}},
      {u"3-4", {"3/f2", "4/f2"}},
      {u"-5 .5", {"-5/f2", ".5/f2"}},
      {u"v1.2", {"v1.2/f2"}},
      {u"3.a", {"3.a/f2 3/t1f2 3/t1f2 a/t1f2p1 3a/t1f2"}},
      // '+' and '*'.
      {u"B++ now", {"B++ b++/f2", "now/f2"}},
      {u"b+x b++x", {"b/f2", "x/f2", "b+/f2", "x/f2"}},
      {u"comp* x", {"comp*/t4f2 comp/f2", "x/f2"}},
      {u"Comp*", {"Comp*/t4 comp*/t4f2 Comp comp/f2"}},
      {u"comp*x", {"comp/f2", "x/f2"}},
      // At most 10 variants: the parts after the eighth are dropped.
      {u"A-B-C-D-E-F",
       {"A-B-C-D-E-F a-b-c-d-e-f/f2 A/t1 a/t1f2 B/t1p1 b/t1f2p1 C/t1p2 c/t1f2p2 D/t1p3 "
        "d/t1f2p3"}},
      // Letters of every script are lower-cased, a title-case letter too.
      {u"Été", {"Été été/f2"}},
      {u"cafés", {"cafés/f2 café/t2"}},
      {u"Москва", {"Москва москва/f2"}},
      {u"İzmir", {"İzmir izmir/f2"}},
      {u"ǅungla", {"ǅungla ǆungla/f2"}},
      // A surrogate pair of a letter or digit is one character of a word,
      // lower-cased as one (Deseret 𐐀 to 𐐨; mathematical capitals have no
      // lower case).
      {u"𠀀 𝐀𝐁𝐂 𐐀 𐐨", {"𠀀/f2", "𝐀𝐁𝐂", "𐐀 𐐨/f2", "𐐨/f2"}},
      {u"a𝐀b x𝟎", {"a𝐀b", "x𝟎/f2"}},
      {u"𠀀-𠀁", {"𠀀-𠀁/f2 𠀀/t1f2 𠀁/t1f2p1 𠀀𠀁/t1f2"}},
      // A lone surrogate belongs to no class: it parts words.
      {kLoneSurrogates, {"ab/f2", "cd/f2", "x/f2"}},
  };
  for (const VariantCase& c : cases) {
    EXPECT_EQ(AllVariants(*english_, c.text), c.tokens) << ToUtf8String(c.text);
  }
}

struct WordsCase {
  WStringView text;
  Strings words;  // first variants, "@position" after a sentence break
};

TEST_F(LatinTokenizerTest, TokenBoundariesAndSentenceBreaks) {
  const WordsCase cases[] = {
      {u"", {}},
      {u"  , ; !", {}},
      {u"-", {}},
      {u"x -", {"x@3"}},
      {u"It rained. Then", {"It", "rained@11", "Then@15"}},
      {u"U.S. Army", {"U.S", "Army@9"}},
      {u"Mr. Smith", {"Mr", "Smith@9"}},
      {u"A. Smith", {"A", "Smith@8"}},
      {u"e.g. the", {"e.g", "the@8"}},
      {u"end. the", {"end", "the@8"}},
      {u"end.\u2029the", {"end@5", "the@8"}},
      {u"end.\n\nthe", {"end@6", "the@9"}},
      {u"end\u2029 the", {"end@4", "the@8"}},
      {u"Why? Because", {"Why@5", "Because@12"}},
      // A capital beyond the Basic Multilingual Plane starts a sentence too.
      {u"end. 𝐀x", {"end@5", "𝐀x@8"}},
      {u"end. 𠀀x", {"end", "𠀀x@8"}},
      {u"X. 𝐀x", {"X", "𝐀x@6"}},
      {u"He left. 2 days", {"He", "left@9", "2", "days@15"}},
      {u"end. .5 more", {"end@5", ".5", "more@12"}},
      {u"one,\ntwo", {"one", "two@8"}},
      {u"Line\nNext", {"Line@5", "Next@9"}},
      {u"wait, No", {"wait", "No@8"}},
      // An opening quote after the space belongs to the next sentence.
      {u"Quote. \u201CNext\u201D", {"Quote@7", "Next@13"}},
      // List labels after a sentence end.
      {u"Done. (a) First", {"Done@6", "a", "First@15"}},
      {u"Done. (12) First", {"Done@6", "12", "First@16"}},
      {u"Done. (a) first", {"Done", "a", "first@15"}},
      {u"Done (a) First", {"Done", "a", "First@14"}},
      // "End" reads as an abbreviation (a capital, then consonants), as "Mr" does.
      {u"End. (a) First", {"End", "a", "First@14"}},
      // A 0 unit ends the text.
      {WStringView(u"one two\0three", 13), {"one", "two@7"}},
  };
  for (const WordsCase& c : cases) {
    EXPECT_EQ(Words(*english_, c.text, true), c.words) << ToUtf8String(c.text);
  }
}

TEST_F(LatinTokenizerTest, OffsetsCountFromOnePastTheFirstUnit) {
  const WString text = u"  hello, world";
  Ref<Token> token = english_->BeginTokens(text.c_str(), -1);
  EXPECT_EQ(token->startOffset, 2);  // before NextToken: the first token start
  ASSERT_TRUE(english_->NextToken(*token));
  EXPECT_EQ(token->startOffset, 3);
  EXPECT_EQ(token->endOffset, 7);
  ASSERT_TRUE(english_->NextToken(*token));
  EXPECT_EQ(token->startOffset, 10);
  EXPECT_EQ(token->endOffset, 14);
  EXPECT_FALSE(english_->NextToken(*token));
  EXPECT_EQ(token->variantCount, 0);
}

TEST_F(LatinTokenizerTest, EmptyAndNullTextsGiveNoToken) {
  Ref<Token> token = english_->BeginTokens(nullptr, -1);
  EXPECT_FALSE(english_->NextToken(*token));
  token = english_->BeginTokens(u"", -1);
  EXPECT_FALSE(english_->NextToken(*token));
  token = english_->BeginTokens(u"word", 0);
  EXPECT_FALSE(english_->NextToken(*token));
}

TEST_F(LatinTokenizerTest, LongWordIsCutTo511UnitsAndStemmedFromTheCutForm) {
  // The first 511 units end in "ing"; the whole word does not.
  WString word;
  while (word.size() < 508) word += u"ab";
  word.resize(508);
  word += u"ing";
  const WString cut = word;
  word.append(89, u'z');
  ASSERT_EQ(word.size(), 600u);

  Stemmer stemmer("english");
  WChar expected[Stemmer::kMaxWordLength + 1];
  const int32_t expectedLength = stemmer.Stem(cut.data(), 511, expected);
  ASSERT_LT(expectedLength, 511);

  Ref<Token> token = english_->BeginTokens(word.c_str(), -1);
  ASSERT_TRUE(english_->NextToken(*token));
  ASSERT_EQ(token->variantCount, 2);
  EXPECT_EQ(token->endOffset, 600);
  EXPECT_EQ(WStringView(token->variants[0].text), cut);
  EXPECT_EQ(token->variants[1].type, LanguageProcessing::kStem);
  EXPECT_EQ(WStringView(token->variants[1].text), WStringView(expected, expectedLength));
  EXPECT_FALSE(english_->NextToken(*token));
}

TEST_F(LatinTokenizerTest, ResetTokensReusesTheTokenForANewText) {
  Ref<Token> token = english_->BeginTokens(u"first text", -1);
  ASSERT_TRUE(english_->NextToken(*token));
  Token* const same = token.get();
  english_->ResetTokens(*token, u"  Other", -1);
  EXPECT_EQ(token.get(), same);
  ASSERT_TRUE(english_->NextToken(*token));
  EXPECT_EQ(WStringView(token->variants[0].text), u"Other");
  EXPECT_EQ(token->startOffset, 3);
  EXPECT_TRUE(token->sentenceBreak);
  EXPECT_FALSE(english_->NextToken(*token));
}

}  // namespace
}  // namespace Toveld

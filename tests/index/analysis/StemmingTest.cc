// Stemming: which words get the stem variant, and each language's stemmer.
#include <gtest/gtest.h>

#include "index/analysis/LatinLanguages.h"
#include "tests/index/analysis/AnalysisTestUtil.h"

namespace Toveld {
namespace {

using AnalysisTest::AllVariants;
using AnalysisTest::Strings;
using AnalysisTest::TempFolder;

// The stem variant of the single token of `text`, or "" without one.
std::string StemOf(const LanguageProcessing& processor, WStringView text) {
  Ref<LanguageProcessing::Token> token =
      processor.BeginTokens(text.data(), static_cast<int32_t>(text.size()));
  if (!processor.NextToken(*token)) return "<no token>";
  std::string stem;
  for (int32_t i = 0; i < token->variantCount; ++i) {
    const LanguageProcessing::Token::Variant& v = token->variants[i];
    if (v.type == LanguageProcessing::kStem) {
      EXPECT_EQ(v.flags, 0);
      stem = ToUtf8String(WStringView(v.text, v.length));
    }
  }
  return stem;
}

TEST(StemmingTest, OnlyNonStopAllLetterWordsAreStemmed) {
  TempFolder folder;
  folder.Write("stopwords_en.txt", "having\n");
  LanguageProcessingEN english(folder.WidePath());
  EXPECT_EQ(StemOf(english, u"Running"), "run");
  EXPECT_EQ(StemOf(english, u"having"), "");          // a stop word
  EXPECT_EQ(StemOf(english, u"running2"), "");        // a digit
  EXPECT_EQ(StemOf(english, u"running_fast"), "");    // '_'
  EXPECT_EQ(StemOf(english, u"running-shoes"), "");   // a compound
  EXPECT_EQ(StemOf(english, u"R.U.N.S"), "");         // dotted
  EXPECT_EQ(StemOf(english, u"runnin'ing"), "");      // an apostrophe
  EXPECT_EQ(StemOf(english, u"Painting's"), "paint");  // the possessive's base is
  EXPECT_EQ(StemOf(english, u"cat"), "");              // its own stem: no variant
}

struct LanguageCase {
  std::unique_ptr<LanguageProcessing> processor;
  const char16_t* word;
  const char* stem;
};

TEST(StemmingTest, EachLanguageUsesItsSnowballStemmer) {
  TempFolder folder;  // no stop words
  const WString dir = folder.WidePath();
  LanguageCase cases[] = {
      {std::make_unique<LanguageProcessingEN>(dir), u"generously", "generous"},
      {std::make_unique<LanguageProcessingFR>(dir), u"continuellement", "continuel"},
      {std::make_unique<LanguageProcessingFR>(dir), u"g\u00E9n\u00E9ralement", "g\u00E9n\u00E9ral"},
      {std::make_unique<LanguageProcessingIT>(dir), u"abbandonata", "abbandon"},
      {std::make_unique<LanguageProcessingDE>(dir), u"aufeinanderfolgenden", "aufeinanderfolg"},
      {std::make_unique<LanguageProcessingDE>(dir), u"H\u00E4user", "haus"},
      {std::make_unique<LanguageProcessingES>(dir), u"corriendo", "corr"},
  };
  for (const LanguageCase& c : cases) {
    EXPECT_EQ(StemOf(*c.processor, c.word), c.stem) << ToUtf8String(c.word);
  }
}

}  // namespace
}  // namespace Toveld

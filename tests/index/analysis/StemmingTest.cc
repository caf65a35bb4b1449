// Stemming: which words get the stem variant, and each language's stemmer.
#include <gtest/gtest.h>
#include <libstemmer.h>

#include <random>
#include <string>
#include <vector>

#include "index/analysis/LatinLanguages.h"
#include "index/analysis/Stemmer.h"
#include "runtime/Utf8.h"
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

// Stemmers keep recent stems per thread: whatever the order, the mix of
// languages and the slots that words share, every stem is the algorithm's.
TEST(StemmingTest, KeptStemsAreTheAlgorithmsOwn) {
  const char* const algorithms[] = {"english", "german"};
  std::mt19937 random(7);
  const char* const pieces[] = {"run", "ning", "s", "er", "ung", "en", "ation", "al", "ly", "h\u00E4us", "ies"};
  std::vector<WString> words;
  for (int i = 0; i < 6000; ++i) {
    std::string word;
    // Some words are longer than any kept entry.
    const int count = 1 + static_cast<int>(random() % (i % 10 == 0 ? 12 : 5));
    for (int j = 0; j < count; ++j) word += pieces[random() % std::size(pieces)];
    words.push_back(UTF8ToWide(word));
  }
  for (const char* algorithm : algorithms) {
    sb_stemmer* reference = sb_stemmer_new(algorithm, "UTF_8");
    ASSERT_NE(reference, nullptr);
    Stemmer stemmer(algorithm);
    Stemmer other(algorithm == algorithms[0] ? algorithms[1] : algorithms[0]);
    WChar out[Stemmer::kMaxWordLength + 1];
    for (int pass = 0; pass < 2; ++pass) {
      for (const WString& word : words) {
        const std::string utf8 = ToUtf8String(word);
        const sb_symbol* expected = sb_stemmer_stem(reference, reinterpret_cast<const sb_symbol*>(utf8.data()),
                                                    static_cast<int>(utf8.size()));
        const std::string expectedStem(reinterpret_cast<const char*>(expected),
                                       static_cast<size_t>(sb_stemmer_length(reference)));
        const int32_t length = stemmer.Stem(word.data(), static_cast<int32_t>(word.size()), out);
        ASSERT_EQ(ToUtf8String(WStringView(out, static_cast<size_t>(length))), expectedStem) << utf8;
        ASSERT_EQ(out[length], 0);
        // The other language's stem of the same word takes the same slot.
        other.Stem(word.data(), static_cast<int32_t>(word.size()), out);
      }
    }
    sb_stemmer_delete(reference);
  }
}

}  // namespace
}  // namespace Toveld

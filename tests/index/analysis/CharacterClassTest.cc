// Character classes come from Unicode data, whatever the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "index/analysis/CharacterClass.h"
#include "index/analysis/LanguageProcessingLatinBased.h"
#include "index/analysis/LatinLanguages.h"
#include "tests/index/analysis/AnalysisTestUtil.h"

namespace Toveld {
namespace {

void ExpectUnicodeClasses() {
  EXPECT_TRUE(IsLetter(u'\u00E9'));  // é
  EXPECT_TRUE(IsLetter(u'\u4E2D'));  // 中
  EXPECT_TRUE(IsUpperCase(u'\u00C9'));
  EXPECT_FALSE(IsUpperCase(u'\u00E9'));
  EXPECT_TRUE(IsDigit(u'\u0663'));  // Arabic-Indic three
  EXPECT_FALSE(IsDigit(u'\u00B2'));  // superscript two is no decimal digit
  EXPECT_FALSE(IsLetter(u'_'));
  EXPECT_TRUE(LanguageProcessing::IsWordChar(u'_'));
  for (WChar surrogate : {WChar(0xD800), WChar(0xDBFF), WChar(0xDC00), WChar(0xDFFF)}) {
    EXPECT_FALSE(IsLetter(surrogate) || IsDigit(surrogate) || IsUpperCase(surrogate));
  }
}

TEST(CharacterClassTest, LettersWhateverTheLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  ExpectUnicodeClasses();
  AnalysisTest::TempFolder folder;
  LanguageProcessingEN english(folder.WidePath());
  EXPECT_EQ(AnalysisTest::Words(english, u"caf\u00E9 \u4E2D\u6587"),
            (AnalysisTest::Strings{"caf\u00E9", "\u4E2D\u6587"}));
  if (std::setlocale(LC_ALL, "C.UTF-8")) ExpectUnicodeClasses();
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(CharacterClassTest, WhiteSpaceIsExactlyTheUnicodeSet) {
  const WChar listed[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                          0xA0,   0x1680, 0x180E, 0x2000, 0x2005, 0x200A, 0x2028,
                          0x2029, 0x202F, 0x205F, 0x3000};
  int count = 0;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (LanguageProcessingLatinBased::IsWhiteSpace(static_cast<WChar>(c))) ++count;
  }
  EXPECT_EQ(count, 26);
  for (WChar c : listed) EXPECT_TRUE(LanguageProcessingLatinBased::IsWhiteSpace(c)) << int(c);
  for (WChar c : {WChar(0x200B), WChar(0x00AD), WChar(0xFEFF), WChar(0x1C)}) {
    EXPECT_FALSE(LanguageProcessingLatinBased::IsWhiteSpace(c)) << int(c);
  }
}

}  // namespace
}  // namespace Toveld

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
  // Beyond the Basic Multilingual Plane a character is its code point.
  EXPECT_TRUE(IsLetter(U'\U00020000'));  // CJK Extension B
  EXPECT_TRUE(IsUpperCase(U'\U0001D400'));  // mathematical bold A
  EXPECT_TRUE(IsUpperCase(U'\U00010400'));  // Deseret long I
  EXPECT_TRUE(IsDigit(U'\U0001D7CE'));  // mathematical bold zero
  EXPECT_FALSE(IsLetterOrDigit(U'\U0001F600'));  // an emoji
}

TEST(CharacterClassTest, ASurrogatePairIsOneCharacter) {
  const WString text = WString(u"\U00020000a") + WChar(0xD800) + u'b' + WChar(0xDC00);
  const WChar* const end = text.data() + text.size();
  const struct {
    size_t at;
    char32_t code;
    int units;
  } expected[] = {{0, U'\U00020000', 2}, {2, u'a', 1}, {3, 0xD800, 1}, {4, u'b', 1}, {5, 0xDC00, 1}};
  for (const auto& e : expected) {
    int units = 0;
    EXPECT_EQ(CodePointAt(text.data() + e.at, end, &units), e.code) << e.at;
    EXPECT_EQ(units, e.units) << e.at;
  }
  // A high surrogate at the end of the text has no partner.
  int units = 0;
  EXPECT_EQ(CodePointAt(text.data(), text.data() + 1, &units), 0xD840u);
  EXPECT_EQ(units, 1);
  EXPECT_EQ(PeekCodePoint(end, end), 0u);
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

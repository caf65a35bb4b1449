#include "runtime/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "runtime/Hash.h"

namespace Toveld {
namespace {

// Unicode's simple lower-case mapping, one character at a time: no
// character becomes two ('ß' stays, 'İ' is 'i' without its dot), a final
// sigma is not told apart, a surrogate pair is one character, and a
// surrogate without its partner is left as it is.
TEST(TextTest, LowerCasingMapsEachCharacterAsUnicodeSays) {
  const struct {
    WString in;
    WString lowered;
  } cases[] = {
      {u"AbC-Z_09", u"abc-z_09"},
      {u"Ärger ÜBER Straße", u"ärger über straße"},
      {u"ÉCOLE AndrÉ ŒUVRE", u"école andré œuvre"},
      {u"İSTANBUL ı", u"istanbul ı"},
      {u"ΑΘΗΝΑ ΟΔΟΣ", u"αθηνα οδοσ"},
      {u"Москва ЁЖ", u"москва ёж"},
      // Title case, Greek with its iota, fullwidth, a Roman numeral.
      {u"ǅ ᾈ Ａ Ⅳ", u"ǆ ᾀ ａ ⅳ"},
      {u"中½", u"中½"},
      // Beyond the Basic Multilingual Plane: Deseret, Osage, Adlam, Old
      // Hungarian and Warang Citi capitals; mathematical letters have no
      // case; halves of a pair alone stay.
      {u"\U00010400\U00010427 \U000104B0\U000104D3 \U0001E900\U0001E921",
       u"\U00010428\U0001044F \U000104D8\U000104FB \U0001E922\U0001E943"},
      {u"\U00010C80 \U000118A0 \U0001D400", u"\U00010CC0 \U000118C0 \U0001D400"},
      {u"a" + WString(1, 0xD801) + u"b" + WChar(0xDC00), u"a" + WString(1, 0xD801) + u"b" + WChar(0xDC00)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    WString s = c.in;
    ToLowerInPlace(s);
    EXPECT_EQ(s, c.lowered);
    EXPECT_EQ(ToLower(c.in), c.lowered);
    WString copied(c.in.size(), u'?');
    ToLowerCopy(c.in.data(), c.in.size(), copied.data());
    EXPECT_EQ(copied, c.lowered);
    EXPECT_EQ(CompareNoCase(c.in, c.lowered), 0);
    EXPECT_EQ(CaseInsensitiveHash(c.in), HashWideString(c.lowered));
  }
  EXPECT_EQ(LowerCaseCodePoint(0x10400), 0x10428u);
  EXPECT_TRUE(HasCapitals(u"x\U00010400"));
  EXPECT_FALSE(HasCapitals(u"x\U00010428\U0001D400"));
  // 8-bit text is ASCII keywords: only 'A'..'Z' change.
  std::string n = "A\xC9z";
  ToLowerInPlace(n);
  EXPECT_EQ(n, "a\xC9z");
  // The keys that were always folded that way.
  EXPECT_EQ(ToLowerAscii(u"AbC\u00C9\u0130Z"), u"abc\u00C9\u0130z");
}

// Lower-casing keeps a text's length and every offset into it: no
// character's simple lower case crosses the 16-bit boundary.
TEST(TextTest, EveryCharacterLowersToOneOfAsManyUnits) {
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char32_t lower = LowerCaseCodePoint(c);
    ASSERT_EQ(lower <= 0xFFFF, c <= 0xFFFF) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(TextTest, CaseInsensitiveComparison) {
  EXPECT_EQ(CompareNoCase(u"Hello", u"hELLO"), 0);
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_LT(CompareNoCase(u"ab", u"abc"), 0);
  EXPECT_TRUE(EqualsNoCase(u"\u00C9cole", u"\u00E9COLE"));
  EXPECT_FALSE(EqualsNoCase(u"stra\u00DFe", u"STRASSE"));
  // 8-bit text: bytes above 127 compare unsigned and are not folded.
  EXPECT_TRUE(EqualsNoCase("Content-Type", "content-TYPE"));
  EXPECT_LT(CompareNoCase("/A", "a"), 0);
  EXPECT_LT(CompareNoCase("z", "\xC9"), 0);
  EXPECT_FALSE(EqualsNoCase("\xC9", "\xE9"));
  EXPECT_TRUE(EqualsNoCase(u"\U00010400x", u"\U00010428X"));
  EXPECT_FALSE(EqualsNoCase(u"\U00010400", u"\U00010401"));
  std::map<WString, int, NoCaseLess> m;
  m[u"Foo"] = 1;
  m[u"\U00010400"] = 2;
  EXPECT_EQ(m.count(u"fOO"), 1u);
  EXPECT_EQ(m.at(u"\U00010428"), 2);
}

TEST(TextTest, ParseInt32ClampsLikeWcstol) {
  struct Case {
    WString in;
    int32_t value;
    size_t end;
  } cases[] = {
      {u"42", 42, 2},
      {u"  -17x", -17, 5},
      {u"+5", 5, 2},
      {u"abc", 0, 0},
      {u"-", 0, 0},
      {u"2147483647", INT32_MAX, 10},
      {u"2147483648", INT32_MAX, 10},
      {u"-2147483648", INT32_MIN, 11},
      {u"-99999999999999999999", INT32_MIN, 21},
  };
  for (const Case& c : cases) {
    size_t end = 99;
    EXPECT_EQ(ParseInt32(c.in, &end), c.value);
    EXPECT_EQ(end, c.end);
  }
  EXPECT_EQ(ParseInt32(std::string_view("123")), 123);
}

TEST(TextTest, LengthAndOrdinalCompare) {
  EXPECT_EQ(WLength(u""), 0u);
  EXPECT_EQ(WLength(u"abc"), 3u);
  EXPECT_LT(WCompare(u"ab", u"abc"), 0);
  EXPECT_GT(WCompare(u"\uFFFF", u"a"), 0);
  EXPECT_EQ(WCompare(u"x", u"x"), 0);
}

}  // namespace
}  // namespace Toveld

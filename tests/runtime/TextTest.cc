#include "runtime/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace Toveld {
namespace {

TEST(TextTest, LowerCasingIsAsciiOnly) {
  WString s = u"AbC\u00C9\u0130Z";
  ToLowerInPlace(s);
  EXPECT_EQ(s, WString(u"abc\u00C9\u0130z"));
  std::string n = "A\xC9z";
  ToLowerInPlace(n);
  EXPECT_EQ(n, "a\xC9z");
}

TEST(TextTest, CaseInsensitiveComparisonFoldsOnlyAscii) {
  EXPECT_EQ(CompareNoCase(u"Hello", u"hELLO"), 0);
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_LT(CompareNoCase(u"ab", u"abc"), 0);
  EXPECT_NE(CompareNoCase(u"\u00C9", u"\u00E9"), 0);
  // 8-bit text: bytes above 127 compare unsigned and are not folded.
  EXPECT_TRUE(EqualsNoCase("Content-Type", "content-TYPE"));
  EXPECT_LT(CompareNoCase("/A", "a"), 0);
  EXPECT_LT(CompareNoCase("z", "\xC9"), 0);
  EXPECT_FALSE(EqualsNoCase("\xC9", "\xE9"));
  std::map<WString, int, NoCaseLess> m;
  m[u"Foo"] = 1;
  EXPECT_EQ(m.count(u"fOO"), 1u);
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

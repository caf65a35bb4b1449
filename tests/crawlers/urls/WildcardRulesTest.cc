// Wildcard rules to regular expressions, and what the converted rules match.
#include "crawlers/urls/WildcardRules.h"

#include <gtest/gtest.h>

#include "crawlers/urls/UrlFilterList.h"

namespace Toveld {
namespace {

TEST(WildcardRules, WildcardConversion) {
  struct Case {
    const char* rule;
    bool appendAnyTail;
    const char* expression;
  };
  const Case cases[] = {
      {"a.b", false, R"(a\.b)"},
      {"*", false, ".*"},
      {"a*b", true, "a.*b.*"},
      {"?", false, "."},
      {R"(\*)", false, R"(\*)"},
      {R"(\?)", false, R"(\?)"},
      // Two backslashes stay an escaped backslash, and end the escape.
      {R"(\\)", false, R"(\\)"},
      {R"(\\*)", false, R"(\\.*)"},
      {R"(\\?)", false, R"(\\.)"},
      // A dot is escaped even after a backslash.
      {R"(\.)", false, R"(\\.)"},
      // A lone backslash and every other character pass unchanged.
      {R"(\d+)", false, R"(\d+)"},
      {"(a|b)[x]{2}", false, "(a|b)[x]{2}"},
      {"", true, ".*"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardToExpression(c.rule, c.appendAnyTail), c.expression) << c.rule;
  }
}

TEST(WildcardRules, LiteralExpressionEscapesMetacharacters) {
  EXPECT_EQ(LiteralExpression("http://x.com:80/a?b*(c)[d]{e}|f+g^h$i\\"),
            R"(http://x\.com:80/a\?b\*\(c\)\[d\]\{e\}\|f\+g\^h\$i\\)");
}

// The query group escapes its '?': only a literal '?' behind a '/' refuses.
// A user's unescaped '?' matches any one character instead.
TEST(WildcardRules, EscapedAndWildcardQuestionMark) {
  UrlFilterList queryGroup;
  queryGroup.AddDefaultFilters("http://x.com", false, true, false, false);
  EXPECT_EQ(queryGroup.Match("http://x.com/a?b=1"), kFilterDisallow);
  EXPECT_EQ(queryGroup.GetMatchedFilter().pattern, R"(disallow:http://*/*\?*)");
  EXPECT_EQ(queryGroup.Match("http://x.com/a/b?"), kFilterDisallow);
  EXPECT_EQ(queryGroup.Match("http://x.com/abc"), kFilterAllow);
  EXPECT_EQ(queryGroup.Match("http://x.com/a.b"), kFilterAllow);

  UrlFilterList userRule;
  userRule.AddFilterStrings({"disallow:http://*/a?c"});
  EXPECT_EQ(userRule.Match("http://x.com/abc"), kFilterDisallow);
  EXPECT_EQ(userRule.Match("http://x.com/a?c"), kFilterDisallow);
  EXPECT_EQ(userRule.Match("http://x.com/ac"), kFilterAllow);
}

}  // namespace
}  // namespace Toveld

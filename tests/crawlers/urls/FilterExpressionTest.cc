// Filter expressions answer exactly as Boost.Regex's whole-string match of
// the same expression, whichever engine serves them.
#include "crawlers/urls/FilterExpression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crawlers/urls/WildcardRules.h"

namespace Toveld {
namespace {

void ExpectSameAsBoost(const std::string& expression, const std::vector<std::string>& texts) {
  const FilterExpression filter(expression);
  const boost::regex reference(expression, boost::regex::perl);
  for (const std::string& text : texts) {
    EXPECT_EQ(filter.Matches(text), boost::regex_match(text, reference))
        << "expression " << expression << " text " << text;
  }
}

TEST(FilterExpression, WildcardsAndOtherSyntax) {
  struct Case {
    std::string expression;
    bool wildcard;
  };
  const Case cases[] = {
      {WildcardToExpression("http*://*/*OpenDocument*Collapse*", false), true},
      {WildcardToExpression(R"(http://*/*\?*)", false), true},
      {WildcardToExpression("*.t?t", true), true},
      {WildcardToExpression(R"(a\\*b)", false), true},
      {"", true},
      {R"(\.\*\?\-\/\#)", true},
      {"a b\xe9", true},
      // Anything else is Boost's.
      {R"(http://(?:[^/?#@]*@)?[^/?#@:]+\.x\.com(?::[0-9]+)?(?:[/?#].*)?)", false},
      {R"(a\d+)", false},
      {R"(\<a.*)", false},
      {R"(a\'.*)", false},
      {".*?b", false},
      {".+b", false},
      {"a.{2}", false},
      {"(a|b).*", false},
      {"^a.*$", false},
  };
  const std::vector<std::string> texts = {
      "",
      "a",
      "ab",
      "a b\xe9",
      "a\\",
      "a\\b",
      "a\\xb",
      "a1",
      "a12",
      "abb",
      "axyb",
      ".*?-/#",
      "x.txt",
      "x.tat",
      "x.txt.gz",
      "x.txtgz",
      "a\nb",
      std::string("a\0b", 3),
      "http://x.com/db.nsf/Doc?OpenDocument&Collapse=1",
      "https://x.com/db.nsf/Doc?OpenDocument",
      "http://x.com/a?b",
      "http://x.com/ab",
      "http://a.x.com:81/p",
      "http://x.com.evil.org/",
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterExpression(c.expression).IsWildcard(), c.wildcard) << c.expression;
    ExpectSameAsBoost(c.expression, texts);
  }
}

// Random wildcard rules against random texts over a small alphabet, where
// runs must share out characters between them.
TEST(FilterExpression, RandomWildcardsAgreeWithBoost) {
  std::mt19937 random(11);
  // A backslash only before what it escapes: before a letter it would make
  // a Perl escape ("\a", "\b"), which is no wildcard.
  const char* const ruleItems[] = {"a", "b", "*", "?", ".", "\\*", "\\?", "\\\\"};
  const std::string textAlphabet = "ab.*?\\\n";
  for (int round = 0; round < 300; ++round) {
    std::string rule;
    for (int n = static_cast<int>(random() % 7); n > 0; --n) rule += ruleItems[random() % 8];
    std::vector<std::string> texts;
    for (int t = 0; t < 8; ++t) {
      std::string text;
      for (int n = static_cast<int>(random() % 9); n > 0; --n) text += textAlphabet[random() % textAlphabet.size()];
      texts.push_back(text);
    }
    const std::string expression = WildcardToExpression(rule, random() % 2 == 0);
    ASSERT_TRUE(FilterExpression(expression).IsWildcard()) << expression;
    ExpectSameAsBoost(expression, texts);
  }
}

TEST(FilterExpression, InvalidExpressionRaises) {
  for (const char* expression : {"(a", "[a-", "a)", "*a", R"(a\)"}) {
    EXPECT_THROW(FilterExpression{expression}, boost::regex_error) << expression;
  }
  EXPECT_FALSE(FilterExpression().Matches(""));
}

}  // namespace
}  // namespace Toveld

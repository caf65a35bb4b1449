// The query lexer's tokens over the edge cases of the query language.
#include "search/query/QueryLexer.h"

#include <gtest/gtest.h>

#include "runtime/Utf8.h"
#include "tests/support/QueryTokens.h"

namespace Toveld {
namespace {

struct TokenCase {
  const char16_t* text;
  const char* tokens;
};

TEST(QueryLexer, TokensOfTheLanguage) {
  const TokenCase cases[] = {
      // Nothing to read.
      {u"", "9:"},
      {u" \t\r\n\u00a0\u3000 ", "9:"},
      // Keywords in any case against words that begin like them.
      {u"AND Or NoT NEAR", "5:AND 6:Or 7:NoT 8:NEAR#10 9:"},
      {u"andy nearby ornot", "1:andy 1:nearby 1:ornot 9:"},
      {u"a&b|c!d", "1:a 5:& 1:b 6:| 1:c 7:! 1:d 9:"},
      // Tags, matched without case.
      {u"<Typo/2>x", "14:<Typo/2>#2 1:x 9:"},
      {u"<typo/ 12>x", "14:<typo/ 12>#12 1:x 9:"},
      {u"<typo/2x", "14:<typo/#1 1:2x 9:"},
      {u"<typo/>", "14:<typo/>#0 9:"},
      {u"<typo/ >", "14:<typo/#1 11:> 9:"},
      {u"<TYPO>a", "14:<TYPO>#1 1:a 9:"},
      {u"<WildCard><boolean_OR><Boolean_And>",
       "15:<WildCard> 26:<boolean_OR> 27:<Boolean_And> 9:"},
      {u"<typo", "11:< 1:typo 9:"},
      {u"<foo>", "11:< 1:foo 11:> 9:"},
      // Near distances; "~" always gives 10, whatever came before.
      {u"a near/3 b", "1:a 8:near#3 1:b 9:"},
      {u"a NEAR/3)", "1:a 8:NEAR#3 4:) 9:"},
      {u"a near/3", "1:a 8:near#10 12:/ 1:3 9:"},
      {u"near/3x", "8:near#10 12:/ 1:3x 9:"},
      {u"near/(", "8:near#0 3:( 9:"},
      {u"<typo/5>x near/3 y a~b", "14:<typo/5>#5 1:x 8:near#3 1:y 1:a 8:~#10 1:b 9:"},
      // Comparisons and the other single characters.
      {u"@size>=10", "10:@ 1:size 11:>= 1:10 9:"},
      {u"a<b>c!=d<=e=f", "1:a 11:< 1:b 11:> 1:c 11:!= 1:d 11:<= 1:e 11:= 1:f 9:"},
      {u"x:y", "1:x 13:: 1:y 9:"},
      {u"(a/b)", "3:( 1:a 12:/ 1:b 4:) 9:"},
      // Quoted text: an escaped quote keeps the quote, any other backslash
      // stays; an unclosed quote runs to the end.
      {uR"("a \"b\" c\d" e)", R"(2:a "b" c\d 1:e 9:)"},
      {uR"("" x)", "2: 1:x 9:"},
      {uR"("abc)", "2:abc 9:"},
      {uR"("ab\)", R"(2:ab\ 9:)"},
      // "<related>" reads the next item as one word.
      {u"<related>c:/docs/a.txt", "16:<related> 1:c:/docs/a.txt 9:"},
      {u"<related> (a b) c", "16:<related> 1:a b 1:c 9:"},
      {uR"(<related>"x (y" z)", "16:<related> 1:x (y 1:z 9:"},
      {u"<related>a@b=c&d", "16:<related> 1:a@b=c 5:& 1:d 9:"},
      {u"<related>)", "16:<related> 1: 4:) 9:"},
      {u"<related>(a b", "16:<related> 1:a b 9:"},
      {u"<related>  ", "16:<related> 9:"},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(QueryTokens(c.text), c.tokens) << ToUtf8String(c.text);
  }
}

// A list keyword not followed at once by "(" gives kind 0 with the text left
// as it was, and the lexer stays there, so the parser never reads past it.
TEST(QueryLexer, ListKeywordWithoutParenthesisStaysOnMissingArgument) {
  const TokenCase cases[] = {
      {u"<phrase> (a)", "28:<phrase> 0:<phrase> 0:<phrase> 0:<phrase>"},
      {u"<ALL>x", "30:<ALL> 0:<ALL> 0:<ALL> 0:<ALL>"},
      {u"<Any>", "29:<Any> 0:<Any> 0:<Any> 0:<Any>"},
      {u"<pl>)", "25:<pl> 0:<pl> 0:<pl> 0:<pl>"},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(QueryTokens(c.text, 0, 4), c.tokens) << ToUtf8String(c.text);
  }
}

TEST(QueryLexer, LongWordKeepsItsFirstUnitsAndSkipsTheRest) {
  const WString word = WString(8191, u'x') + WString(809, u'y');
  const WString text = word + u" b";
  QueryLexer lexer(0, text.c_str());
  EXPECT_EQ(lexer.Kind(), kTokenWord);
  EXPECT_EQ(lexer.Text(), WString(8191, u'x'));
  lexer.NextToken();
  EXPECT_EQ(lexer.Kind(), kTokenWord);
  EXPECT_EQ(lexer.Text(), u"b");

  // A word of exactly the limit is kept whole.
  const WString exact = WString(8191, u'z');
  QueryLexer exactLexer(0, exact.c_str());
  EXPECT_EQ(exactLexer.Text(), exact);
}

TEST(QueryLexer, LongQuotedTextKeepsItsFirstUnits) {
  const WString inner = WString(8190, u'q') + u"rest";
  const WString text = u"\"" + inner + u"\" b";
  QueryLexer lexer(0, text.c_str());
  EXPECT_EQ(lexer.Kind(), kTokenQuoted);
  EXPECT_EQ(lexer.Text(), WString(8190, u'q'));
  lexer.NextToken();
  EXPECT_EQ(lexer.Text(), u"b");
}

TEST(QueryLexer, NullTextReadsAsEmpty) {
  QueryLexer lexer(0, nullptr);
  EXPECT_EQ(lexer.Kind(), kTokenEnd);
  EXPECT_EQ(lexer.Text(), u"");
  lexer.NextToken();
  EXPECT_EQ(lexer.Kind(), kTokenEnd);
}

}  // namespace
}  // namespace Toveld

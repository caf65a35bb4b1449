// Tree shapes, syntax errors and the depth bound of the query parser.
#include "search/query/QueryParser.h"

#include <gtest/gtest.h>

#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/QueryTreeText.h"

namespace Toveld {
namespace {

std::string ParseToText(const WString& text) {
  QueryLexer lexer(0, text.c_str());
  return QueryTreeText(QueryParser::Parse(lexer));
}

// The error code of parsing `text`, or -100 when it parses.
int32_t ParseErrorCode(const WString& text) {
  try {
    QueryLexer lexer(0, text.c_str());
    QueryParser::Parse(lexer);
  } catch (const ServerRuntimeError& e) {
    return e.code;
  }
  return -100;
}

struct ParsedShapeCase {
  const char16_t* text;
  const char* tree;
};

TEST(QueryParser, TreeShapes) {
  const ParsedShapeCase cases[] = {
      // No expression, no error.
      {u"", "nil"},
      {u"  \t ", "nil"},
      {u"@title", "nil"},
      {u"@title =", "nil"},
      // Terms.
      {u"a", "a"},
      {u"a b c", "(terms a b c)"},
      {u"\"a b\"", "\"a b\""},
      {u"a \"b c\" <typo>d", "(terms a \"b c\" (typo/1 d))"},
      {u"<typo/2><wildcard>ab*", "(typo/2 (wildcard ab*))"},
      {u"<related>c:/docs/a.txt", "(related c:/docs/a.txt)"},
      {u"<related>(a b) c", "(terms (related 'a b') c)"},
      // Chains fold: the last two operands first, then the earlier ones
      // from right to left.
      {u"a | b | c | d", "(or c d b a)"},
      {u"a OR b", "(or a b)"},
      {u"a | (b | c)", "(or b c a)"},
      {u"(a | b) | c", "(or (or a b) c)"},
      {u"a and b and c", "(and b c a)"},
      {u"a & b | c", "(or (and a b) c)"},
      {u"a ~ b", "(near/10 a b)"},
      {u"a near/3 b", "(near/3 a b)"},
      {u"a near/2 b near/7 c", "(near/7 b c a)"},
      {u"a near/2 (b near/7 c)", "(near/7 b c a)"},
      // Precedence.
      {u"a b | c & d not e near f", "(or (terms a b) (and c (not d (near/10 e f))))"},
      {u"a and b not c", "(and a (not b c))"},
      {u"a not b and c", "(not a (and b c))"},
      // "not" checks neither side.
      {u"not a", "(not _ a)"},
      {u"a not", "(not a _)"},
      {u"a not b not c", "(not a (not b c))"},
      {u"not", "(not _ _)"},
      {u"a & not b", "(and a (not _ b))"},
      // Fields.
      {u"title:foo", "(field title foo)"},
      {u"title:a:b", "(field title (field a b))"},
      {u"title:", "(field title _)"},
      {u"title:(a | b)", "(field title (or a b))"},
      // Comparisons.
      {u"@size >= 10", "(cmp size >= 10)"},
      {u"@size>=10", "(cmp size >= 10)"},
      {u"@title:foo", "(cmp title : foo)"},
      {u"@date < (x | y)", "(cmp date < (or x y))"},
      {u"@a != 1 | b", "(or (cmp a != 1) b)"},
      {u"@a = 1 2", "(cmp a = (terms 1 2))"},
      // Groups.
      {u"(a)", "a"},
      {u"((a b))", "(terms a b)"},
      {u"<boolean_and>( a b )", "(boolean_and (terms a b))"},
      {u"<Boolean_Or> (a | b)", "(boolean_or (or a b))"},
  };
  for (const ParsedShapeCase& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.text));
    try {
      EXPECT_EQ(ParseToText(c.text), c.tree);
    } catch (const ServerRuntimeError& e) {
      ADD_FAILURE() << "error " << e.code;
    }
  }
}

TEST(QueryParser, SyntaxErrorsAreCode8) {
  const char16_t* texts[] = {
      // A token left after the whole expression.
      u"and a", u"a)", u"@title foo", u"a (b)", u"a @x = 1", u"| a", u"a near/3", u"x:y)",
      // A missing right operand.
      u"a and", u"a or", u"a | | b", u"a near", u"a ~ ~ b", u"a | and b",
      // Inside parentheses and groups.
      u"()", u"(a", u"(a b", u"<boolean_or>()", u"<boolean_or>(a", u"<boolean_and> a",
      u"<boolean_and>", u"(| a)",
      // A list keyword without "(" at once.
      u"<phrase> (a b)", u"<all>a", u"<pl>", u"<any> (x)",
      // A prefix tag without its term.
      u"<typo>", u"<typo> (a)", u"<wildcard>", u"<wildcard>|a", u"<related>", u"<typo/2>@a",
  };
  for (const char16_t* text : texts) {
    EXPECT_EQ(ParseErrorCode(text), 8) << ToUtf8String(text);
  }
}

// With a template that would show an argument, none shows.
TEST(QueryParser, SyntaxErrorHasNoArguments) {
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(8 + 2, u"The query has a syntax error%ls");
  try {
    QueryLexer lexer(0, u"a and");
    QueryParser::Parse(lexer);
    FAIL() << "parsed";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 8);
    EXPECT_EQ(e.message.substr(0, 28), u"The query has a syntax error");
    EXPECT_EQ(e.message.find(u"a and"), WString::npos);
  }
  ClearErrorTemplatesForTesting();
}

// `head`, then `piece` `count` times, then `tail`.
WString Nest(WStringView head, WStringView piece, int count, WStringView tail) {
  WString out(head);
  out.reserve(head.size() + piece.size() * count + tail.size());
  for (int i = 0; i < count; ++i) out.append(piece);
  out.append(tail);
  return out;
}

// Crafted queries that would drive the descent arbitrarily deep stop with the
// syntax error instead of exhausting the stack.
TEST(QueryParser, DeepQueriesAreRefused) {
  const WString texts[] = {
      Nest(u"a", u" not a", 199999, u""),
      Nest(u"", u"not ", 200000, u"a"),
      Nest(u"a", u":a", 199999, u""),
      Nest(u"", u"(", 100000, u"a") + Nest(u"", u")", 100000, u""),
      Nest(u"", u"<boolean_or>(", 100000, u"a") + Nest(u"", u")", 100000, u""),
      Nest(u"", u"<typo>", 200000, u"a"),
      Nest(u"", u"@a=", 200000, u"a"),
  };
  for (const WString& text : texts) {
    EXPECT_EQ(ParseErrorCode(text), 8) << ToUtf8String(text.substr(0, 20));
  }
}

// A chain however long is read in a loop into one flat node: the bound of a
// query's words refuses a long one later, naming that bound.
TEST(QueryParser, LongChainsFoldIntoOneFlatNode) {
  const struct {
    const char16_t* link;
    int32_t type;
  } cases[] = {{u" | a", kQueryOr}, {u" or a", kQueryOr}, {u" and a", kQueryAnd}, {u" near a", kQueryNear}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.link));
    const WString text = Nest(u"a", c.link, 199999, u"");
    QueryLexer lexer(0, text.c_str());
    const Ref<QueryNode> root = QueryParser::Parse(lexer);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type, c.type);
    EXPECT_EQ(root->children.size(), 200000u);
    for (const Ref<QueryNode>& child : root->children) ASSERT_EQ(child->type, kQueryWord);
  }
}

// Real queries stay far inside the bound.
TEST(QueryParser, ModeratelyDeepQueriesParse) {
  const WString text = Nest(u"a", u" | b", 499, u"");
  QueryLexer chain(0, text.c_str());
  Ref<QueryNode> or500 = QueryParser::Parse(chain);
  ASSERT_TRUE(or500);
  EXPECT_EQ(or500->type, kQueryOr);
  EXPECT_EQ(or500->children.size(), 500u);

  const WString nested = Nest(u"", u"(", 100, u"a b") + Nest(u"", u")", 100, u"");
  EXPECT_EQ(ParseToText(nested), "(terms a b)");
}

}  // namespace
}  // namespace Toveld

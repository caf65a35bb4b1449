// List arguments: the words of "<pl>", "<phrase>", "<any>" and "<all>" come
// from the language processor of the query's language, one variant per
// processor token.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "search/query/QueryLexer.h"
#include "search/query/QueryParser.h"
#include "tests/support/QueryTokens.h"
#include "tests/support/QueryTreeText.h"

namespace Toveld {
namespace {

// The processors with the stop-word lists the server ships.
class QueryListArgument : public ::testing::Test {
 protected:
  LanguageProcessorTable table_{DecodeUtf8Strict(TOVELD_BIN_DIR)};
};

struct ListCase {
  int32_t language;
  const char16_t* text;
  const char* tokens;
};

TEST_F(QueryListArgument, TokensComeFromTheLanguageProcessor) {
  const ListCase cases[] = {
      // English drops the stop word and gives the stem.
      {0, u"<phrase>(The Cats)", "28:<phrase> 3:( 1:cat 4:) 9:"},
      {99, u"<PHRASE>(The Cats)", "28:<PHRASE> 3:( 1:cat 4:) 9:"},
      {0, u"<phrase>(les chats)", "28:<phrase> 3:( 1:les 1:chat 4:) 9:"},
      // French has its own stop words; the CJK processor neither stems nor
      // drops English stop words.
      {1, u"<phrase>(les chats)", "28:<phrase> 3:( 1:chat 4:) 9:"},
      {5, u"<phrase>(The Cats)", "28:<phrase> 3:( 1:the 1:cats 4:) 9:"},
      // One word per token: the last word form, the wildcard form, the stem.
      {0, u"<pl>(John's E-Mail cat* running)", "25:<pl> 3:( 1:john 1:email 1:cat* 1:run 4:) 9:"},
      // The lexer's own operators mean nothing inside the argument.
      {0, u"<any>(b|c \"d\" <typo>e @f:g~h)",
       "29:<any> 3:( 1:b 1:c 1:d 1:typo 1:e 1:f 1:g 1:h 4:) 9:"},
      // An unclosed argument runs to the end and still closes.
      {0, u"<phrase>(cats dogs", "28:<phrase> 3:( 1:cat 1:dog 4:) 9:"},
      // Empty arguments, and arguments of stop words alone.
      {0, u"<any>()", "29:<any> 3:( 4:) 9:"},
      {0, u"<all>(a the) | b", "30:<all> 3:( 4:) 6:| 1:b 9:"},
      // A new argument replaces the previous one.
      {0, u"<pl>(x) | <pl>(dogs) y", "25:<pl> 3:( 1:x 4:) 6:| 25:<pl> 3:( 1:dog 4:) 1:y 9:"},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(QueryTokens(c.text, c.language), c.tokens) << ToUtf8String(c.text);
  }
}

struct ShapeCase {
  const char16_t* text;
  const char* tree;
};

TEST_F(QueryListArgument, ListNodes) {
  const ShapeCase cases[] = {
      {u"<phrase>(The Cats)", "(phrase cat)"},
      {u"<phrase>()", "(phrase)"},
      {u"<phrase>(cats dogs", "(phrase cat dog)"},
      {u"<pl>(cats dogs)", "(or cat dog)"},
      {u"<any>(cats)", "(or cat)"},
      {u"<all>(cats dogs)", "(and cat dog)"},
      // A list node of the chain's own type takes the left operand in.
      {u"a & <all>(cats dogs)", "(and cat dog a)"},
      {u"x | <all>(cats)", "(or x (and cat))"},
      {u"title:<phrase>(cats)", "(field title (phrase cat))"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.text));
    QueryLexer lexer(0, c.text);
    EXPECT_EQ(QueryTreeText(QueryParser::Parse(lexer)), c.tree);
  }
}

TEST_F(QueryListArgument, MisplacedListsAreSyntaxErrors) {
  for (const char16_t* text : {u"<phrase> (cats)", u"<all>cats", u"x <phrase>(cats)",
                               u"<pl>(cats) <pl>(dogs)", u"<any>(cats))"}) {
    try {
      QueryLexer lexer(0, text);
      QueryParser::Parse(lexer);
      ADD_FAILURE() << "parsed " << ToUtf8String(text);
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 8) << ToUtf8String(text);
    }
  }
}

// The variant choice over hand-made tokens: each case lists the variants'
// (type, flags) and the index chosen.
TEST(QueryArgumentVariant, ChoiceRules) {
  struct Case {
    std::initializer_list<std::pair<int32_t, int32_t>> variants;
    int32_t chosen;
  };
  const Case cases[] = {
      {{}, -1},
      {{{0, 1}, {0, 1}}, -1},                 // a stop word first drops the token
      {{{0, 0}, {0, 2}}, 0},                  // the first as-written variant
      {{{0, 0}, {0, 2}, {2, 0}}, 2},          // a stem after it
      {{{0, 0}, {1, 0}, {1, 2}}, 2},          // the last word form
      {{{0, 0}, {2, 0}, {2, 2}}, 1},          // only the first of a run of stems
      {{{0, 0}, {2, 0}, {1, 0}, {4, 0}}, 3},  // a word form starts a new run
      {{{0, 0}, {1, 1}, {1, 0}}, 0},          // a stop word ends the scan
      {{{0, 0}, {2, 4}, {1, 0}}, 1},          // flag 4 is chosen at once
      {{{4, 2}, {0, 2}}, 0},                  // as-written only when nothing is chosen
  };
  for (const Case& c : cases) {
    Ref<LanguageProcessing::Token> token(new LanguageProcessing::Token);
    for (const auto& [type, flags] : c.variants) {
      LanguageProcessing::Token::Variant& v = token->variants[token->variantCount++];
      v.text[0] = u'w';
      v.text[1] = 0;
      v.length = 1;
      v.type = type;
      v.flags = flags;
      v.partNumber = 0;
    }
    EXPECT_EQ(QueryLexer::ChooseArgumentVariant(*token), c.chosen)
        << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace Toveld

// The operands of parsed query trees, written and with what their terms
// list in a small index.
#include "search/prepare/QueryOperands.h"

#include <gtest/gtest.h>

#include <vector>

#include "index/UrlLookup.h"
#include "index/WeightedWord.h"
#include "runtime/Utf8.h"
#include "search/query/QueryLexer.h"
#include "search/query/QueryParser.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

Ref<QueryNode> Parse(const WString& text) {
  QueryLexer lexer(0, text.c_str());
  return QueryParser::Parse(lexer);
}

// Each occurrence of a word is an operand, wherever it stands; a quoted
// text counts its words and a typo, wildcard or related term the words it
// lists (once the index is read), each at least one, as a field or a
// comparison counts at least one.
TEST(QueryOperandsTest, EveryOccurrenceOfAWordAndEveryListedWordCounts) {
  // One partition, so that the related document shares its segment and
  // has weighted words.
  TestSearchHost host(1);
  ASSERT_EQ(host.AddDocument(u"Apple trees grow near the old road.", u"http://r/0"), 0);
  ASSERT_EQ(host.AddDocument(u"The old road leads to an apple, an applet and an apply form.", u"http://r/1"), 0);
  ASSERT_EQ(host.AddDocument(u"Trees line the road.", u"http://r/2"), 0);
  host.Flush();
  std::vector<WeightedWord> weighted;
  host.Index()->GetDocDataReader()->GetWeightedWords(FindDocumentByUrl(host.Index(), u"http://r/1"), weighted);
  ASSERT_EQ(weighted.size(), 3u);  // old, appl, road
  const struct {
    const char16_t* query;
    size_t written;
    size_t listed;
    bool lists = false;
  } cases[] = {
      {u"data", 1, 1},
      {u"data or data | data", 3, 3},
      {u"data and data not data", 3, 3},
      {u"data near data near/3 data ~ data", 4, 4},
      {u"data data data", 3, 3},
      {u"\"data compression and data\" or data", 5, 5},
      {u"\"\" or \"...\"", 2, 2},
      {u"<phrase>(data data data)", 3, 3},
      {u"<boolean_and>(data or data)", 2, 2},
      {u"title:data or title:(data or data) or title:", 4, 4},
      {u"@year > 1990 or @author : (smith or smith) or @topic : 3", 4, 4},
      // appl, apple, applet, appli, apply (stems are index words too).
      {u"<wildcard>appl*", 1, 5, true},
      {u"<wildcard>appl* or <wildcard>appl* or data", 3, 11, true},
      {u"<wildcard>zzz*", 1, 1, true},
      // apple, appli, apply, appl.
      {u"<typo/1>apply", 1, 4, true},
      // The 3 weighted words, and 1 for a URL no document has.
      {u"<related>http://r/1 or <related>http://r/none", 2, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.query));
    const Ref<QueryNode> tree = Parse(c.query);
    ASSERT_TRUE(tree);
    QueryOperands written(0);
    EXPECT_EQ(written.Of(tree.get()), c.written);
    EXPECT_EQ(written.MetListingTerm(), c.lists);
    QueryOperands listed(0, host.Index());
    EXPECT_EQ(listed.Of(tree.get()), c.listed);
  }
  QueryOperands none(0);
  EXPECT_EQ(none.Of(nullptr), 0u);

  // What a listing already found is taken as it is, for every occurrence.
  const Ref<QueryNode> twice = Parse(u"<wildcard>appl* or <wildcard>appl* or <wildcard>zzz*");
  ASSERT_TRUE(twice && twice->children.size() == 3);
  QueryOperands told(0, host.Index());
  told.SetListed(*twice->children[0], 40);
  EXPECT_EQ(told.Of(twice.get()), 81u);
}

}  // namespace
}  // namespace Toveld::Testing

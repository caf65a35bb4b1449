// Query compilation over a real index: every node type, attribute
// comparisons, topic restrictions and expansions become the streams whose
// documents the table names; positional compilation tags the query words;
// the query-word walk lists them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "index/DocumentFilter.h"
#include "index/PartitionInformation.h"
#include "search/compile/PositionStreamCompiler.h"
#include "search/compile/QueryStreamCompiler.h"
#include "search/prepare/QueryWordList.h"
#include "search/records/SearchRecords.h"
#include "tests/search/compile/CompilationCorpus.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/QueryTreeText.h"
#include "tests/support/ServerTree.h"

namespace Toveld::Testing {
namespace {

std::set<std::string> Urls(std::initializer_list<int> documents) {
  std::set<std::string> urls;
  for (int d : documents) urls.insert("http://t/" + std::to_string(d));
  return urls;
}

// A row that gives only a tree and its URLs runs as plain language with noise words indexed.
struct Row {
  Ref<QueryNode> tree;
  std::set<std::string> urls;
  int32_t queryType = kQueryTypePlainLanguage;
  bool noiseWords = true;
};

// A node with neither text nor children, for types that must match nothing.
Ref<QueryNode> Typed(int32_t type) { return MakeRef<QueryNode>(type, 0); }

// Missing parts differ by operator: a null child empties an AND but is passed over by an OR, and a
// comparison without its value matches nothing. In a near, positions count: in document 1 "quick"
// is word 2 and "fox" word 4, within a distance of 2, while "fox" and "lazy" at 4 and 8 are not.
// The phrase "near to icy" finds document 5 as it stands; with the stop word dropped it becomes
// "near icy", which stands side by side in document 6 alone.
std::vector<Row> Rows() {
  // Several rows share this one tree, which works because compiling doesn't change it. Document 1
  // has both words and document 3 only "quick", so the rows tell query types that want either word
  // from those that want both.
  const Ref<QueryNode> quickFox = Node(kQueryTerms, {Word(u"quick"), Word(u"fox")});
  // The phrase query type respects capitals: "Brown dogs" is found because document 3 begins that
  // way, but "BROWN FOX" is not, whereas quoted text is folded. For topics, "topic" includes
  // everything below and "topice" does not: topic 2 gives documents 1 and 2 under the first and
  // just 1 under the second, since 2 lies further down in Cup Finals. The wildcard "blu*" finds
  // the text of document 6, but inside a colour comparison it finds the Blue of document 4.
  return {
      // Words, the boolean operators and near.
      {Word(u"Lazy"), Urls({1, 2, 4})},
      {Node(kQueryAnd, {Word(u"quick"), Word(u"brown")}), Urls({1, 3})},
      {Node(kQueryAnd, {Word(u"quick"), nullptr}), Urls({})},
      {Node(kQueryOr, {Word(u"fox"), Word(u"sun"), nullptr}), Urls({1, 2})},
      {Node(kQueryAndNot, {Word(u"lazy"), Word(u"sun"), Word(u"river")}), Urls({1})},
      {Node(kQueryNear, {Word(u"quick"), Word(u"fox")}, 2), Urls({1})},
      {Node(kQueryNear, {Word(u"fox"), Word(u"lazy")}, 2), Urls({})},
      // A near uses its word children only.
      {Node(kQueryNear, {Word(u"quick"), Quoted(u"lazy dog")}, 1), Urls({1, 3})},
      // Terms side by side, by the query type; under PHRASE as written.
      {quickFox, Urls({1, 3})},
      {quickFox, Urls({1, 3}), kQueryTypeAnyWord},
      {quickFox, Urls({1}), kQueryTypeAllWords},
      {quickFox, Urls({1}), kQueryTypeBooleanAnd},
      {Node(kQueryTerms, {Word(u"brown"), Word(u"fox")}), Urls({1}), kQueryTypePhrase},
      {Node(kQueryTerms, {Word(u"fox"), Word(u"brown")}), Urls({}), kQueryTypePhrase},
      {Node(kQueryTerms, {Word(u"BROWN"), Word(u"FOX")}), Urls({}), kQueryTypePhrase},
      {Node(kQueryTerms, {Word(u"Brown"), Word(u"dogs")}), Urls({3}), kQueryTypePhrase},
      // Boolean groups set the query type of their child.
      {Node(kQueryBooleanOr, {quickFox}), Urls({1, 3}), kQueryTypeAllWords},
      {Node(kQueryBooleanAnd, {quickFox}), Urls({1})},
      // Quoted text and the phrase keyword; stop words.
      {Quoted(u"Quick Brown Fox"), Urls({1})},
      {Quoted(u"brown quick"), Urls({})},
      {Quoted(u"near to icy"), Urls({5})},
      {Quoted(u"near to icy"), Urls({6}), kQueryTypePlainLanguage, false},
      {Node(kQueryPhrase, {Word(u"brown"), Word(u"fox")}), Urls({1})},
      {Node(kQueryPhrase, {Word(u"fox"), Word(u"brown")}), Urls({})},
      // Quoted text below the phrase keyword drops stop words as above.
      {Node(kQueryPhrase, {Word(u"swim"), Quoted(u"near to icy")}), Urls({6}), kQueryTypePlainLanguage, false},
      // Field restrictions.
      {Node(kQueryField, {Word(u"TITLE"), Word(u"brown")}), Urls({1, 3})},
      {Node(kQueryField, {Word(u"title"), Word(u"lazy")}), Urls({})},
      {Node(kQueryField, {Word(u"title"), Quoted(u"quick brown")}), Urls({1})},
      {Node(kQueryField, {Word(u"title"), Node(kQueryOr, {Word(u"dogs"), Word(u"fox")})}), Urls({1, 3})},
      {Node(kQueryField, {Word(u"title")}), Urls({})},
      {Node(kQueryField, {Word(u"nofield"), Word(u"brown")}), Urls({})},
      // Attribute terms.
      {Comparison(u"Author", u":", Word(u"SMITH")), Urls({1})},
      {Comparison(u"author", u":", Quoted(u"John Smith")), Urls({2})},
      {Comparison(u"author", u":", Node(kQueryOr, {Word(u"smith"), Quoted(u"john smith")})), Urls({1, 2})},
      {Comparison(u"subject", u":", Word(u"animals")), Urls({1, 3})},
      {Comparison(u"subject", u":", Quoted(u"fast animals")), Urls({1})},
      {Comparison(u"subject", u":", Quoted(u"animals fast")), Urls({})},
      {Comparison(u"colour", u"=", Word(u"red")), Urls({1})},
      {Comparison(u"colour", u":", Word(u"blue")), Urls({4})},
      {Comparison(u"colour", u"<", Word(u"red")), Urls({})},
      // Sort-value comparisons (a document without a price has -1, which
      // compares with nothing).
      {Comparison(u"price", u">=", Word(u"10")), Urls({2, 3})},
      {Comparison(u"price", u">", Word(u"10")), Urls({3})},
      {Comparison(u"price", u"<=", Word(u" +10")), Urls({1, 2})},
      {Comparison(u"price", u"<", Word(u"10")), Urls({1})},
      {Comparison(u"PRICE", u"=", Word(u"10")), Urls({2})},
      {Comparison(u"price", u"!=", Word(u"10")), Urls({1, 3})},
      {Comparison(u"price", u"=>", Word(u"10")), Urls({})},
      {Comparison(u"pages", u">=", Word(u"10")), Urls({})},
      {Comparison(u"weight", u">=", Word(u"10")), Urls({})},
      {Node(kQueryComparison, {Word(u"price"), Word(u">=")}), Urls({})},
      // Topic restrictions: 2 Football lies two levels below the root.
      {Comparison(u"topic", u":", Word(u"2")), Urls({1, 2})},
      {Comparison(u"TOPICE", u":", Word(u"2")), Urls({1})},
      {Comparison(u"topic", u":", Word(u"1")), Urls({1, 2, 3})},
      {Comparison(u"topice", u":", Word(u"1")), Urls({3})},
      {Comparison(u"topic", u":", Word(u"3")), Urls({2})},
      {Comparison(u"topic", u":", Word(u"0")), Urls({1, 2, 3})},
      {Comparison(u"topic", u":", Word(u"99")), Urls({})},
      // Expansions.
      {Node(kQueryTypo, {Word(u"lazzy")}, 1), Urls({1, 2, 4})},
      {Node(kQueryTypo, {Word(u"dogz")}, 1), Urls({1, 3})},
      {Node(kQueryTypo, {}, 1), Urls({})},
      {Node(kQueryWildcard, {Word(u"penguin*")}), Urls({5, 6})},
      {Node(kQueryWildcard, {Word(u"fo?")}), Urls({1})},
      {Node(kQueryWildcard, {Word(u"do*")}), Urls({1, 3})},
      // Inside an attribute context the enumerated words become its terms.
      {Node(kQueryWildcard, {Word(u"blu*")}), Urls({6})},
      {Comparison(u"colour", u":", Node(kQueryWildcard, {Word(u"blu*")})), Urls({4})},
      {Comparison(u"colour", u":", Node(kQueryTypo, {Word(u"blur")}, 1)), Urls({4})},
      {Node(kQueryRelated, {Word(u"http://t/5")}), Urls({5, 6})},
      {Node(kQueryRelated, {Word(u"http://t/none")}), Urls({})},
      // Types that match nothing.
      {Typed(9), Urls({})},
      {Typed(kQueryOperator), Urls({})},
      {Typed(99), Urls({})},
      {Node(kQueryAnd, {Word(u"quick"), Typed(99)}), Urls({})},
  };
}

// The parameter is the number of segments in the corpus's single partition.
class QueryCompilationTest : public testing::TestWithParam<int32_t> {
 protected:
  CompilationCorpus corpus{1, GetParam()};
};

// The layout is checked first. If the two segments had been merged, both runs would test the same
// index and the second would prove nothing.
TEST_P(QueryCompilationTest, EveryRowYieldsItsDocuments) {
  std::vector<PartitionInformation> partitions;
  corpus.host.GetIndexManager().GetPartitionInformation(partitions);
  ASSERT_EQ(partitions.size(), 1u);
  ASSERT_EQ(partitions[0].numberOfSegments, GetParam());

  for (const Row& row : Rows()) {
    // Rows have no names, so the printed tree and its settings identify the one that fails.
    SCOPED_TRACE(QueryTreeText(row.tree) + " query type " + std::to_string(row.queryType) +
                 (row.noiseWords ? "" : " without noise words"));
    EXPECT_EQ(corpus.Matches(row.tree.get(), row.queryType, row.noiseWords), row.urls);
  }
}

// Even a null tree must give a stream object, as callers read its end mark without a null check.
TEST_P(QueryCompilationTest, ANullTreeHasEndedAtOnce) {
  Ref<IIndex> index = corpus.Partition(0);
  QueryStreamCompiler compiler(index, corpus.search->GetTopics(), 0, true, corpus.queryAttributes,
                               MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), 1));
  EXPECT_TRUE(compiler.CompileQueryStream(nullptr, kQueryTypePlainLanguage)->end);
}

// All the texts need folding before they match: "quick" gives documents 1 and 3, and colour red
// leaves 1. A compiler that folded them in place would change the printed tree. Partitions may
// compile one shared tree at the same time, so it has to stay untouched.
TEST_P(QueryCompilationTest, CompilingLeavesTheTreeAsItWas) {
  Ref<QueryNode> tree = Node(kQueryAnd, {Word(u"QUICK"), Comparison(u"Colour", u"=", Quoted(u"RED"))});
  const std::string before = QueryTreeText(tree);
  EXPECT_EQ(corpus.Matches(tree.get(), kQueryTypePlainLanguage), Urls({1}));
  EXPECT_EQ(QueryTreeText(tree), before);
}

// With two segments, the documents a row expects can lie in different segments, so the streams
// have to carry on from one to the next.
INSTANTIATE_TEST_SUITE_P(Segments, QueryCompilationTest, testing::Values(1, 2));

// From topic 2 the parent is 1, and the later definition of 1 names 2 as its parent, so following
// the parents never reaches 0. The compilation must still return, with no documents and one logged
// error.
TEST(QueryCompilation, ATopicChainRunningInACircleEndsTheRestriction) {
  CompilationCorpus corpus(1, 1);
  // Sports, redefined below Football, makes the parents of Football run in
  // a circle.
  WriteWholeFile(corpus.host.folder.Child("topics.xml"),
                 "<Topics>"
                 "<Topic id=\"1\"><Name>Sports</Name><SuperTopic>0</SuperTopic></Topic>"
                 "<Topic id=\"2\"><Name>Football</Name><SuperTopic>1</SuperTopic></Topic>"
                 "<Topic id=\"1\"><Name>Root</Name><SuperTopic>2</SuperTopic></Topic>"
                 "</Topics>");
  // The file was replaced after the corpus was built, so the topics are reloaded before anything
  // is compiled.
  corpus.search->GetTopics()->Reload();
  CapturingLogSink log;
  // Installed after the reload, so that the count below covers the compilation and not the reading
  // of the file.
  LogSinkScope scope(&log);
  // The chain is Football, then the second Sports, named "Root": levels 1
  // and 0 of no document.
  EXPECT_EQ(corpus.Matches(Comparison(u"topic", u":", Word(u"2")).get(), kQueryTypePlainLanguage), Urls({}));
  int32_t errors = 0;
  for (const CapturingLogSink::Line& line : log.Lines()) errors += line.level == 1 ? 1 : 0;
  // Exactly one error: the circle is reported once, not once for each step round it.
  EXPECT_EQ(errors, 1);
}

// The tags of every occurrence `stream` yields in document `document`.
std::vector<int> TagsIn(Ref<WordPosStreamReader> stream, int document) {
  std::vector<int> tags;
  // A skip can succeed and still land on a later document, so the number is compared too. A
  // document the stream doesn't hold gives an empty list.
  if (!stream->SkipTo(document) || stream->Doc() != document) return tags;
  // After the skip the stream already stands on the first occurrence, so its tag is read before
  // moving on.
  do tags.push_back(stream->GetTag());
  while (stream->NextPosition());
  return tags;
}

class PositionCompilationTest : public testing::Test {
 protected:
  // The partition-local number of the document with that URL.
  int DocumentOf(const std::string& url) {
    // Tries every number below the index's bound, so a test need not assume in which order
    // documents were numbered. An unknown URL gives -1.
    for (int d = 0; d < index->GetMaxDocument(); ++d) {
      if (CompilationCorpus::UrlOf(index, d) == url) return d;
    }
    return -1;
  }

  // The order of these members matters: the index comes from the corpus, and the reader and the
  // filter come from the index.
  CompilationCorpus corpus{1, 1};
  Ref<IIndex> index = corpus.Partition(0);
  Ref<IndexReader> reader = index->GetIndexReader();
  Ref<ISearchDocumentFilter> filter = MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), 1);
  // Starts with one word already listed, to show that compiling appends to the list and leaves
  // what was there.
  std::vector<WString> words{u"earlier"};
};

// A tag is the word's place in the list. "earlier" holds place 0, so the three words of the phrase
// get 1, 2 and 3, and they are listed in lower case.
TEST_F(PositionCompilationTest, QuotedTextListsAndTagsItsWords) {
  Ref<QueryNode> tree = Quoted(u"Quick Brown Fox");
  Ref<WordPosStreamReader> stream =
      CompilePositionStream(words, *reader, tree.get(), kQueryTypePlainLanguage, 0, filter);
  EXPECT_EQ(words, (std::vector<WString>{u"earlier", u"quick", u"brown", u"fox"}));
  EXPECT_EQ(TagsIn(stream, DocumentOf("http://t/1")), (std::vector<int>{1, 2, 3}));
}

TEST_F(PositionCompilationTest, TagsCountFromTheListsStart) {
  // With the list emptied, the same phrase is tagged from 0.
  words.clear();
  Ref<QueryNode> phrase = Quoted(u"quick brown fox");
  EXPECT_EQ(TagsIn(CompilePositionStream(words, *reader, phrase.get(), kQueryTypePlainLanguage, 0, filter),
                   DocumentOf("http://t/1")),
            (std::vector<int>{0, 1, 2}));

  words.clear();
  // The quoted child is not a word, so the near passes over it: it is neither listed nor given a
  // number. That leaves "quick" with 0 and "fox" with 1, although "fox" is the third child.
  Ref<QueryNode> near = Node(kQueryNear, {Word(u"Quick"), Quoted(u"lazy"), Word(u"fox")}, 2);
  EXPECT_EQ(TagsIn(CompilePositionStream(words, *reader, near.get(), kQueryTypePlainLanguage, 0, filter),
                   DocumentOf("http://t/1")),
            (std::vector<int>{0, 1}));
  EXPECT_EQ(words, (std::vector<WString>{u"quick", u"fox"}));
}

// "the" keeps its place in the list, so the tags of the words after it don't shift. The repeated
// "sun" is listed twice, at 3 and 4, and its one occurrence in document 2 is yielded under both
// tags. Document 2 also contains "lazy" and "the", but not the whole phrase, so the tags 0 to 2
// are missing there.
TEST_F(PositionCompilationTest, StopWordsStayInTheListedPhrase) {
  words.clear();
  Ref<QueryNode> tree = Node(kQueryOr, {Quoted(u"over the lazy"), Word(u"sun"), Word(u"sun")});
  Ref<WordPosStreamReader> stream =
      CompilePositionStream(words, *reader, tree.get(), kQueryTypePlainLanguage, 0, filter);
  EXPECT_EQ(words, (std::vector<WString>{u"over", u"the", u"lazy", u"sun", u"sun"}));
  EXPECT_EQ(TagsIn(stream, DocumentOf("http://t/1")), (std::vector<int>{0, 1, 2}));
  // Two tags for one place in the text: each listed copy of the word reports it.
  EXPECT_EQ(TagsIn(stream, DocumentOf("http://t/2")), (std::vector<int>{3, 4}));
}

// Both kinds of tree must leave the list as it was, because tags are places in it and an extra
// word would shift those of whatever is compiled next.
TEST_F(PositionCompilationTest, AFieldRestrictionListsNothingAndHasEnded) {
  Ref<QueryNode> tree = Node(kQueryField, {Word(u"title"), Word(u"brown")});
  EXPECT_TRUE(CompilePositionStream(words, *reader, tree.get(), kQueryTypePlainLanguage, 0, filter)->end);
  Ref<QueryNode> comparison = Comparison(u"author", u":", Word(u"smith"));
  EXPECT_TRUE(CompilePositionStream(words, *reader, comparison.get(), kQueryTypePlainLanguage, 0, filter)->end);
  EXPECT_EQ(words, std::vector<WString>{u"earlier"});
}

TEST_F(PositionCompilationTest, FieldStreamsDropStopWordsOnlyWhenAsked) {
  // "the lazy" is in document 1's text, outside its title.
  Ref<QueryNode> tree = Node(kQueryField, {Word(u"title"), Quoted(u"the fox")});
  // Walks a new stream for each setting and gathers the URLs of its documents.
  auto documents = [&](bool dropStopWords) {
    std::set<std::string> urls;
    for (Ref<WordPosStreamReader> stream =
             CompileFieldStream(*reader, tree.get(), kQueryTypePlainLanguage, 0, dropStopWords, filter);
         !stream->end; stream->Next()) {
      urls.insert(CompilationCorpus::UrlOf(index, stream->Doc()));
    }
    return urls;
  };
  // Without "the" the phrase is just "fox", which lies in the title of document 1. With it, the
  // two words would have to stand side by side, and no title has them so.
  EXPECT_EQ(documents(true), Urls({1}));
  EXPECT_EQ(documents(false), Urls({}));
}

// Lists words without compiling streams, so the expected lists show which nodes contribute.
// Fields, comparisons, phrase keywords, related searches and boolean groups give nothing, even
// where their children are plain words.
TEST_F(PositionCompilationTest, CollectQueryWordsListsWhatTheTreeSearches) {
  struct Case {
    Ref<QueryNode> tree;
    std::vector<WString> words;
  };
  // Words come in tree order, folded to lower case and with duplicates kept. Expansions list the
  // words they lead to and not the pattern: "dogz" with one error gives "dogs" by replacing a
  // letter and "dog" by dropping one. A null tree lists nothing.
  const std::vector<Case> cases = {
      {Node(kQueryAndNot, {Word(u"Lazy"), Word(u"cat")}), {u"lazy", u"cat"}},
      {Node(kQueryNear, {Word(u"quick"), Node(kQueryTerms, {Word(u"fox"), Word(u"fox")})}, 3),
       {u"quick", u"fox", u"fox"}},
      {Quoted(u"Over THE lazy"), {u"over", u"the", u"lazy"}},
      {Comparison(u"author", u":", Word(u"smith")), {}},
      {Node(kQueryField, {Word(u"title"), Word(u"brown")}), {}},
      {Node(kQueryPhrase, {Word(u"brown"), Word(u"fox")}), {}},
      {Node(kQueryRelated, {Word(u"http://t/5")}), {}},
      {Node(kQueryBooleanAnd, {Word(u"quick")}), {}},
      {Node(kQueryTypo, {Word(u"dogz")}, 1), {u"dogs", u"dog"}},
      {Node(kQueryWildcard, {Word(u"penguin*")}), {u"penguin", u"penguins"}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QueryTreeText(c.tree));
    // A fresh list for each case, so that words from one tree cannot pass for those of the next.
    std::vector<WString> listed;
    CollectQueryWords(reader.get(), c.tree.get(), listed, 0);
    EXPECT_EQ(listed, c.words);
  }
}

}  // namespace
}  // namespace Toveld::Testing

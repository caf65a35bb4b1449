// The partitions of one search compile one shared tree at once, each on its
// own thread with its own index: they find what a compilation on one thread
// finds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "search/records/SearchRecords.h"
#include "index/DocumentFilter.h"
#include "search/compile/QueryStreamCompiler.h"
#include "tests/search/compile/CompilationCorpus.h"

namespace Toveld::Testing {
namespace {

// The documents of partition `p` that `tree` yields.
std::set<std::string> PartitionMatches(CompilationCorpus& corpus, int32_t p, const QueryNode& tree) {
  Ref<IIndex> partition = corpus.Partition(p);
  QueryStreamCompiler compiler(partition, corpus.search->GetTopics(), 0, false, corpus.queryAttributes,
                               MakeRef<DocumentFilter>(Ref<IDocumentStates>(partition.get()), 1));
  std::set<std::string> urls;
  for (Ref<WordFreqStreamReader> stream = compiler.CompileQueryStream(&tree, kQueryTypeAllWords); !stream->end;
       stream->Next()) {
    urls.insert(CompilationCorpus::UrlOf(partition, stream->Doc()));
  }
  return urls;
}

TEST(QueryCompilationStress, PartitionsCompileOneTreeAtOnce) {
  CompilationCorpus corpus(8, 1, 3);
  ASSERT_EQ(corpus.PartitionCount(), 8);
  const Ref<QueryNode> tree = Node(
      kQueryOr,
      {Node(kQueryTerms, {Word(u"Quick"), Word(u"fox")}), Quoted(u"near to icy"),
       Node(kQueryNear, {Word(u"icy"), Word(u"penguins")}, 4), Node(kQueryField, {Word(u"title"), Word(u"dogs")}),
       Node(kQueryAnd, {Comparison(u"price", u">=", Word(u"10")), Comparison(u"topic", u":", Word(u"2"))}),
       Comparison(u"topice", u":", Word(u"1")), Comparison(u"author", u":", Quoted(u"John Smith")),
       Node(kQueryTypo, {Word(u"lazzy")}, 1), Node(kQueryWildcard, {Word(u"blu*")}),
       Node(kQueryRelated, {Word(u"http://t/5/c1")}), Node(kQueryPhrase, {Word(u"sleeps"), Word(u"in")})});

  std::vector<std::set<std::string>> expected(8);
  int32_t partitionsWithMatches = 0;
  for (int32_t p = 0; p < 8; ++p) {
    expected[static_cast<size_t>(p)] = PartitionMatches(corpus, p, *tree);
    if (!expected[static_cast<size_t>(p)].empty()) ++partitionsWithMatches;
  }
  // Every document matches some branch, so no partition's answer is empty.
  ASSERT_EQ(partitionsWithMatches, 8);

  for (int round = 0; round < 3; ++round) {
    std::vector<std::set<std::string>> found(8);
    std::vector<std::thread> threads;
    for (int32_t p = 0; p < 8; ++p) {
      threads.emplace_back([&, p] { found[static_cast<size_t>(p)] = PartitionMatches(corpus, p, *tree); });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
}  // namespace Toveld::Testing

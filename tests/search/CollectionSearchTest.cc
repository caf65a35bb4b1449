// Over real partitioned indexes: finding a document by its URL (the index's
// lookup that the collection's search uses) and the collection search's
// listing of the words of a wildcard.
#include "search/CollectionSearch.h"

#include <gtest/gtest.h>

#include <string>

#include "index/DocumentStates.h"
#include "index/UrlLookup.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

WString Number(int i) { return WidenLatin1(std::to_string(i)); }

// The lowest live document whose stored "__url" is `url`, read from the
// stored attributes rather than the URL terms; -1 when there is none.
int32_t LowestLiveWithUrl(const Ref<IIndex>& index, const WString& url) {
  Ref<IDocDataReader> data = index->GetDocDataReader();
  for (int32_t d = 0; d < index->GetMaxDocument(); ++d) {
    if (index->GetDocumentState(d) != kDocumentLive) continue;
    std::vector<Ref<DocAttribute>> attributes;
    data->GetAttributes(d, attributes);
    Ref<DocAttribute> stored = FindDocAttribute(attributes, u"__url");
    if (stored && stored->value == url) return d;
  }
  return -1;
}

class FindDocumentByUrlTest : public testing::TestWithParam<int32_t> {
 protected:
  // Fills every partition with a few documents around the ones a test adds.
  void AddFillers(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(host.AddDocument(u"Filler text number " + Number(i) + u".", u"http://filler/" + Number(i)), 0);
    }
  }

  TestSearchHost host{GetParam()};
};

TEST_P(FindDocumentByUrlTest, FindsTheLowerCasedUrlOfALiveDocument) {
  AddFillers(4);
  ASSERT_EQ(host.AddDocument(u"The page in question.", u"http://Example.COM/Page"), 0);
  const WString longUrl = u"http://example.com/" + WString(581, u'a');
  ASSERT_EQ(longUrl.size(), 600u);
  ASSERT_EQ(host.AddDocument(u"A page with a long address.", longUrl), 0);
  AddFillers(3);
  host.Flush();
  Ref<IIndex> index = host.Index();

  const int32_t page = FindDocumentByUrl(index, u"HTTP://EXAMPLE.COM/PAGE");
  ASSERT_GE(page, 0);
  EXPECT_EQ(page, LowestLiveWithUrl(index, u"http://Example.COM/Page"));
  EXPECT_EQ(FindDocumentByUrl(index, u"http://example.com/page"), page);

  const int32_t longPage = FindDocumentByUrl(index, longUrl);
  ASSERT_GE(longPage, 0);
  EXPECT_EQ(longPage, LowestLiveWithUrl(index, longUrl));

  EXPECT_EQ(FindDocumentByUrl(index, u"http://example.com/other"), -1);
  EXPECT_EQ(FindDocumentByUrl(nullptr, u"http://example.com/page"), -1);
}

TEST_P(FindDocumentByUrlTest, AUrlOnlyADeletedDocumentHadIsNotFound) {
  AddFillers(3);
  ASSERT_EQ(host.AddDocument(u"Soon gone.", u"http://gone/"), 0);
  host.Flush();
  ASSERT_GE(FindDocumentByUrl(host.Index(), u"http://gone/"), 0);
  {
    LogSinkScope scope(&host.log);
    host.GetIndexManager().RemoveDocument(u"http://gone/");
  }
  Ref<IIndex> index = host.Index();
  ASSERT_EQ(index->GetNumberOfDocuments(), 3);
  EXPECT_EQ(FindDocumentByUrl(index, u"http://gone/"), -1);
}

TEST_P(FindDocumentByUrlTest, TwoLiveDocumentsWithOneUrlGiveTheLowerNumber) {
  AddFillers(2);
  ASSERT_EQ(host.AddDocument(u"First copy of the page.", u"http://twice/"), 0);
  host.Flush();
  // An add replaces the document of its URL; segments taken in whole (a
  // package applied twice, an index written before) can still hold two.
  TestSearchHost other;
  ASSERT_EQ(other.AddDocument(u"Second, different copy.", u"http://twice/"), 0);
  other.Flush();
  {
    LogSinkScope scope(&host.log);
    host.GetIndexManager().ReloadSegments(WidenLatin1(other.folder.Child("p0")));
  }
  Ref<IIndex> index = host.Index();
  const int32_t lowest = LowestLiveWithUrl(index, u"http://twice/");
  ASSERT_GE(lowest, 0);
  int32_t holders = 0;
  for (int32_t d = 0; d < index->GetMaxDocument(); ++d) {
    std::vector<Ref<DocAttribute>> attributes;
    index->GetDocDataReader()->GetAttributes(d, attributes);
    if (Ref<DocAttribute> url = FindDocAttribute(attributes, u"__url"); url && url->value == u"http://twice/")
      ++holders;
  }
  ASSERT_EQ(holders, 2);
  EXPECT_EQ(FindDocumentByUrl(index, u"http://twice/"), lowest);
}

INSTANTIATE_TEST_SUITE_P(Partitions, FindDocumentByUrlTest, testing::Values(1, 3));

TEST(GetWildcards, ListsAtMostTheMaximum) {
  TestSearchHost host(2);
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(host.AddDocument(u"word" + Number(100 + i) + u" stands alone.", u"http://w/" + Number(i)), 0);
  }
  host.Flush();
  CollectionSearch search(host);
  std::vector<WString> words{u"left over"};

  search.GetWildcards(u"word1*", -1, words);
  ASSERT_EQ(words.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(words[static_cast<size_t>(i)], u"word" + Number(100 + i));

  search.GetWildcards(u"word1*", 12, words);
  EXPECT_EQ(words.size(), 12u);
  search.GetWildcards(u"word11?", 100, words);
  EXPECT_EQ(words, (std::vector<WString>{u"word110", u"word111", u"word112", u"word113", u"word114"}));
  // The pattern is not lower-cased.
  search.GetWildcards(u"WORD1*", -1, words);
  EXPECT_TRUE(words.empty());
  for (int32_t maximum : {0, -2}) {
    words = {u"left over"};
    search.GetWildcards(u"word1*", maximum, words);
    EXPECT_TRUE(words.empty()) << maximum;
  }
}

TEST(GetWildcards, AnEmptyCollectionListsNothing) {
  TestSearchHost host(2);
  CollectionSearch search(host);
  std::vector<WString> words{u"left over"};
  search.GetWildcards(u"*", -1, words);
  EXPECT_TRUE(words.empty());

  // Every document removed: the index is there, without live documents.
  ASSERT_EQ(host.AddDocument(u"Lonely words.", u"http://one/"), 0);
  host.Flush();
  {
    LogSinkScope scope(&host.log);
    host.GetIndexManager().RemoveDocument(u"http://one/");
  }
  ASSERT_TRUE(host.Index());
  words = {u"left over"};
  search.GetWildcards(u"*", -1, words);
  EXPECT_TRUE(words.empty());
}

}  // namespace
}  // namespace Toveld::Testing

// The test host that the search tests build on: it opens its partitions,
// takes documents, flushes them and hands out one index over all of them.
#include "tests/support/TestSearchHost.h"

#include <gtest/gtest.h>

#include <string>

#include "index/IIndex.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

// Runs the indexing check once with one partition and once with three, the parameter being the
// partition count, so the same totals must come out however the documents are spread. A separate
// test covers what a search asks of its collection: use counting, attribute look-up, URL mappings
// and passage settings.
class TestSearchHostTest : public testing::TestWithParam<int32_t> {};

TEST_P(TestSearchHostTest, AddsFlushesAndHandsOutOneIndex) {
  TestSearchHost host(GetParam());
  EXPECT_EQ(host.GetIndexManager().GetPartitionCount(), GetParam());
  // Before the first flush there is no index to hand out.
  EXPECT_FALSE(host.Index());
  for (int i = 0; i < 6; ++i) {
    const WString n = WidenLatin1(std::to_string(i));
    ASSERT_EQ(host.AddDocument(u"Document number " + n + u" is here.", u"http://host/" + n),
              IndexManager::kAddAccepted);
  }
  host.Flush();
  Ref<IIndex> index = host.Index();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->GetNumberOfDocuments(), 6);
  // With no flush in between, a second call returns the same object.
  EXPECT_EQ(host.Index().get(), index.get());
  Ref<IndexReader> reader = index->GetIndexReader();
  ASSERT_TRUE(reader);
  // The count must cover all partitions: 6, not one partition's share.
  EXPECT_EQ(reader->GetDocFreq(u"document"), 6);
}

INSTANTIATE_TEST_SUITE_P(Partitions, TestSearchHostTest, testing::Values(1, 3));

TEST(TestSearchHost, ServesTheCollectionFaceOfTheSearch) {
  TestSearchHost host(1, u"books");
  EXPECT_EQ(host.GetName(), u"books");
  host.Acquire();
  EXPECT_EQ(host.Uses(), 1);
  host.Release();
  // The earlier use is released first, so the final zero shows that a refused Acquire leaves no
  // use behind.
  host.SetDisabled(true);
  EXPECT_EQ(ErrorCodeOf([&] { host.Acquire(); }), 2);
  EXPECT_EQ(host.Uses(), 0);

  // The look-up ignores case, and an unknown name raises an error.
  EXPECT_EQ(host.GetAttribute(u"__URL")->name, u"__url");
  EXPECT_EQ(ErrorCodeOf([&] { host.GetAttribute(u"missing"); }), 44);

  host.SetUrlMappings({{u"file:///a/", u"http://a/"}});
  // Starts with one entry to show that copying appends.
  std::vector<UrlMapping> mappings{{u"x", u"y"}};
  host.CopyUrlMappings(mappings);
  EXPECT_EQ(mappings, (std::vector<UrlMapping>{{u"x", u"y"}, {u"file:///a/", u"http://a/"}}));

  EXPECT_TRUE(host.GetDirectory());
  EXPECT_EQ(host.GetMinPassageLength(), 50);
  EXPECT_EQ(host.GetMaxPassageLength(), 300);
  EXPECT_TRUE(host.GetWantRelatedWords());
}

}  // namespace
}  // namespace Toveld::Testing

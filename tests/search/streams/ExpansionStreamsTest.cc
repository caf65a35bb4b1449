// The expansion builders.
#include <gtest/gtest.h>

#include "search/streams/ExpansionStreams.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/StreamWalk.h"

namespace Toveld {
namespace {

using Testing::CollectDocuments;
using Testing::CollectDocumentsAndPositions;
using Testing::MakePostings;
using Testing::MemoryPostingsSource;
using Testing::MemoryPosStream;
using Testing::RefusingFilter;
using DocPositions = std::vector<std::pair<int, std::vector<int>>>;

// The terms overlap on purpose: document 4 holds "run" and "runs", document 9 "run" and "ran", so
// a merge has to combine positions. Document 3 occurs only under "ran", and the filter refuses it.
class ExpansionStreamsTest : public ::testing::Test {
 protected:
  ExpansionStreamsTest() {
    source.AddTerm(u"run", MakePostings({{4, {1}}, {9, {0}}}));
    source.AddTerm(u"runs", MakePostings({{2, {5}}, {4, {3}}}));
    source.AddTerm(u"ran", MakePostings({{3, {0}}, {9, {2}}}));
  }
  MemoryPostingsSource source;
  Ref<ISearchDocumentFilter> filter = MakeRef<RefusingFilter>(std::set<int>{3});
};

TEST_F(ExpansionStreamsTest, WithoutExpansionsTheReadersStreamItself) {
  Ref<WordFreqStreamReader> s = MakeWordFreqStream(u"run", {}, source, filter);
  // The cast proves that no or is wrapped around a lone term.
  EXPECT_NE(dynamic_cast<MemoryPosStream*>(s.get()), nullptr);
  EXPECT_EQ(CollectDocuments(*s), (std::vector<int>{4, 9}));
  Ref<WordPosStreamReader> p = MakeWordPosStream(u"absent", {}, source, filter);
  // A term without postings still gives a stream that can be dereferenced, already ended.
  EXPECT_TRUE(p->end);
}

TEST_F(ExpansionStreamsTest, ExpansionsAreMergedByAnOrStandingOnTheFirstDocument) {
  const std::vector<WString> expansions = {u"runs", u"ran", u"absent"};
  Ref<WordFreqStreamReader> s = MakeWordFreqStream(u"run", expansions, source, filter);
  ASSERT_FALSE(s->end);
  // No Next was called here: the builder itself has moved the or to document 2, which only "runs"
  // holds.
  EXPECT_EQ(s->Doc(), 2);
  // Document 3 is refused by the filter given to every stream.
  EXPECT_EQ(CollectDocuments(*s), (std::vector<int>{2, 4, 9}));

  Ref<WordPosStreamReader> p = MakeWordPosStream(u"run", expansions, source, filter);
  // Positions come out ascending across terms: document 4 joins 1 from "run" with 3 from "runs".
  EXPECT_EQ(CollectDocumentsAndPositions(*p), (DocPositions{{2, {5}}, {4, {1, 3}}, {9, {0, 2}}}));
}

}  // namespace
}  // namespace Toveld

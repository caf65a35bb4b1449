// Collections made through the collection manager, filled, flushed and
// searched, then found again by a new manager; and a manager destroyed
// while index jobs are still queued.
#include <gtest/gtest.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <semaphore>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collections/CollectionManagerImpl.h"
#include "index/partition/IndexManager.h"
#include "runtime/Utf8.h"
#include "search/records/SearchFilter.h"
#include "search/records/SearchFilterSource.h"
#include "tests/support/InstalledSearchFilterSource.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/Reaches.h"

namespace Toveld::Testing {
namespace {

// The index is the tail of the URL, so a test can read it back from a hit: UrlOf(120) ends in
// "item120".
WString UrlOf(int32_t i) { return u"http://shop.example/item" + WidenLatin1(std::to_string(i)); }

// Returns the value of the first attribute of that name, or an empty string when the hit has none.
WString AttributeOf(const ResultHit& hit, WStringView name) {
  for (const Ref<DocAttribute>& attribute : hit.attributes) {
    if (attribute->name == name) return attribute->value;
  }
  return {};
}

// The XML parser's error count for `xml`.
size_t XmlErrors(const std::string& xml) {
  xercesc::XercesDOMParser parser;
  xercesc::HandlerBase handler;
  // HandlerBase ignores warnings and plain errors, which the parser still counts, and throws on a
  // fatal one.
  parser.setErrorHandler(&handler);
  // The source reads the string's bytes in place, so `xml` has to live until the parse is over.
  // "results" is only the name the parser gives this input.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "results");
  try {
    parser.parse(source);
  } catch (...) {
    // A text that is not well-formed ends in a fatal error, which arrives here as an exception and
    // counts as one error.
    return 1;
  }
  return parser.getErrorCount();
}

// 300 documents: one in ten holds "apple pie", the next one "apple" alone.
class ManagerSearchTest : public ::testing::TestWithParam<int32_t> {
 protected:
  ManagerSearchTest() { manager.emplace(); }

  // It returns void because ASSERT_EQ needs that. A refused document ends the filling only, not
  // the calling test.
  void Fill(Collection& collection) {
    const char* fillers[] = {"river", "stone", "cloud", "paper", "glass", "timber", "copper", "meadow", "signal", "harbor"};
    for (int32_t i = 0; i < 300; ++i) {
      // The item number keeps the texts apart, as the filler words repeat: item 123 gets "paper"
      // (123 % 10 = 3) and "cloud" (12 % 10 = 2), and so does item 23.
      std::string text = "Item " + std::to_string(i) + ".\n\n";
      if (i % 10 == 0) text += "A sweet apple pie from the orchard. ";
      if (i % 10 == 1) text += "An apple a day. ";
      text += std::string("The ") + fillers[i % 10] + " and the " + fillers[(i / 10) % 10] + " are here.";
      ASSERT_EQ(AddTo(collection, NewDocument(UTF8ToWide(text), UrlOf(i), u"Item " + WidenLatin1(std::to_string(i)))),
                IndexManager::kAddAccepted);
    }
  }

  // The tree is declared before the manager, so the manager is destroyed while its folders still
  // exist.
  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager;
};

TEST_P(ManagerSearchTest, ACreatedCollectionIsFilledFlushedSearchedAndFoundAgain) {
  Ref<Collection> shop = manager->CreateCollection(u"Shop", u"");
  // A new collection already has one partition, so the loop starts at 1: for a parameter of 3 it
  // adds "part1" and "part2".
  for (int32_t i = 1; i < GetParam(); ++i) shop->AddPartition(tree.Child("part" + std::to_string(i)));
  ASSERT_EQ(shop->GetNumberOfPartitions(), GetParam());
  Fill(*shop);
  shop->Flush(false);
  EXPECT_EQ(manager->GetNumDocsInAllCollections(), 300);

  QueryRequest request;
  request.query = u"apple pie";
  SearchResultSet results;
  ASSERT_TRUE(shop->Search(request, 1, 10, results));
  // Of the 300 items, 30 end in 0 and hold "apple pie", and 30 end in 1 and hold "apple" alone,
  // which makes 60.
  EXPECT_GE(results.numberOfResults, 60) << "every document with \"apple\"";
  EXPECT_LE(results.numberOfResults, 61) << "and at most the one fed back";
  ASSERT_EQ(results.results.size(), 10u);
  std::vector<WString> urls;
  for (size_t h = 0; h < results.results.size(); ++h) {
    const ResultHit& hit = results.results[h];
    const WString url = AttributeOf(hit, u"__url");
    urls.push_back(url);
    // UrlOf(0) ends in the single digit 0, so its length less one is the length of the common
    // prefix. What follows the prefix is the item number.
    const int32_t item = std::stoi(ToUtf8String(url.substr(UrlOf(0).size() - 1)));
    EXPECT_EQ(item % 10, 0) << "documents with both words rank first";
    EXPECT_EQ(AttributeOf(hit, u"__title"), u"Item " + WidenLatin1(std::to_string(item)));
    EXPECT_EQ(AttributeOf(hit, u"__raw_url"), url);
    ASSERT_EQ(hit.passage.size(), 1u);
    // The two words stand side by side in the text, yet they are marked one by one, with the space
    // left between the spans.
    EXPECT_NE(hit.passage[0].find(u"<span class='qword'>apple</span> <span class='qword'>pie</span>"),
              WString::npos)
        << ToUtf8String(hit.passage[0]);
    EXPECT_GT(hit.score, 0.0);
    // Scores may be equal but must not rise from one hit to the next.
    if (h > 0) {
      EXPECT_LE(hit.score, results.results[h - 1].score);
    }
  }

  std::string xml;
  shop->SearchXml(request, 1, 10, xml);
  EXPECT_EQ(XmlErrors(xml), 0u) << xml;
  // The first hit's URL has no character that XML escapes, so it can be looked for as it stands.
  EXPECT_NE(xml.find(ToUtf8String(urls[0])), std::string::npos);

  // The test lets go of its collection first, so that nothing of the old manager is in use when it
  // is destroyed. The new one has only the disk to go by.
  shop = nullptr;
  manager.reset();
  manager.emplace();
  Ref<Collection> again = manager->GetCollection(u"shop");
  EXPECT_EQ(again->GetNumberOfPartitions(), GetParam());
  SearchResultSet reopened;
  ASSERT_TRUE(again->Search(request, 1, 10, reopened));
  EXPECT_EQ(reopened.numberOfResults, results.numberOfResults);
  std::vector<WString> reopenedUrls;
  for (const ResultHit& hit : reopened.results) reopenedUrls.push_back(AttributeOf(hit, u"__url"));
  // The order has to survive the restart too, not just the set of documents.
  EXPECT_EQ(reopenedUrls, urls);
}

// The same checks run on a single partition and on three, where the ten hits have to be put in
// order across partitions.
INSTANTIATE_TEST_SUITE_P(Partitions, ManagerSearchTest, testing::Values(1, 3));

// The manager goes while a background rebalance and adds are queued on the
// shared pool: the jobs run to their end before the pool and the language
// processors go, and every accepted document is on disk.
TEST(ManagerExitTest, JobsQueuedAtDestructionFinishAndTheirDocumentsStay) {
  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager(std::in_place);
  Ref<Collection> c = manager->CreateCollection(u"Busy", u"");
  int32_t accepted = 0;
  for (int32_t i = 0; i < 60; ++i) {
    // The comparison yields 0 or 1, so `accepted` grows by one for an add that returned 0.
    accepted += AddTo(*c, NewDocument(u"First batch text " + WidenLatin1(std::to_string(i)), UrlOf(i))) == 0;
  }
  c->Flush(false);
  c->AddPartition(tree.Child("second"));
  c->Rebalance(true);
  for (int32_t i = 60; i < 120; ++i) {
    accepted += AddTo(*c, NewDocument(u"Second batch text " + WidenLatin1(std::to_string(i)), UrlOf(i))) == 0;
  }
  // There is no flush after the second batch: destroying the manager has to bring those 60
  // documents to disk by itself.
  c = nullptr;
  manager.reset();

  manager.emplace();
  // This pins the number down, since the count below would also agree if some adds had been
  // refused.
  EXPECT_EQ(accepted, 120);
  EXPECT_EQ(manager->GetNumDocsInAllCollections(), accepted);
}

// A search filter whose searches of context 1 and 2 hold their place among
// the collection's searches until the test lets them go.
class HeldSearchSource final : public SearchFilterSource {
 public:
  static constexpr int32_t kId = 5;

  // The id of this source gets a new filter, and another id gets none.
  std::shared_ptr<ISearchFilter> GetFilter(int32_t id) override {
    return id == kId ? ShareSearchFilter(new Held(*this)) : nullptr;
  }

  // The index is the query context, so only contexts 0 to 2 may be used. Slot 0 stays idle in this
  // test.
  std::atomic<int> entered[3] = {0, 0, 0};
  // It starts without permits, so a search blocks in its filter until the test releases one.
  std::counting_semaphore<> release{0};

 private:
  class Held final : public ISearchFilter {
   public:
    explicit Held(HeldSearchSource& source) : source_(source) {}
    // The filter deletes itself here and therefore must be made with new.
    void Release() override { delete this; }
    void SetQueryContext(int32_t context) override {
      // The arrival is counted before the wait, otherwise the test could not see that a search is
      // being held.
      ++source_.entered[context];
      source_.release.acquire();
    }
    bool AllowDocument(int32_t) override { return true; }

   private:
    HeldSearchSource& source_;
  };
};

// A search that waits for a place under the collection's limit goes in as
// soon as the limit is raised, while the search ahead of it still runs.
TEST(CollectionSearchLimitTest, RaisingTheLimitLetsASearchWaitingUnderTheOldOneIn) {
  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager(std::in_place);
  Ref<Collection> c = manager->CreateCollection(u"Limits", u"");
  Document* document = NewDocument(u"An apple.", UrlOf(0));
  document->AddIntegerAttribute(u"__context", 1);
  ASSERT_EQ(AddTo(*c, document), IndexManager::kAddAccepted);
  c->Flush(false);
  c->SetMaxSearchThreads(1);
  // The test recognises a waiting search by its trace line in the log, so the level is raised
  // before the threads start.
  c->SetLogLevel(3);
  HeldSearchSource source;
  InstalledSearchFilterSource installed(&source);
  // The lambda holds the collection by reference, so both threads must be joined before `c` goes.
  const auto search = [&](int32_t context) {
    QueryRequest request;
    request.query = u"apple";
    request.filterID = HeldSearchSource::kId;
    request.filterContext = context;
    SearchResultSet results;
    c->Search(request, 1, 10, results);
  };
  const std::string log = tree.BinDir() + "Limits/Limits.log";
  // Reads the log anew at each call and counts the lines a search writes on entry, which come
  // before it is admitted.
  const auto searchesBegun = [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    int begun = 0;
    for (size_t at = lines.find("Entering CollectionImpl::Search"); at != std::string::npos;
         at = lines.find("Entering CollectionImpl::Search", at + 1)) {
      ++begun;
    }
    return begun;
  };

  std::thread first(search, 1);
  ASSERT_TRUE(Reaches([&] { return source.entered[1] == 1; }));
  std::thread second(search, 2);
  // At the admission, behind the first search.
  ASSERT_TRUE(Reaches([&] { return searchesBegun() == 2; }));
  // The second search has written its entry line but has not reached the filter, so it is the
  // limit that holds it.
  EXPECT_EQ(source.entered[2], 0);
  c->SetMaxSearchThreads(2);
  // The answer is stored and checked without leaving the test, so the release and the joins below
  // run even when it is false.
  const bool admitted = Reaches([&] { return source.entered[2] == 1; });
  EXPECT_TRUE(admitted) << "the second search still waits under the limit of 1";
  // One permit for each search. If the second one is still waiting for admission, its permit stays
  // in the semaphore until it gets there.
  source.release.release(2);
  first.join();
  second.join();
  c->SetLogLevel(0);
}

}  // namespace
}  // namespace Toveld::Testing

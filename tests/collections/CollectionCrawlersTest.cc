// The collection's crawler table through the crawler-type hook, its start
// and end tags and its URL mapping.
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FakeCrawler.h"

namespace Toveld::Testing {
namespace {

constexpr int32_t kFake = FakeCrawlerTypes::kType;

class CollectionCrawlersTest : public CollectionFixture {
 protected:
  std::vector<CrawlerInfo> Status(Collection& c) {
    std::vector<CrawlerInfo> crawlers;
    c.GetAllCrawlerStatus(crawlers);
    return crawlers;
  }
};

TEST_F(CollectionCrawlersTest, NamesAreUniqueWithoutRegardToCaseAndAnUnloadableCrawlerIsListedAsNone) {
  FakeCrawlerTypes types;
  // Installed outside the inner block, so the hook still stands when the collection is opened a
  // second time.
  CrawlerTypeHookScope hook(types);
  {
    Ref<CollectionImpl> c = Open();
    Ref<ICrawler> web = c->CreateCrawler(kFake, u"web");
    // Creating by type and adding a finished object both compare names without case, so web bars
    // Web and WEB.
    EXPECT_EQ(ErrorCodeOf([&] { c->CreateCrawler(kFake, u"Web"); }), kErrorCrawlerExists);
    EXPECT_EQ(ErrorCodeOf([&] { c->AddCrawler(MakeRef<FakeCrawler>(u"WEB", kFake)); }), kErrorCrawlerExists);
    EXPECT_EQ(c->GetCrawler(u"WEB"), web);
    EXPECT_EQ(ErrorCodeOf([&] { c->GetCrawler(u"files"); }), kErrorNoSuchCrawler);
    EXPECT_EQ(ErrorCodeOf([&] { c->DeleteCrawler(u"files"); }), kErrorNoSuchCrawler);
    c->AddCrawler(MakeRef<FakeCrawler>(u"Archive", kFake));
    // Table order ignores case; a live crawler reports through its getters.
    EXPECT_EQ(Status(*c), (std::vector<CrawlerInfo>{{u"Archive", CRAWLER_STOPPED, kFake, 1000, 2000},
                                                    {u"web", CRAWLER_STOPPED, kFake, 1000, 2000}}));
    c->DeleteCrawler(u"ARCHIVE");
    EXPECT_EQ(Status(*c).size(), 1u);
  }

  // Reopened: the saved name is there, but its crawler cannot be restored.
  Ref<CollectionImpl> reopened = Open();
  EXPECT_EQ(Status(*reopened), (std::vector<CrawlerInfo>{{u"web", CRAWLER_STOPPED, -1, 0, 0}}));
  // A listed name without a crawler gives null and no error, unlike the unknown name files above,
  // so callers must tell the two apart.
  EXPECT_EQ(reopened->GetCrawler(u"web"), nullptr);
  EXPECT_NE(server.GeneralLogLines().find("In Collection Test couldn't create crawler web\n"), std::string::npos);
  reopened->DeleteCrawler(u"web");
  EXPECT_TRUE(Status(*reopened).empty());
}

TEST_F(CollectionCrawlersTest, WithoutRegisteredTypesCreationFailsWithTheRegistrysError) {
  Ref<CollectionImpl> c = Open(u"News");
  WString message;
  // No hook is installed here, so type 1 is unknown. The error message carries the crawler's name,
  // the log line the type and the collection.
  EXPECT_EQ(ErrorCodeOf([&] { c->CreateCrawler(1, u"files"); }, &message), kErrorUnknownCrawlerType);
  EXPECT_NE(message.find(u"files"), WString::npos);
  EXPECT_NE(server.GeneralLogLines().find("Unknown cralwer type 1 in collection News\n"), std::string::npos);
  EXPECT_TRUE(Status(*c).empty());
}

TEST_F(CollectionCrawlersTest, TagPairsKeepOnePairPerKnownStartAndEnd) {
  {
    Ref<CollectionImpl> c = Open();
    c->AddStartEnd(u"A", u"B");
    c->AddStartEnd(u"a", u"b");
    // The stale pair shows that the call replaces the vector's contents.
    std::vector<StartEndTagPair> pairs = {{u"old", u"pair"}};
    c->GetStartEndTags(pairs);
    EXPECT_EQ(pairs, (std::vector<StartEndTagPair>{{u"A", u"B"}}));
    // The pair a/b added nothing because both its tags were known, whatever their case. A/C goes
    // in although A is known, because C is new.
    c->AddStartEnd(u"A", u"C");
    c->GetStartEndTags(pairs);
    EXPECT_EQ(pairs, (std::vector<StartEndTagPair>{{u"A", u"B"}, {u"A", u"C"}}));

    c->RemoveStartEnd(u"A", u"C");
    c->GetStartEndTags(pairs);
    EXPECT_EQ(pairs, (std::vector<StartEndTagPair>{{u"A", u"B"}}));
    // Removing A/C forgot both its tags, so A no longer counts as a start tag although A/B is
    // still listed. B took no part in that removal and stays an end tag.
    EXPECT_FALSE(c->IsStartTag(u"A", 1));
    EXPECT_TRUE(c->IsEndTag(u"b", 1));
    EXPECT_TRUE(c->HasStartEndTags());
    // Neither tag known any more as a pair: nothing to remove.
    c->RemoveStartEnd(u"A", u"B");
    c->GetStartEndTags(pairs);
    EXPECT_EQ(pairs.size(), 1u);
  }
  Ref<CollectionImpl> reopened = Open();
  std::vector<StartEndTagPair> pairs;
  reopened->GetStartEndTags(pairs);
  EXPECT_EQ(pairs, (std::vector<StartEndTagPair>{{u"A", u"B"}}));
  // Once the saved pair A/B is read back, A counts as a start tag again.
  EXPECT_TRUE(reopened->IsStartTag(u"a", 1));
}

TEST_F(CollectionCrawlersTest, UrlMappingChangesTheFirstPairOfThePrefixInAnyCase) {
  Ref<CollectionImpl> c = Open();
  c->SetUrlMapping(u"C:/Docs/", u"http://docs/");
  c->SetUrlMapping(u"D:/", u"");
  c->SetUrlMapping(u"E:/", u"http://e/");
  // A prefix already present in another case changes that pair: E:/ keeps its spelling and place
  // and takes the new URL.
  c->SetUrlMapping(u"e:/", u"http://e2/");
  // An empty URL drops an existing pair, here C:/Docs/, while the new prefix D:/ above was stored
  // with its empty URL.
  c->SetUrlMapping(u"c:/docs/", u"");

  std::vector<UrlMapping> mappings = {{u"kept", u"first"}};
  // The copy appends, so the pair already in the vector stays in front.
  c->GetSearchHost().CopyUrlMappings(mappings);
  EXPECT_EQ(mappings, (std::vector<UrlMapping>{{u"kept", u"first"}, {u"D:/", u""}, {u"E:/", u"http://e2/"}}));
}

}  // namespace
}  // namespace Toveld::Testing

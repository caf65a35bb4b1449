// The remote collection and its crawler proxies against a scripted peer:
// the exact request each operation sends and how it reads the answer, the
// operations answered without a request, the proxy cache, the statistics
// order, and replies that must not be trusted (a bad status, a huge count).
#include "collections/remote/RemoteCollectionImpl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "collections/remote/RemoteDirCrawlerImpl.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "runtime/ErrorCodes.h"
#include "runtime/SocketPool.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ScriptedPeer.h"

namespace Toveld::Testing {
namespace {

using namespace std::chrono_literals;

// Checks a remote collection and its crawler proxies byte by byte against a scripted peer. A test
// scripts a request with its reply, makes the call, then compares what the peer received and what
// the caller got back. Large tables of cases feed ExpectExchange, which adds the header and runs
// these steps in order. The peer's count of exchanges shows whether a call went over the wire, and
// its count of accepted connections shows whether the pool reused one. Output arguments are often
// filled beforehand, so that a result left untouched can be told from one that was replaced.
constexpr uint32_t kHandle = 7;

// Status 4 announces success; the caller appends the results that the operation is to read after
// it.
Wire Ok() { return Wire().Word(4); }
// Success followed by a single zero word, the reply used for operations that take no result value
// from the wire.
Wire Done() { return Wire().Word(4).Word(0); }

class RemoteCollectionWireTest : public ::testing::Test {
 protected:
  // Scripts one exchange of `kind`/`code` with `arguments` and the results
  // after status 4, runs `call`, and checks the bytes sent.
  void ExpectExchange(uint32_t kind, uint32_t code, const Wire& arguments, const Wire& reply,
                      const std::function<void()>& call, const std::string& what) {
    // The same object serves as the script and as the expected bytes, so the peer's script and the
    // final comparison cannot drift apart.
    const Wire request = Wire().Header(kind, kHandle, code).Append(arguments);
    peer.Script(request, reply);
    // Comparing against the count before the call proves that exactly one exchange took place; an
    // operation answered locally would leave it unchanged, and one that asked twice would raise it
    // by two.
    const int before = peer.exchanges();
    call();
    EXPECT_EQ(peer.exchanges(), before + 1) << what;
    EXPECT_EQ(peer.Received(), request.bytes()) << what;
  }

  // The order of these members matters: the remote's initializer uses the peer's port and the
  // pool, so both must already exist. Destruction runs the other way, remote first and peer last.
  ScriptedPeer peer;
  SocketPool pool{SocketWaits{2s, 2s, 1}};
  Ref<RemoteCollectionImpl> remote = MakeRef<RemoteCollectionImpl>(u"127.0.0.1", peer.port(), u"News", kHandle, pool);
};

TEST_F(RemoteCollectionWireTest, RemoveDocumentAndAManagerRequestAreTheseBytes) {
  // Nine words written out by hand: 1, 0, kind 1, 1, handle 7, 2, code 0x28 = 40, 3, and then x
  // with zeros up to four bytes. The tables below build their expected bytes with Wire, so this
  // literal pins the layout that Wire produces. The length 36 is given because the text contains
  // zero bytes.
  const std::string removeX(
      "\0\0\0\x01\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\x07\0\0\0\x02\0\0\0\x28\0\0\0\x03x\0\0\0", 36);
  peer.Script(Wire().Header(1, kHandle, 40).Text("x"), Done());
  remote->RemoveDocument(u"x");
  EXPECT_EQ(peer.Received(), removeX);

  // A manager request has no handle: 1, 0, 0, 2, code, 3.
  const std::string managerGet("\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0\x02\0\0\0\x03", 24);
  peer.Script(Wire().Header(0, 0, 2), Wire().Word(4).Word(5));
  // Starts at 0 so that the 5 can only come from the reply. The reader callback begins after the
  // status word: of the scripted 4 and 5, it sees the 5.
  uint32_t id = 0;
  // The endpoint is given handle 7, yet the expected bytes hold no 7: a request of the manager
  // kind leaves the handle out.
  RemoteEndpoint(u"127.0.0.1", peer.port(), kHandle, pool)
      .Exchange(kRemoteManager, 2, NoArguments, [&](Util::iXDR_Stream& in) { in.ReadU32(id); });
  EXPECT_EQ(peer.Received(), managerGet);
  EXPECT_EQ(id, 5u);
}

TEST_F(RemoteCollectionWireTest, EverySentOperationWritesItsArgumentsAndReadsItsResults) {
  Collection& c = *remote;
  // One attribute definition as it travels: name, search name, then six words. The lone 0 in third
  // place is returnedWithResults and the closing 2 is the dimension; the four ones are type,
  // sortable, tokenized and searchable. Both GetAllAttributes and GetAttribute read this form.
  const Wire definition =
      Wire().Text("title").Text("t").Word(1).Word(1).Word(0).Word(1).Word(1).Word(2);
  // One row per operation. The call holds its own expectations about the result, while the loop
  // after the table checks the request.
  struct Case {
    const char* what;
    uint32_t code;
    Wire arguments;
    Wire reply;
    std::function<void()> call;
  };
  // All rows run on one remote in this order, so the proxy cache carries over: CreateCrawler uses
  // web and GetCrawler asks for dir, since a name already cached would send nothing. Codes 21 to
  // 23 and 28 have no row. Text travels as UTF-8, as the two bytes for the accented letter in
  // SetDescription show. GetAutoRelatedFeedback is answered with 2 and must give false, so a
  // nonzero word is not enough for true. A list argument is preceded by its count:
  // DeletePartitions sends 2, 1, 2 and then its flag.
  const std::vector<Case> cases = {
      {"SetDescription", 1, Wire().Text("d\xC3\xA9"), Done(), [&] { c.SetDescription(u"d\u00e9"); }},
      {"GetLanguages", 2, Wire(), Ok().Word(2).Word(0).Word(5),
       [&] {
         // The 9 must be gone afterwards: the reply's count of 2 and its values 0 and 5 replace
         // the old content instead of being appended to it.
         std::vector<int32_t> languages{9};
         c.GetLanguages(languages);
         EXPECT_EQ(languages, (std::vector<int32_t>{0, 5}));
       }},
      {"GetMaxDocumentAge", 3, Wire(), Ok().Word(30), [&] { EXPECT_EQ(c.GetMaxDocumentAge(), 30); }},
      {"SetMaxDocumentAge", 4, Wire().Word(7), Done(), [&] { c.SetMaxDocumentAge(7); }},
      {"GetMaxSearchThreads", 5, Wire(), Ok().Word(3), [&] { EXPECT_EQ(c.GetMaxSearchThreads(), 3); }},
      {"GetWantRelatedWords", 6, Wire(), Ok().Word(1), [&] { EXPECT_TRUE(c.GetWantRelatedWords()); }},
      {"GetAutoRelatedFeedback", 7, Wire(), Ok().Word(2), [&] { EXPECT_FALSE(c.GetAutoRelatedFeedback()); }},
      {"GetUsesSentences", 8, Wire(), Ok().Word(1), [&] { EXPECT_TRUE(c.GetUsesSentences()); }},
      {"GetExtraDataSize", 9, Wire(), Ok().Word(16), [&] { EXPECT_EQ(c.GetExtraDataSize(), 16); }},
      {"GetIndexNoiseWords", 10, Wire(), Ok().Word(0), [&] { EXPECT_FALSE(c.GetIndexNoiseWords()); }},
      {"SetIndexNoiseWords", 11, Wire().Word(1), Done(), [&] { c.SetIndexNoiseWords(true); }},
      {"SetMaxSearchThreads", 12, Wire().Word(4), Done(), [&] { c.SetMaxSearchThreads(4); }},
      {"SetWantRelatedWords", 13, Wire().Word(0), Done(), [&] { c.SetWantRelatedWords(false); }},
      {"SetAutoRelatedFeedback", 14, Wire().Word(1), Done(), [&] { c.SetAutoRelatedFeedback(true); }},
      {"SetUsesSentences", 15, Wire().Word(1), Done(), [&] { c.SetUsesSentences(true); }},
      {"SetExtraDataSize", 16, Wire().Word(16), Done(), [&] { c.SetExtraDataSize(16); }},
      {"Optimize", 17, Wire().Word(1), Done(), [&] { c.Optimize(true); }},
      {"Flush", 18, Wire().Word(0), Done(), [&] { c.Flush(false); }},
      {"GetRelatedDocuments", 19, Wire().Text("u").Word(5), Ok().Word(0),
       [&] {
         SearchResultSet results;
         // The reply is a lone 0, meaning no result, with no result set behind it. The 9 proves
         // that the caller's set is left as it was in that case.
         results.numberOfResults = 9;
         EXPECT_FALSE(c.GetRelatedDocuments(u"u", results, 5));
         EXPECT_EQ(results.numberOfResults, 9);
       }},
      {"Search", 20,
       Wire().Text("q").Text("f").Text("t").Word(1).Word(2).Word(1).Word(3).Word(1).Text("s").Word(1).Word(11).Word(
           10),
       Ok().Word(1)
           .Word(42)
           .Word(1)  // one hit
           .Word(1)
           .Text("passage")
           .Word(3)
           .Double(0.75)
           .Word(1)
           .Text("a")
           .Text("v")
           .Word(1)
           .Word(1)
           .Text("related")
           .Word(1)
           .Text("word")
           .Word(1)
           .Word(1)
           .Text("topic")
           .Word(2)
           .Word(6)
           .Word(0)
           .Word(1)
           .Text("dimension")
           .Word(1)
           .Word(1)
           .Text("cluster"),
       [&] {
         // Each field has a value that can be found in the request: three texts q, f, t, then
         // language 1, sort criteria 2, direction 1, query type 3, the topics flag, the sort
         // attribute s and the cluster flag. The last two words, 11 and 10, are the numbers passed
         // to Search itself.
         QueryRequest request;
         request.query = u"q";
         request.filters = u"f";
         request.topicFilters = u"t";
         request.language = 1;
         request.sortCriteria = 2;
         request.sortDirection = 1;
         request.queryType = 3;
         request.wantsTopics = true;
         request.sortAttribute = u"s";
         request.clusterResults = true;
         request.numPassages = 5;  // not carried
         SearchResultSet results;
         // The reply has no query text, so the caller's own must survive although the rest of the
         // set is filled.
         results.query = u"kept";
         // Three stale entries meet a count of 0 in the reply. They have to disappear, which would
         // not happen if the reader merely skipped empty lists.
         results.topicsSelected.resize(3);
         ASSERT_TRUE(c.Search(request, 11, 10, results));
         // After status 4 and the 1 that makes Search return true come the total 42 and a list of
         // one hit. The total and the number of hits sent are independent.
         EXPECT_EQ(results.numberOfResults, 42);
         ASSERT_EQ(results.results.size(), 1u);
         EXPECT_EQ(results.results[0].passage, std::vector<WString>{u"passage"});
         EXPECT_EQ(results.results[0].hitCount, 3);
         EXPECT_EQ(results.results[0].score, 0.75);
         // A hit's attribute is two texts and a type word. The 1 that follows the type already
         // belongs to the next list, as the count of related words; mixing up the two would shift
         // everything after it.
         ASSERT_EQ(results.results[0].attributes.size(), 1u);
         EXPECT_EQ(results.results[0].attributes[0]->name, u"a");
         EXPECT_EQ(results.results[0].attributes[0]->value, u"v");
         EXPECT_EQ(results.results[0].attributes[0]->type, 1);
         EXPECT_EQ(results.relatedWords, std::vector<WString>{u"related"});
         EXPECT_EQ(results.queryWords, std::vector<WString>{u"word"});
         // Topics are a list of lists: an outer count of 1, an inner count of 1, then the name,
         // the id 2 and the document count 6. Clusters are nested in the same way.
         ASSERT_EQ(results.topicsResults.size(), 1u);
         ASSERT_EQ(results.topicsResults[0].size(), 1u);
         EXPECT_EQ(results.topicsResults[0][0].name, u"topic");
         EXPECT_EQ(results.topicsResults[0][0].topicId, 2);
         EXPECT_EQ(results.topicsResults[0][0].documentCount, 6);
         EXPECT_TRUE(results.topicsSelected.empty()) << "cleared, then filled";
         EXPECT_EQ(results.topicNames, std::vector<WString>{u"dimension"});
         EXPECT_EQ(results.clusters, std::vector<std::vector<WString>>{{u"cluster"}});
         EXPECT_EQ(results.query, u"kept");
       }},
      {"PurgeCollection", 24, Wire(), Done(), [&] { c.PurgeCollection(); }},
      {"DisableCollection", 25, Wire(), Done(), [&] { EXPECT_EQ(c.DisableCollection(), COLLECTION_IN_USE); }},
      {"EnableCollection", 26, Wire(), Done(), [&] { c.EnableCollection(); }},
      {"CloseCollection", 27, Wire(), Done(), [&] { c.CloseCollection(); }},
      {"CreateCrawler", 29, Wire().Word(0).Text("web"), Done(),
       [&] { EXPECT_NE(c.CreateCrawler(0, u"web"), nullptr); }},
      {"GetCrawler", 30, Wire().Text("dir"), Done(), [&] { EXPECT_NE(c.GetCrawler(u"dir"), nullptr); }},
      {"DeleteCrawler", 31, Wire().Text("dir"), Done(), [&] { c.DeleteCrawler(u"dir"); }},
      {"GetAllCrawlerStatus", 32, Wire(), Ok().Word(1).Text("c").Word(1).Word(2).Word(100).Word(200),
       [&] {
         std::vector<CrawlerInfo> crawlers(2);
         c.GetAllCrawlerStatus(crawlers);
         ASSERT_EQ(crawlers.size(), 1u);
         // The order on the wire differs from the order of the struct: after the name come 1 and
         // 2, where the second word is the status and the first is the member after it.
         EXPECT_EQ(crawlers[0], (CrawlerInfo{u"c", CRAWLER_PAUSED, 1, 100, 200}));
       }},
      {"AddAttribute2", 33, Wire().Text("n").Text("s").Word(1).Word(0).Word(1).Word(2).Word(1), Done(),
       [&] { c.AddAttribute2(u"n", u"s", true, false, true, 2, true); }},
      {"AddAttribute", 34, Wire().Text("n"), Done(), [&] { c.AddAttribute(u"n"); }},
      {"GetAllAttributes", 35, Wire(), Ok().Word(1).Append(definition),
       [&] {
         // Three empty references stand in the vector beforehand; one definition must remain, not
         // four.
         std::vector<Ref<AttributeDefinition>> definitions(3);
         c.GetAllAttributes(definitions);
         ASSERT_EQ(definitions.size(), 1u);
         EXPECT_EQ(definitions[0]->name, u"title");
       }},
      {"GetAttribute", 36, Wire().Text("title"), Ok().Append(definition),
       [&] {
         const Ref<AttributeDefinition> d = c.GetAttribute(u"title");
         EXPECT_EQ(d->name, u"title");
         EXPECT_EQ(d->searchName, u"t");
         EXPECT_EQ(d->type, 1);
         EXPECT_TRUE(d->sortable);
         EXPECT_FALSE(d->returnedWithResults);
         EXPECT_TRUE(d->tokenized);
         EXPECT_TRUE(d->searchable);
         EXPECT_EQ(d->dimension, 2);
         // Owners and sort key are not part of the reply, so they keep their empty and zero
         // defaults.
         EXPECT_TRUE(d->owners.empty());
         EXPECT_EQ(d->sortKey, 0);
       }},
      {"DeleteAttribute", 37, Wire().Text("n"), Done(), [&] { c.DeleteAttribute(u"n"); }},
      {"GetLogLevel", 38, Wire(), Ok().Word(2), [&] { EXPECT_EQ(c.GetLogLevel(), 2); }},
      {"SetLogLevel", 39, Wire().Word(3), Done(), [&] { c.SetLogLevel(3); }},
      {"RemoveDocument", 40, Wire().Text("http://a/"), Done(), [&] { c.RemoveDocument(u"http://a/"); }},
      {"GetNumberOfPartitions", 41, Wire(), Ok().Word(2), [&] { EXPECT_EQ(c.GetNumberOfPartitions(), 2); }},
      {"DeleteCollection", 42, Wire(), Done(), [&] { c.DeleteCollection(); }},
      {"GetListOfPartitions", 43, Wire(), Ok().Word(1).Word(3).Text("/p/").Word(5).Word(2).Word(1).Word(4),
       [&] {
         // The single record is id 3, location, 5 documents, 2 segments, 1 cached and status 4.
         // All five numbers differ, so two swapped fields would be noticed.
         std::vector<PartitionInformation> partitions(2);
         c.GetListOfPartitions(partitions);
         ASSERT_EQ(partitions.size(), 1u);
         EXPECT_EQ(partitions[0].partitionId, 3);
         EXPECT_EQ(partitions[0].location, u"/p/");
         EXPECT_EQ(partitions[0].numberOfDocuments, 5);
         EXPECT_EQ(partitions[0].numberOfSegments, 2);
         EXPECT_EQ(partitions[0].numberCached, 1);
         EXPECT_EQ(partitions[0].status, 4);
       }},
      {"AddPartition", 44, Wire().Text("/q/"), Done(), [&] { c.AddPartition(u"/q/"); }},
      {"Rebalance", 45, Wire().Word(1), Done(), [&] { c.Rebalance(true); }},
      {"DeletePartitions", 46, Wire().Word(2).Word(1).Word(2).Word(0), Done(),
       [&] { c.DeletePartitions({1, 2}, false); }},
      {"GetMinPassageLength", 47, Wire(), Ok().Word(20), [&] { EXPECT_EQ(c.GetMinPassageLength(), 20); }},
      {"GetMaxPassageLength", 48, Wire(), Ok().Word(80), [&] { EXPECT_EQ(c.GetMaxPassageLength(), 80); }},
      {"GetReadOnly", 49, Wire(), Ok().Word(1), [&] { EXPECT_TRUE(c.GetReadOnly()); }},
      {"SetMinPassageLength", 50, Wire().Word(21), Done(), [&] { c.SetMinPassageLength(21); }},
      {"SetMaxPassageLength", 51, Wire().Word(81), Done(), [&] { c.SetMaxPassageLength(81); }},
      {"SetReadOnly", 52, Wire().Word(0), Done(), [&] { c.SetReadOnly(false); }},
      {"SetAllowDuplicateDocuments", 53, Wire().Word(1), Done(), [&] { c.SetAllowDuplicateDocuments(true); }},
      {"GetAllowDuplicateDocuments", 54, Wire(), Ok().Word(1), [&] { EXPECT_TRUE(c.GetAllowDuplicateDocuments()); }},
  };
  // Kind 1 addresses the collection itself; crawler operations use kind 2.
  for (const Case& row : cases) ExpectExchange(1, row.code, row.arguments, row.reply, row.call, row.what);
  // Fifty exchanges share one connection. A reader that left part of its reply unread, or took too
  // much, would break this reuse.
  EXPECT_EQ(peer.accepted(), 1) << "every exchange ended at a reply boundary and was pooled";
}

TEST_F(RemoteCollectionWireTest, LocalOperationsSendNothing) {
  Collection& c = *remote;
  EXPECT_EQ(c.GetName(), u"News");
  EXPECT_EQ(c.GetId(), 7);
  EXPECT_EQ(c.GetDescription(), u"");
  EXPECT_EQ(c.AddDocument(nullptr), 3);
  EXPECT_TRUE(c.GetAllowEstimatedResultCount());
  // The setter is accepted without an error but changes nothing: the getter still says true. The
  // same holds for the delta setting below, which stays false.
  c.SetAllowEstimatedResultCount(false);
  EXPECT_TRUE(c.GetAllowEstimatedResultCount());
  c.SetSaveDeltaInformation(true);
  EXPECT_FALSE(c.GetSaveDeltaInformation());
  // Unlike most output arguments in this test, the string is emptied even though no search takes
  // place.
  std::string xml = "old";
  c.SearchXml(QueryRequest(), 1, 10, xml);
  EXPECT_EQ(xml, "");
  EXPECT_EQ(c.GetStatus(), COLLECTION_IN_USE);
  EXPECT_EQ(c.GetNumberOfDocuments(99), 0);
  EXPECT_EQ(c.BuildCollectionDelta(0, u"/tmp/x"), 2);
  EXPECT_EQ(c.GetLastDocumentModificationTime(), 0);
  EXPECT_EQ(c.GetTopics(), nullptr);
  std::vector<CategoryScore> categories(1);
  EXPECT_FALSE(c.CategorizeDocument(nullptr, categories));

  // All three outputs hold one element beforehand and must come back unchanged, neither cleared
  // nor filled.
  std::vector<WString> words{u"w"};
  std::vector<WordDataPair> pairs(1);
  std::vector<uint8_t> data{1};
  c.GetWordData(QueryRequest(), u"u", words, pairs, data);
  EXPECT_EQ(words, std::vector<WString>{u"w"});
  EXPECT_EQ(pairs.size(), 1u);
  EXPECT_EQ(data, std::vector<uint8_t>{1});
  // One vector goes through three calls in turn, so a single check at the end covers them all.
  std::vector<WString> outputs{u"kept"};
  c.GetWildcards(u"a*", 10, outputs);
  c.GetValuesForAttribute(u"a", outputs);
  c.GetDocumentSummary(u"u", 50, outputs);
  EXPECT_EQ(outputs, std::vector<WString>{u"kept"});
  std::vector<StartEndTagPair> tags{{u"a", u"b"}};
  c.AddStartEnd(u"c", u"d");
  c.GetStartEndTags(tags);
  EXPECT_EQ(tags.size(), 1u);
  c.SetAllowEstimatedResultCount(true);
  // These calls return nothing to compare; the two zero counts below are what shows that they did
  // not reach the peer.
  c.CreateCategorizationModel(0);
  c.MergeCollection(u"/x/");
  c.ApplyCollectionDelta(u"/x/");
  EXPECT_EQ(c.ReservedSlot76(u"a", 1), nullptr);
  // Stricter than the exchange count: not even a connection was opened, so building the remote
  // collection does not connect either.
  EXPECT_EQ(peer.accepted(), 0);
  EXPECT_EQ(peer.exchanges(), 0);

  EXPECT_EQ(RemoteCollectionImpl(u"alpha", 9000, u"N", 1, pool).GetPath(), u"alpha:9000");
}

TEST_F(RemoteCollectionWireTest, CrawlerProxiesAreCachedByExactName) {
  peer.Script(Wire().Header(1, kHandle, 30).Text("dir"), Done());
  const Ref<ICrawler> first = remote->GetCrawler(u"dir");
  // No second reply is scripted, so this lookup has to be served from the cache, and the same
  // proxy object must come back.
  EXPECT_EQ(remote->GetCrawler(u"dir"), first);
  EXPECT_EQ(peer.exchanges(), 1);
  peer.Script(Wire().Header(1, kHandle, 30).Text("DIR"), Done());
  EXPECT_NE(remote->GetCrawler(u"DIR"), first);
  EXPECT_EQ(peer.exchanges(), 2) << "names differing in case are two crawlers";

  // A deleted crawler's proxy is still handed out; the other side then
  // answers its calls with 41.
  peer.Script(Wire().Header(1, kHandle, 31).Text("dir"), Done());
  remote->DeleteCrawler(u"dir");
  EXPECT_EQ(remote->GetCrawler(u"dir"), first);
  EXPECT_EQ(peer.exchanges(), 3);
  // Kind 2 with code 0 is the crawler's GetStatus. The request carries the collection's handle
  // and, as its first argument, the crawler's name.
  peer.Script(Wire().Header(2, kHandle, 0).Text("dir"),
              Wire().Word(5).Word(41).Text("The remote collection has no crawler named dir"));
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { first->GetStatus(); }, &message), kErrorNoSuchRemoteCrawler);
  EXPECT_EQ(message, u"The remote collection has no crawler named dir");

  // Whatever the type, the proxy is a directory crawler's; a web crawler
  // behind it makes its calls fail with 42.
  peer.Script(Wire().Header(1, kHandle, 29).Word(0).Text("web"), Done());
  const Ref<ICrawler> web = remote->CreateCrawler(0, u"web");
  // The crawler was created with type 0, but the proxy reports 1 without asking the peer.
  EXPECT_EQ(web->GetType(), 1);
  EXPECT_NE(dynamic_cast<IDirCrawler*>(web.get()), nullptr);
  // CreateCrawler has filled the cache itself: no request with code 30 is scripted for this name.
  EXPECT_EQ(remote->GetCrawler(u"web"), web);
  peer.Script(Wire().Header(2, kHandle, 22).Text("web"),
              Wire().Word(5).Word(42).Text("The remote crawler web is not a directory crawler"));
  EXPECT_EQ(ErrorCodeOf([&] { dynamic_cast<IDirCrawler&>(*web).IsRecursive(); }), kErrorNotDirectoryCrawler);
  // CreateCrawler replaces the cached proxy of its name.
  peer.Script(Wire().Header(1, kHandle, 29).Word(1).Text("web"), Done());
  // The old proxy is still held by web, so its address cannot be reused and the inequality really
  // means a new object.
  EXPECT_NE(remote->CreateCrawler(1, u"web"), web);
}

TEST_F(RemoteCollectionWireTest, EveryProxyOperationSendsTheCrawlerNameFirst) {
  // Built directly rather than through GetCrawler, so no lookup precedes the table and the
  // exchange total can be compared with the number of rows.
  RemoteDirCrawlerImpl proxy(RemoteEndpoint(u"127.0.0.1", peer.port(), kHandle, pool), u"docs");
  struct Case {
    const char* what;
    uint32_t code;
    Wire arguments;
    Wire reply;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"GetStatus", 0, Wire(), Ok().Word(1), [&] { EXPECT_EQ(proxy.GetStatus(), CRAWLER_RUNNING); }},
      {"GetLastCrawlTime", 1, Wire(), Ok().Word(1700000000), [&] { EXPECT_EQ(proxy.GetLastCrawlTime(), 1700000000); }},
      {"GetDefaultLanguage", 2, Wire(), Ok().Word(3), [&] { EXPECT_EQ(proxy.GetDefaultLanguage(), 3); }},
      {"GetOptimizeAfterCrawl", 3, Wire(), Ok().Word(1), [&] { EXPECT_TRUE(proxy.GetOptimizeAfterCrawl()); }},
      {"GetDefaultCharacterEncoding", 4, Wire(), Ok().Word(6),
       [&] { EXPECT_EQ(proxy.GetDefaultCharacterEncoding(), 6); }},
      {"GetDeleteOnMissingSource", 5, Wire(), Ok().Word(0), [&] { EXPECT_FALSE(proxy.GetDeleteOnMissingSource()); }},
      {"SetDeleteOnMissingSource", 6, Wire().Word(1), Done(), [&] { proxy.SetDeleteOnMissingSource(true); }},
      {"SetOptimizeAfterCrawl", 7, Wire().Word(0), Done(), [&] { proxy.SetOptimizeAfterCrawl(false); }},
      {"SetDefaultLanguage", 8, Wire().Word(2), Done(), [&] { proxy.SetDefaultLanguage(2); }},
      {"SetDefaultCharacterEncoding", 9, Wire().Word(5), Done(), [&] { proxy.SetDefaultCharacterEncoding(5); }},
      {"Stop", 10, Wire(), Done(), [&] { proxy.Stop(); }},
      {"Pause", 11, Wire(), Done(), [&] { proxy.Pause(); }},
      {"Resume", 12, Wire(), Done(), [&] { proxy.Resume(); }},
      {"Start", 13, Wire().Word(1), Done(), [&] { proxy.Start(true); }},
      {"RemoveCrawledArticles", 14, Wire(), Done(), [&] { proxy.RemoveCrawledArticles(); }},
      {"GetScheduledTimes", 15, Wire(), Ok().Word(1).Word(1).Word(3).Word(4).Word(5).Word(9),
       [&] {
         // Two stale schedules must give way to the one in the reply, whose five words follow its
         // count in the order of the struct.
         std::vector<CrawlSchedule> schedules(2);
         proxy.GetScheduledTimes(schedules);
         EXPECT_EQ(schedules, (std::vector<CrawlSchedule>{{1, 3, 4, 5, 9}}));
       }},
      {"AddCrawlSchedule", 16, Wire().Word(0).Word(0).Word(2).Word(30), Ok().Word(12),
       [&] { EXPECT_EQ(proxy.AddCrawlSchedule(0, 0, 2, 30), 12); }},
      {"RemoveCrawlSchedule", 17, Wire().Word(12), Ok().Word(1), [&] { EXPECT_TRUE(proxy.RemoveCrawlSchedule(12)); }},
      {"RemoveAllSchedules", 18, Wire(), Done(), [&] { proxy.RemoveAllSchedules(); }},
      {"GetNextScheduledTime", 19, Wire(), Ok().Word(1800000000),
       [&] { EXPECT_EQ(proxy.GetNextScheduledTime(), 1800000000); }},
      {"GetRootDirectory", 20, Wire(), Ok().Text("/srv/docs"),
       [&] { EXPECT_EQ(proxy.GetRootDirectory(), u"/srv/docs"); }},
      {"GetVirtualMapping", 21, Wire(), Ok().Text("http://d/"),
       [&] { EXPECT_EQ(proxy.GetVirtualMapping(), u"http://d/"); }},
      {"IsRecursive", 22, Wire(), Ok().Word(1), [&] { EXPECT_TRUE(proxy.IsRecursive()); }},
      {"SetVirtualMapping", 23, Wire().Text("http://e/"), Done(), [&] { proxy.SetVirtualMapping(u"http://e/"); }},
      {"SetRootDirectory", 24, Wire().Text("/srv/e"), Done(), [&] { proxy.SetRootDirectory(u"/srv/e"); }},
      {"SetRecursive", 25, Wire().Word(0), Done(), [&] { proxy.SetRecursive(false); }},
      {"GetCrawlStats", 26, Wire(),
       Ok().Word(101).Word(104).Word(105).Word(102).Word(106).Word(107).Word(103).Word(100).Word(110).Word(109).Word(
           111),
       [&] {
         int32_t statistics[12];
         // Marks each entry with -1, so that one the proxy does not write would show up in the
         // check below.
         for (int32_t& s : statistics) s = -1;
         proxy.GetCrawlStats(statistics);
         // The peer sends eleven numbers in an order of its own, and 100 + i marks the value that
         // belongs in entry i. The first word, 101, lands in entry 1 and the second, 104, in entry
         // 4. No 108 is sent: entry 8 has no counterpart on the wire and must be set to 0, not
         // left at -1.
         for (int i = 0; i < 12; ++i) EXPECT_EQ(statistics[i], i == 8 ? 0 : 100 + i) << "entry " << i;
       }},
  };
  ASSERT_EQ(cases.size(), 27u);
  for (const Case& row : cases) {
    // The crawler's name is put in front here, once for all rows, so the rows list just what
    // follows it.
    ExpectExchange(2, row.code, Wire().Text("docs").Append(row.arguments), row.reply, row.call, row.what);
  }

  // Answered by the proxy itself.
  EXPECT_EQ(proxy.GetName(), u"docs");
  EXPECT_EQ(proxy.GetType(), 1);
  EXPECT_TRUE(proxy.GetURLFilters().empty());
  proxy.SetURLFilters({"+*"});
  proxy.ReloadFilters();
  proxy.DeclareAttributes(nullptr);
  proxy.InitializeCrawler(nullptr);
  proxy.InitializeDirCrawler(nullptr);
  // The null array is refused before a request goes out, which the unchanged total of 27 exchanges
  // confirms.
  EXPECT_EQ(ErrorCodeOf([&] { proxy.GetCrawlStats(nullptr); }), kErrorNullArgument);
  EXPECT_EQ(peer.exchanges(), 27);
}

TEST_F(RemoteCollectionWireTest, AMalformedStatusRaises31AndTheNextExchangeConnectsAnew) {
  // Status 7 is neither success (4) nor an error answer (5), so the client cannot know how the
  // rest of the reply is laid out.
  peer.Script(Wire().Header(1, kHandle, 3), Wire().Word(7));
  EXPECT_EQ(ErrorCodeOf([&] { remote->GetMaxDocumentAge(); }), kErrorUnexpectedReply);
  peer.Script(Wire().Header(1, kHandle, 3), Ok().Word(9));
  EXPECT_EQ(remote->GetMaxDocumentAge(), 9);
  // The second connection shows that the first was dropped after the bad status and not returned
  // to the pool.
  EXPECT_EQ(peer.accepted(), 2);

  // The percent sign is deliberate: were the text passed on as a format string, it would be
  // altered or would read an argument that does not exist.
  peer.Script(Wire().Header(1, kHandle, 44).Text("/p/"), Wire().Word(5).Word(20).Text("Cannot use %s /p/"));
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { remote->AddPartition(u"/p/"); }, &message), 20);
  EXPECT_EQ(message, u"Cannot use %s /p/") << "the peer's text as it came, never a format";
  EXPECT_EQ(peer.accepted(), 2) << "a whole status-5 reply leaves the connection usable";
}

TEST_F(RemoteCollectionWireTest, AHugeListCountFailsWith31WithoutReadingOn) {
  struct Case {
    const char* what;
    uint32_t code;
    std::function<void()> call;
  };
  // Each output starts with one element. Both must be empty at the end although the calls fail, so
  // the old content is dropped even when the count is refused.
  std::vector<int32_t> languages{1};
  std::vector<PartitionInformation> partitions(1);
  const std::vector<Case> cases = {
      {"GetLanguages", 2, [&] { remote->GetLanguages(languages); }},
      {"GetListOfPartitions", 43, [&] { remote->GetListOfPartitions(partitions); }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The count is 2,147,483,648, which is negative when taken as a signed 32-bit number, and just
    // two words follow it. The call must fail on the count itself, before making room for that
    // many elements or waiting for them.
    peer.Script(Wire().Header(1, kHandle, cases[i].code), Ok().Word(0x80000000u).Word(1).Word(2));
    EXPECT_EQ(ErrorCodeOf(cases[i].call), kErrorUnexpectedReply) << cases[i].what;
    // The connection was closed rather than pooled with the rest unread.
    peer.Script(Wire().Header(1, kHandle, 41), Ok().Word(1));
    EXPECT_EQ(remote->GetNumberOfPartitions(), 1) << cases[i].what;
    // In the first round the refused reply uses connection 1 and the follow-up opens connection 2,
    // giving 0 + 2. The second round starts on the pooled connection 2, loses it to the bad count
    // and opens connection 3, giving 1 + 2.
    EXPECT_EQ(peer.accepted(), static_cast<int>(i) + 2) << cases[i].what;
  }
  EXPECT_TRUE(languages.empty());
  EXPECT_TRUE(partitions.empty());
}

}  // namespace
}  // namespace Toveld::Testing

// The answering side against a real collection of a collection manager,
// through a loopback listener: the errors of the lookups, the codes that
// answer without calling anything, a failing getter's reply, and a remote
// collection whose operations give what the local ones give.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collections/CollectionManagerImpl.h"
#include "collections/CrawlerTypeHook.h"
#include "collections/remote/RemoteCollectionImpl.h"
#include "collections/remote/RemoteEndpoint.h"
#include "collections/remote/RemoteOperationCodes.h"
#include "collections/remote/RemoteRecords.h"
#include "index/partition/IndexManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/SocketPool.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FakeCrawler.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/RemoteRequestListener.h"

namespace Toveld::Testing {
namespace {

using namespace std::chrono_literals;
using Util::iXDR_Stream;
using Util::oXDR_Stream;
using Write = std::function<void(oXDR_Stream&)>;
using Read = std::function<void(iXDR_Stream&)>;

// Runs a real manager with one collection, News, behind a loopback listener. Tests reach it with
// raw requests through Exchange or with a remote collection from Remote; both draw on the same
// pool, so the listener's count of accepted connections tells whether one connection served them
// all.
class RemoteServingTest : public ::testing::Test {
 protected:
  RemoteServingTest() {
    manager.emplace();
    news = manager->CreateCollection(u"News", u"");
    listener.emplace(*manager);
  }

  // Undone in reverse order of the constructor: the listener was given the manager and so stops
  // first, then the collection reference is let go, then the manager ends. The tree, declared
  // before the manager, outlives it.
  ~RemoteServingTest() override {
    listener.reset();
    news = nullptr;
    manager.reset();
  }

  // The id of the collection is what a request carries to name it. Requests to the manager itself
  // pass 0 in these tests.
  uint32_t Handle() const { return static_cast<uint32_t>(news->GetId()); }

  // One request to the listener; the code it raised, kNoError for status 4.
  int32_t Exchange(uint32_t kind, uint32_t handle, uint32_t code, const Write& write = NoArguments,
                   const Read& read = ReadNoResult, WString* message = nullptr) {
    // The endpoint is made anew for each call, but the pool is the fixture's, so the connection is
    // reused from one call to the next.
    const RemoteEndpoint endpoint(u"127.0.0.1", listener->port(), handle, pool);
    return ErrorCodeOf([&] { endpoint.Exchange(kind, code, write, read); }, message);
  }

  // Each call gives a new remote collection that has only the address, name and handle, so nothing
  // set through an earlier one is remembered in it.
  Ref<RemoteCollectionImpl> Remote() {
    return MakeRef<RemoteCollectionImpl>(u"127.0.0.1", listener->port(), u"News", Handle(), pool);
  }

  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager;
  Ref<Collection> news;
  std::optional<RemoteRequestListener> listener;
  // Shared by all requests of a test. It is destroyed only after the destructor body has run, so a
  // pooled connection can still be open while the listener is stopped.
  SocketPool pool{SocketWaits{5s, 5s, 1}};
};

// Every failing case runs over the same connection, and a lookup that succeeds comes last to show
// that the connection is still usable.
TEST_F(RemoteServingTest, LookupsThatFailAnswerWithTheirErrors) {
  FakeCrawlerTypes types;
  // The scope is given the fake types, so it is declared after them and ends before them.
  CrawlerTypeHookScope scope(types);
  // This crawler exists so that two rows fail for one reason only: the unknown handle is tried
  // with a crawler name that is real, and the directory crawler code reaches a crawler that is
  // found but is of another type.
  news->CreateCrawler(FakeCrawlerTypes::kType, u"fake");
  const Write name = [](oXDR_Stream& out) { out.WriteString(u"News"); };
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t handle;
    uint32_t code;
    Write write;
    int32_t error;
  };
  // Kind 0 addresses the manager, 1 a collection, 2 a crawler of a collection, whose name leads
  // the arguments; 3 is no kind at all. The three code counts serve as the first code past each
  // table. The crawler row among them sends no name and still expects the error about the code.
  const std::vector<Case> cases = {
      {"unknown handle", 1, Handle() + 100, kGetLogLevel, NoArguments, kErrorNoSuchCollectionId},
      {"crawler of an unknown handle", 2, Handle() + 100, kCrawlerGetStatus,
       [](oXDR_Stream& out) { out.WriteString(u"fake"); }, kErrorNoSuchCollectionId},
      {"unknown crawler", 2, Handle(), kCrawlerGetStatus, [](oXDR_Stream& out) { out.WriteString(u"none"); },
       kErrorNoSuchRemoteCrawler},
      {"not a directory crawler", 2, Handle(), kCrawlerIsRecursive,
       [](oXDR_Stream& out) { out.WriteString(u"fake"); }, kErrorNotDirectoryCrawler},
      {"manager: unknown name", 0, 0, kManagerGetCollection, [](oXDR_Stream& out) { out.WriteString(u"Sport"); },
       kErrorNoSuchCollection},
      {"manager: listed name", 0, 0, kManagerCreateCollection,
       [](oXDR_Stream& out) {
         // Lower case, while the collection was created as News: the name counts as taken whatever
         // its case.
         out.WriteString(u"news");
         out.WriteU32(1);
       },
       kErrorCollectionExists},
      {"collection code outside the table", 1, Handle(), kCollectionCodes, NoArguments, kErrorUnknownRemoteOperation},
      {"crawler code outside the table", 2, Handle(), kCrawlerCodes, NoArguments, kErrorUnknownRemoteOperation},
      {"manager code outside the table", 0, 0, kManagerCodes, NoArguments, kErrorUnknownRemoteOperation},
      {"unknown object kind", 3, 0, 0, NoArguments, kErrorUnknownRemoteOperation},
  };
  for (const Case& row : cases) {
    WString message;
    EXPECT_EQ(Exchange(row.kind, row.handle, row.code, row.write, ReadNoResult, &message), row.error) << row.what;
    EXPECT_FALSE(message.empty()) << row.what;
  }
  // Starts at a value that the reply must overwrite, so an id that was never read cannot pass.
  uint32_t id = 99;
  EXPECT_EQ(Exchange(0, 0, kManagerGetCollection, name, [&](iXDR_Stream& in) { in.ReadU32(id); }), kNoError);
  EXPECT_EQ(id, Handle());
  // An error reply with bytes left over, or a connection dropped after an error, would have made
  // the pool open a second one.
  EXPECT_EQ(listener->accepted(), 1) << "every error reply ended at a reply boundary";
}

TEST_F(RemoteServingTest, CodesThatCallNothingAnswerTheWordZero) {
  news->SetDescription(u"before");
  // Set to 9 before each request, because a 0 that was there already would hide a reply without
  // its word.
  uint32_t word = 9;
  const Read readWord = [&](iXDR_Stream& in) { in.ReadU32(word); };
  EXPECT_EQ(Exchange(1, Handle(), kGetCrawler, [](oXDR_Stream& out) { out.WriteString(u"none"); }, readWord),
            kNoError);
  EXPECT_EQ(word, 0u) << "GetCrawler of an unknown name";
  word = 9;
  EXPECT_EQ(Exchange(1, Handle(), kUnused21, NoArguments, readWord), kNoError);
  EXPECT_EQ(word, 0u);
  word = 9;
  // This code takes a text and a number. Even though nothing is looked up, both have to be read
  // off the connection, or they would be taken for the start of the next request.
  EXPECT_EQ(Exchange(
                1, Handle(), kGetRelatedDocuments,
                [](oXDR_Stream& out) {
                  out.WriteString(u"http://a/");
                  WriteInt(out, 10);
                },
                readWord),
            kNoError);
  EXPECT_EQ(word, 0u) << "found = false";
  // Its arguments were read: the next request on the connection is whole.
  EXPECT_EQ(Remote()->GetDescription(), u"") << "answered locally";
  // Unlike the description above, this value comes from the server, so it is the request that
  // would fail if argument bytes had been left behind.
  EXPECT_EQ(Remote()->GetMaxSearchThreads(), news->GetMaxSearchThreads());
  EXPECT_EQ(news->GetDescription(), u"before");
  EXPECT_EQ(listener->accepted(), 1);
  // One connection, back in the pool after the last request.
  EXPECT_EQ(pool.Size(), 1u);
}

// A text whose pairs came as 4-byte sequences goes back as 3-byte ones:
// what the server keeps of it is what its reply sends back whole, cut after
// a whole character, never in the middle of a pair.
TEST_F(RemoteServingTest, ADescriptionIsKeptAsTheReplySendsItBack) {
  std::string wire;
  // 1000 characters of 4 bytes and "post" make 4004 bytes. As 3-byte sequences each pair takes 6
  // bytes, so the pairs alone would need 6000 in the reply.
  for (int i = 0; i < 1000; ++i) wire += "\xF0\x9F\x98\x80";  // U+1F600
  wire += "post";
  // Appends one to four zero bytes, never none. Here 4004 is already a multiple of 4, so four are
  // added and 4008 bytes are sent, ending in a terminator and still aligned.
  wire.append(4 - wire.size() % 4, '\0');
  // Written as raw bytes so that the 4-byte sequences reach the server unchanged.
  EXPECT_EQ(Exchange(1, Handle(), kSetDescription, [&](oXDR_Stream& out) { out.WriteBytes(wire.data(), wire.size()); }),
            kNoError);
  const WString stored = news->GetDescription();
  // 1364 units are 682 pairs, or 4092 bytes in the reply. One more unit would make 4095 bytes but
  // split a pair, and a whole further pair would make 4098.
  ASSERT_EQ(stored.size(), 1364u);
  // The second half of U+1F600, which is D83D DE00 in UTF-16: the text ends on a complete pair.
  EXPECT_EQ(stored.back(), u'\xDE00');
  WString answered;
  EXPECT_EQ(Exchange(1, Handle(), kGetDescription, NoArguments, [&](iXDR_Stream& in) { in.ReadString(answered); }),
            kNoError);
  EXPECT_EQ(answered, stored);
}

// The collection's own delete, sent by a remote collection, leaves what the
// manager's delete leaves here: unlisted, and the "deleted" line.
TEST_F(RemoteServingTest, ADeleteThroughARemoteCollectionUnlistsTheCollection) {
  // The fixture still holds its own reference to the collection here; it is released in the
  // destructor.
  EXPECT_EQ(Exchange(1, Handle(), kDeleteCollection), kNoError);
  EXPECT_FALSE(manager->CollectionExists(u"News"));
  // News was the only collection, so the stored list has to be empty, not just shorter.
  EXPECT_TRUE(tree.Listed().entries.empty());
  EXPECT_NE(tree.GeneralLogLines().find("Collection News deleted\n"), std::string::npos);
}

TEST_F(RemoteServingTest, AGetterThatFailsIsAnsweredWithStatusFiveAlone) {
  // The handler buffers the status 4 before it calls GetAttribute.
  WString message;
  // Had the buffered status 4 gone out first, the requesting side would have taken the reply for a
  // success and read the error as an attribute.
  EXPECT_EQ(ErrorCodeOf([&] { Remote()->GetAttribute(u"missing"); }, &message), kErrorNoSuchAttribute);
  WString local;
  // Called only for its text, which the remote error has to match word for word.
  ErrorCodeOf([&] { news->GetAttribute(u"missing"); }, &local);
  EXPECT_EQ(message, local);
  // A getter that succeeds right after the failure, on the same connection, shows that no part of
  // the abandoned reply was left in the stream.
  EXPECT_EQ(Remote()->GetAttribute(u"__url")->name, u"__url");
  EXPECT_EQ(listener->accepted(), 1);
}

// Changes are made through the remote collection and checked on the local one; then both are asked
// the same questions and the answers compared.
TEST_F(RemoteServingTest, ARemoteCollectionGivesWhatTheLocalOneGives) {
  for (int i = 0; i < 6; ++i) {
    // Each text its own: a copy of one would be refused as a duplicate.
    const WString number(1, static_cast<WChar>(u'1' + i));
    // Odd values of i give the apple texts: 1, 3 and 5 become tables 2, 4 and 6. That makes three
    // of the six documents match the search below.
    const WString text = i % 2 ? u"An apple pie for table " + number + u"." : u"A river stone " + number + u".";
    ASSERT_EQ(AddTo(*news, NewDocument(text, u"http://a/" + WString(1, u'a' + i), u"Doc")), IndexManager::kAddAccepted);
  }
  const Ref<RemoteCollectionImpl> remote = Remote();
  // The setter does reach the server, although the getter of a remote collection answers locally;
  // so the result is read from the local collection.
  remote->SetDescription(u"Daily news \u00e9");
  EXPECT_EQ(news->GetDescription(), u"Daily news \u00e9");
  remote->AddAttribute2(u"Price", u"cost", true, true, false, 1, false);
  // Added as Price and found as price. The fields are checked one by one because two flags swapped
  // on the wire would still leave a valid definition.
  const Ref<AttributeDefinition> local = news->GetAttribute(u"price");
  EXPECT_EQ(local->searchName, u"cost");
  EXPECT_TRUE(local->sortable);
  EXPECT_TRUE(local->returnedWithResults);
  EXPECT_EQ(local->type, 1);
  remote->Optimize(false);
  EXPECT_EQ(news->GetNumberOfDocuments(0), 6);

  std::vector<PartitionInformation> here;
  std::vector<PartitionInformation> there;
  news->GetListOfPartitions(here);
  remote->GetListOfPartitions(there);
  // The sizes must agree before the loop, which indexes both lists by the length of the local one.
  ASSERT_EQ(there.size(), here.size());
  for (size_t i = 0; i < here.size(); ++i) {
    EXPECT_EQ(there[i].partitionId, here[i].partitionId);
    EXPECT_EQ(there[i].location, here[i].location);
    EXPECT_EQ(there[i].numberOfDocuments, here[i].numberOfDocuments);
    EXPECT_EQ(there[i].numberOfSegments, here[i].numberOfSegments);
    EXPECT_EQ(there[i].status, here[i].status);
  }

  QueryRequest request;
  request.query = u"apple";
  SearchResultSet expected;
  ASSERT_TRUE(news->Search(request, 1, 10, expected));
  SearchResultSet results;
  ASSERT_TRUE(remote->Search(request, 1, 10, results));
  // Checked against a literal too, since two equally empty answers would satisfy every comparison
  // that follows.
  EXPECT_EQ(results.numberOfResults, 3);
  EXPECT_EQ(results.numberOfResults, expected.numberOfResults);
  ASSERT_EQ(results.results.size(), expected.results.size());
  for (size_t i = 0; i < results.results.size(); ++i) {
    EXPECT_EQ(results.results[i].passage, expected.results[i].passage);
    EXPECT_EQ(results.results[i].score, expected.results[i].score);
    EXPECT_EQ(results.results[i].hitCount, expected.results[i].hitCount);
    ASSERT_EQ(results.results[i].attributes.size(), expected.results[i].attributes.size());
    for (size_t a = 0; a < results.results[i].attributes.size(); ++a) {
      EXPECT_EQ(results.results[i].attributes[a]->name, expected.results[i].attributes[a]->name);
      EXPECT_EQ(results.results[i].attributes[a]->value, expected.results[i].attributes[a]->value);
    }
  }
  EXPECT_EQ(results.queryWords, expected.queryWords);
  EXPECT_EQ(results.relatedWords, expected.relatedWords);
  EXPECT_EQ(results.query, u"") << "the query echo is not carried";
  EXPECT_EQ(results.spellCorrected, u"");

  // An error of the collection arrives with its code and text.
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { remote->DeleteCrawler(u"none"); }, &message), kErrorNoSuchCrawler);
  // The expected text is built here from the code and the name, so the message has to arrive
  // without anything added on the way.
  EXPECT_EQ(message, ServerRuntimeError(kErrorNoSuchCrawler, u"none").message);
}

}  // namespace
}  // namespace Toveld::Testing

// Remote collections in the collection manager's list: added after asking
// the other server for the collection's id, written as "host:port" with
// that id, and listed again after a restart without any connection.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "collections/CollectionManagerImpl.h"
#include "collections/remote/RemoteCollectionImpl.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/ScriptedPeer.h"

namespace Toveld::Testing {
namespace {

using Location = CollectionListFile::Location;

// Runs a real collection manager against a scripted peer on the loopback address and checks an add
// from three sides: the bytes the peer received, the lookups by name and id, and the list stored
// in the tree. AnswerId has to run before the add it serves, because adding a collection asks the
// peer for its id. One test rebuilds the manager on the same tree to stand for a restart.
class RemoteCollectionListTest : public ::testing::Test {
 protected:
  RemoteCollectionListTest() { manager.emplace(); }

  // The other server answers the next request for `name` with `id`.
  void AnswerId(const char* name, uint32_t id) {
    // Manager request 2 carries the name as its one argument; status 4 and then the id make up a
    // successful answer.
    peer.Script(Wire().Header(0, 0, 2).Text(name), Wire().Word(4).Word(id));
  }

  // Declared before the manager, so it is destroyed after it.
  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager;
  ScriptedPeer peer;
};

TEST_F(RemoteCollectionListTest, AnAddedRemoteCollectionIsStoredAndListedAgainWithoutAConnection) {
  Ref<Collection> local = manager->CreateCollection(u"Near", u"");
  AnswerId("Far", 12);
  Ref<Collection> far = manager->AddRemoteCollection(u"Far", u"127.0.0.1", peer.port());
  // Six words (1, 0, 0, 2, 2, 3) and the zero-terminated name make 28 bytes. The literal is split
  // before Far because F and a would otherwise be read as further hex digits of the escape.
  EXPECT_EQ(peer.Received(), std::string("\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0\x02\0\0\0\x03" "Far\0", 28));
  const WString path = FormatWide(u"127.0.0.1:%d", peer.port());
  EXPECT_NE(dynamic_cast<RemoteCollectionImpl*>(far.get()), nullptr);
  EXPECT_EQ(far->GetPath(), path);
  EXPECT_EQ(far->GetId(), 12);
  EXPECT_EQ(manager->GetCollection(u"FAR"), far);
  EXPECT_EQ(manager->GetCollectionById(12), far);

  // A handle that a local collection has as its id leaves the index alone.
  AnswerId("Other", static_cast<uint32_t>(local->GetId()));
  Ref<Collection> other = manager->AddRemoteCollection(u"Other", u"127.0.0.1", peer.port());
  EXPECT_EQ(manager->GetCollectionById(local->GetId()), local);
  EXPECT_EQ(manager->GetCollection(u"Other"), other);

  // A listed name is refused after the other server answered.
  AnswerId("near", 13);
  EXPECT_EQ(ErrorCodeOf([&] { manager->AddRemoteCollection(u"near", u"127.0.0.1", peer.port()); }),
            kErrorCollectionExists);
  EXPECT_EQ(manager->GetCollection(u"Near"), local);
  EXPECT_EQ(peer.exchanges(), 3);

  const CollectionListFile::List list = tree.Listed();
  // Near was created first, yet Far is entry 0 and Other entry 2, so positions here do not follow
  // the order of creation.
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].name, u"Far");
  EXPECT_EQ(list.entries[0].location, Location::kRemote);
  EXPECT_EQ(list.entries[0].folder, path);
  EXPECT_EQ(list.entries[0].id, 12u);
  EXPECT_EQ(list.entries[2].name, u"Other");
  EXPECT_EQ(list.entries[2].id, static_cast<uint32_t>(local->GetId()));
  EXPECT_EQ(list.nextId, static_cast<uint32_t>(local->GetId()) + 1) << "a remote add takes no local id";

  const int accepted = peer.accepted();
  // No handle from the first manager survives into the second, so what is found below comes from
  // the stored list.
  local = far = other = nullptr;
  manager.reset();
  manager.emplace();
  const Ref<Collection> again = manager->GetCollection(u"Far");
  EXPECT_NE(dynamic_cast<RemoteCollectionImpl*>(again.get()), nullptr);
  EXPECT_EQ(again->GetPath(), path);
  EXPECT_EQ(again->GetId(), 12);
  EXPECT_EQ(manager->GetNumberOfCollections(), 3);
  EXPECT_EQ(peer.accepted(), accepted) << "loading contacts no server";
}

TEST_F(RemoteCollectionListTest, AServerThatIsDownListsNothing) {
  int port = 0;
  {
    // This peer lends a port number and is gone before the add, so nothing listens there when the
    // manager connects.
    ScriptedPeer gone;
    port = gone.port();
  }
  EXPECT_EQ(ErrorCodeOf([&] { manager->AddRemoteCollection(u"Far", u"127.0.0.1", port); }), kErrorConnect);
  // An error answer is status 5, an error code and a text; code 1 surfaces as
  // kErrorNoSuchCollection with the text unchanged.
  peer.Script(Wire().Header(0, 0, 2).Text("Far"), Wire().Word(5).Word(1).Text("There is no collection named Far"));
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { manager->AddRemoteCollection(u"Far", u"127.0.0.1", peer.port()); }, &message),
            kErrorNoSuchCollection);
  EXPECT_EQ(message, u"There is no collection named Far");
  EXPECT_FALSE(manager->CollectionExists(u"Far"));
  EXPECT_TRUE(tree.Listed().entries.empty());
}

}  // namespace
}  // namespace Toveld::Testing

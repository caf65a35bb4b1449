/*
 * Calls the collection manager and server objects through their COM interfaces and checks the
 * returned HRESULTs, the out values and the error text a client would read. The manager object is
 * a face over the one CollectionManager of the process, so state set through COM is also checked
 * through CollectionManager::Instance(), the file tree and the log. Because that manager, the
 * crawler registry, the record registrations and the recordset failures outlive a single object,
 * the tests undo what they change. The status lists and the crawler list are read back through
 * RecordsetView, which turns rows into comparable text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collections/CollectionManager.h"
#include "collections/CollectionManagerImpl.h"
#include "crawlers/CrawlerManager.h"
#include "platform/ado/MemoryRecordset.h"
#include "platform/automation/SafeArray.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/RecordInfoRegistry.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "server/com/CollectionFaces.h"
#include "server/com/CollectionManagerObject.h"
#include "server/com/IdleTimeout.h"
#include "server/com/ServerObject.h"
#include "server/typelib/ToveldLib.h"
#include "server/typelib/ToveldLibRecords.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/RecordsetView.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/ScriptedPeer.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::ICollectionManager;

// A BSTR argument for one call.
// A collection manager object over the process's manager in a fresh tree.
class ManagerObjectTest : public ::testing::Test {
 protected:
  // The tree is declared before the manager pointer, so it is already in place when the object is
  // created here.
  ManagerObjectTest() {
    EXPECT_EQ(ComObjectOf<CollectionManagerObject>::Create(IID_ICollectionManager, manager.OutVoid()), S_OK);
  }
  ~ManagerObjectTest() override {
    // The COM object is released before the process's manager is destroyed beneath it. The tree,
    // being a member, goes only after this body has run.
    manager.Reset();
    CollectionManager::Destroy();
  }

  ManagerTree tree;
  ComPtr<ICollectionManager> manager;
};

TEST_F(ManagerObjectTest, CreateAndAddReachTheManager) {
  std::filesystem::create_directories(tree.tree().Child("elsewhere"));
  // A null path is accepted here and puts the collection under the default path, as the check for
  // BinDir() + "Plain" shows.
  EXPECT_EQ(manager->CreateCollection(BstrArg(u"Plain"), nullptr), S_OK);
  // The given path is the parent directory: the collection's name is added to it, giving
  // elsewhere/Placed.
  EXPECT_EQ(manager->CreateCollection(BstrArg(u"Placed"), BstrArg(WidenLatin1(tree.tree().Child("elsewhere")).c_str())),
            S_OK);
  // The getter hands over a BSTR that the caller must free, so it is copied into a WString for the
  // comparison and then released.
  BSTR defaultPath = nullptr;
  ASSERT_EQ(manager->get_DefaultPath(&defaultPath), S_OK);
  EXPECT_EQ(WString(defaultPath), tree.Bin());
  SysFreeString(defaultPath);
  EXPECT_TRUE(std::filesystem::is_directory(tree.BinDir() + "Plain"));
  EXPECT_TRUE(std::filesystem::is_directory(tree.tree().Child("elsewhere/Placed")));

  // Unlike CreateCollection, AddCollection needs both its name and its path, and a null for either
  // gives E_POINTER.
  EXPECT_EQ(manager->AddCollection(BstrArg(u"Again"), nullptr), E_POINTER);
  EXPECT_EQ(manager->AddCollection(nullptr, BstrArg(u"/x")), E_POINTER);
  ScriptedPeer peer;
  // The peer is scripted before the call because adding a remote collection talks to it at once.
  // The 40 in its reply is the id checked on the added collection below.
  peer.Script(Wire().Header(0, 0, 2).Text("Far"), Wire().Word(4).Word(40));
  EXPECT_EQ(manager->AddRemoteCollection(BstrArg(u"Far"), BstrArg(u"127.0.0.1"), peer.port()), S_OK);
  EXPECT_EQ(manager->AddRemoteCollection(BstrArg(u"Near"), nullptr, peer.port()), E_POINTER);
  EXPECT_EQ(CollectionManager::Instance().GetCollection(u"Far")->GetId(), 40);
  int32_t count = 0;
  ASSERT_EQ(manager->get_NumberOfCollections(&count), S_OK);
  // Plain, Placed and Far make three; the calls refused with E_POINTER must not have listed
  // anything.
  EXPECT_EQ(count, 3);

  VARIANT_BOOL exists = VARIANT_FALSE;
  // Collection names are matched without regard to case, so "pLAIN" finds "Plain".
  ASSERT_EQ(manager->CollectionExists(BstrArg(u"pLAIN"), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_TRUE);
  ASSERT_EQ(manager->CollectionExists(BstrArg(u"Other"), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
}

TEST_F(ManagerObjectTest, ManagerErrorsReachTheClientWithTheirMessages) {
  ASSERT_EQ(manager->CreateCollection(BstrArg(u"A"), nullptr), S_OK);
  // The out pointer starts as a non-null value that is never dereferenced, so finding nullptr
  // afterwards proves that the failing call cleared it.
  IDispatch* collection = reinterpret_cast<IDispatch*>(&tree);
  EXPECT_EQ(manager->GetCollection(BstrArg(u"Unknown"), &collection), MakeHResult(0x80040201));
  EXPECT_EQ(collection, nullptr);
  // A server error's number is added to 0x80040200 to form the result: error 1 gives 0x80040201,
  // and its message becomes the error description.
  EXPECT_EQ(ErrorDescription(), ServerRuntimeError(1, u"Unknown").message);

  // "a" collides with the existing "A" because names ignore case; this is error 0, hence
  // 0x80040200 exactly.
  EXPECT_EQ(manager->CreateCollection(BstrArg(u"a"), nullptr), MakeHResult(0x80040200));
  EXPECT_EQ(ErrorDescription(), ServerRuntimeError(0, u"a").message);
  EXPECT_EQ(manager->MergeCollections(BstrArg(u"A"), BstrArg(u"A"), VARIANT_FALSE), MakeHResult(0x8004020B));
  EXPECT_EQ(manager->DeleteCollection(BstrArg(u"Gone")), MakeHResult(0x80040201));
  int closedPort = 0;
  {
    // The peer lives just long enough to yield a port number. Once the block ends nothing listens
    // there, so the connection below fails.
    ScriptedPeer gone;
    closedPort = gone.port();
  }
  EXPECT_EQ(manager->AddRemoteCollection(BstrArg(u"Far"), BstrArg(u"127.0.0.1"), closedPort), MakeHResult(0x8004021E));
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the message and leaves its remaining text open.
  EXPECT_EQ(ErrorDescription().rfind(u"Cannot connect to ", 0), 0u);
  EXPECT_EQ(manager->DeleteCollection(BstrArg(u"A")), S_OK);

  // A recordset that cannot be built is the unknown error.
  MemoryRecordset::FailCall(RecordsetCall::AddNew, E_FAIL);
  // With "A" deleted, this collection gives the status list a row to add, and adding a row is the
  // step set to fail.
  manager->CreateCollection(BstrArg(u"B"), nullptr);
  Recordset* status = reinterpret_cast<Recordset*>(&tree);
  EXPECT_EQ(manager->GetAllCollectionStatus(&status), DISP_E_EXCEPTION);
  // The failure is set through a static call and would reach later recordsets too, so it is
  // cleared as soon as the call under test is over.
  MemoryRecordset::ClearFailures();
  EXPECT_EQ(status, nullptr);
  EXPECT_EQ(ErrorDescription(), u"An unknown error has occured");
}

TEST_F(ManagerObjectTest, EachGetCollectionGivesANewObjectOverTheOneCollection) {
  ASSERT_EQ(manager->CreateCollection(BstrArg(u"Shared"), nullptr), S_OK);
  ComPtr<IDispatch> first;
  ComPtr<IDispatch> second;
  ASSERT_EQ(manager->GetCollection(BstrArg(u"Shared"), first.Out()), S_OK);
  ASSERT_EQ(manager->GetCollection(BstrArg(u"sHARED"), second.Out()), S_OK);
  ASSERT_TRUE(first && second);
  // The two COM objects must differ, while the description written through one and read through
  // the other shows that both stand over the same collection.
  EXPECT_NE(first.get(), second.get());
  ComPtr<ToveldLib::ICollection> one;
  ComPtr<ToveldLib::ICollection> two;
  ASSERT_EQ(first->QueryInterface(IID_ICollection, one.OutVoid()), S_OK);
  ASSERT_EQ(second->QueryInterface(IID_ICollection, two.OutVoid()), S_OK);
  ASSERT_EQ(one->put_Description(BstrArg(u"Seen by both")), S_OK);
  BSTR description = nullptr;
  ASSERT_EQ(two->get_Description(&description), S_OK);
  EXPECT_EQ(WString(description), u"Seen by both");
  SysFreeString(description);
}

// The collection object's own delete leaves what the manager's leaves: the
// collection unlisted and the "deleted" line.
TEST_F(ManagerObjectTest, ACollectionObjectsDeleteUnlistsItAsTheManagersDoes) {
  ASSERT_EQ(manager->CreateCollection(BstrArg(u"Own"), nullptr), S_OK);
  ComPtr<IDispatch> object;
  ASSERT_EQ(manager->GetCollection(BstrArg(u"Own"), object.Out()), S_OK);
  ComPtr<ToveldLib::ICollection> collection;
  ASSERT_EQ(object->QueryInterface(IID_ICollection, collection.OutVoid()), S_OK);
  EXPECT_EQ(collection->DeleteCollection(), S_OK);
  // Starting from VARIANT_TRUE makes the later VARIANT_FALSE proof that the call wrote its answer.
  VARIANT_BOOL exists = VARIANT_TRUE;
  ASSERT_EQ(manager->CollectionExists(BstrArg(u"Own"), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
  EXPECT_TRUE(tree.Listed().entries.empty());
  EXPECT_FALSE(std::filesystem::exists(tree.BinDir() + "Own"));
  EXPECT_NE(tree.GeneralLogLines().find("Collection Own deleted\n"), std::string::npos);
}

TEST_F(ManagerObjectTest, StatusListsOfNoCollectionAndOfTwo) {
  ComPtr<IRecordInfo> info;
  // The array form of the status list is made of CollectionInfo records, and a record array can be
  // made only while the record's description is registered.
  ASSERT_EQ(CreateRecordInfo(*ToveldLibrary().FindRecord(u"CollectionInfo"), info.Out()), S_OK);
  ASSERT_EQ(RegisterRecordInfo(LIBID_ToveldLib, 1, 0, info.get()), S_OK);
  // Columns and rows are copied out as plain values, so the recordset can be released when the
  // lambda returns.
  const auto statusRows = [&] {
    ComPtr<Recordset> status;
    EXPECT_EQ(manager->GetAllCollectionStatus(status.Out()), S_OK);
    const RecordsetView view(status.get());
    return std::make_pair(view.Columns(), view.Rows());
  };
  // Reads the record array into pairs of name and status. An empty array has upper bound -1, so
  // the loop does not run. The names are copied before SafeArrayDestroy, which also frees the
  // strings held by the records.
  const auto statusArray = [&] {
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(manager->GetAllCollectionStatus2(&array), S_OK);
    std::vector<std::pair<WString, int32_t>> items;
    int32_t upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    for (int32_t i = 0; i <= upper; ++i) {
      const auto& record = static_cast<ToveldLib::CollectionInfo*>(data)[i];
      items.emplace_back(record.collectionName, record.Status);
    }
    SafeArrayUnaccessData(array);
    SafeArrayDestroy(array);
    return items;
  };

  auto [columns, rows] = statusRows();
  // With no rows a text column still has size 1, while the integer column reports -1.
  EXPECT_EQ(columns, (std::vector<ColumnView>{
                         {u"CollectionName", adBSTR, 1}, {u"Status", adInteger, -1}, {u"Description", adBSTR, 1}}));
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(statusArray().empty());

  manager->CreateCollection(BstrArg(u"Second"), nullptr);
  manager->CreateCollection(BstrArg(u"first"), nullptr);
  // Disabling one collection gives the two rows different states: 3 for the disabled one and 1 for
  // the other.
  manager->DisableCollection(BstrArg(u"Second"));
  std::tie(columns, rows) = statusRows();
  // The name column is as wide as its longest text: "Second" has 6 characters.
  EXPECT_EQ(columns[0], (ColumnView{u"CollectionName", adBSTR, 6}));
  ASSERT_EQ(rows.size(), 2u);
  // The order is by name without regard to case, not by creation: "Second" was created earlier,
  // and a plain code unit comparison would also put its capital S before the f.
  EXPECT_EQ(rows[0][0], u"first");
  EXPECT_EQ(rows[0][1], u"I4:1");
  EXPECT_EQ(rows[1][0], u"Second");
  EXPECT_EQ(rows[1][1], u"I4:3");
  EXPECT_EQ(statusArray(), (std::vector<std::pair<WString, int32_t>>{{u"first", 1}, {u"Second", 3}}));
  // The registration belongs to the process, not to the fixture, so it is taken back for the tests
  // that follow.
  UnregisterRecordInfo(LIBID_ToveldLib, 1, 0, GUID_CollectionInfo);
}

TEST_F(ManagerObjectTest, ShutdownDropsTheIdleWait) {
  const uint32_t saved = g_idleTimeout;
  // A nonzero wait is set so that the 0 found after Shutdown must come from that call; the saved
  // value is then put back.
  g_idleTimeout = 60000;
  EXPECT_EQ(manager->Shutdown(), S_OK);
  EXPECT_EQ(g_idleTimeout, 0u);
  g_idleTimeout = saved;
}

TEST(ServerObjectTest, AvailableCrawlersListsTheTypesInIdOrder) {
  ManagerTree tree;
  // The registry is shared by the process, so types left by earlier tests are dropped before this
  // one adds its own.
  CrawlerManager::Instance().ResetForTesting();
  CrawlerManager& registry = CrawlerManager::Instance();
  CrawlerTypeInfo longest;
  longest.name = u"Longest name";
  // The higher id is registered before the lower one, so the expected rows show ordering by id and
  // not by registration.
  registry.RegisterType(70002, std::move(longest));
  CrawlerTypeInfo shorter;
  shorter.name = u"Dir";
  registry.RegisterType(1, std::move(shorter));

  ComPtr<ToveldLib::IServer> server;
  ASSERT_EQ(ComObjectOf<ServerObject>::Create(IID_IServer, server.OutVoid()), S_OK);
  ComPtr<Recordset> crawlers;
  ASSERT_EQ(server->get_AvailableCrawlers(crawlers.Out()), S_OK);
  // The name column's expected width of 16 is the length of "Database Crawler", the longest name
  // in the list.
  const RecordsetView view(crawlers.get());
  // The ids travel as 16-bit numbers: 70002 arrives as 4466.
  EXPECT_EQ(view.Columns(), (std::vector<ColumnView>{{u"Name", adBSTR, 16}, {u"ID", adInteger, -1}}));
  // The web and database crawlers are present without being registered here. The last id is 70002
  // - 65536 = 4466.
  EXPECT_EQ(view.Rows(),
            (std::vector<std::vector<std::u16string>>{
                {u"Web Crawler", u"I4:0"}, {u"Dir", u"I4:1"}, {u"Database Crawler", u"I4:2"},
                {u"Longest name", u"I4:4466"}}));
  // Removes the two added types so that later tests do not find them.
  registry.ResetForTesting();
}

}  // namespace
}  // namespace Toveld::Testing

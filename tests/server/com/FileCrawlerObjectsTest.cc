// The directory and database crawler objects' own members over real
// crawlers: the root directory's separator, the password that is written
// and used but never read back, and puts that change nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crawlers/database/DatabaseCrawlerImpl.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "platform/ado/AdoConnection.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "server/com/CrawlerFaces.h"
#include "server/com/MemberFrame.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/CrawlerObjectsFixture.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::IDatabaseCrawler;
using ToveldLib::IDirCrawler;

// A connection that remembers the password it was opened with and then
// fails to connect.
class RefusingConnection final : public Connection {
 public:
  // Keeps a reference, so the string must outlive the connection.
  explicit RefusingConnection(std::u16string& password) : password_(password) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_Connection ? this : nullptr;
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++references_; }
  // The object deletes itself when the count reaches 0; the private destructor rules out any other
  // way of destroying it.
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // The password is stored before the failure is reported, so a test can read it although no
  // connection was made. A null password is stored as an empty string.
  HRESULT Open(BSTR, BSTR, BSTR password, int32_t) override {
    password_ = password == nullptr ? u"" : password;
    return E_FAIL;
  }
  HRESULT Execute(BSTR, VARIANT*, int32_t, Recordset**) override { return E_FAIL; }
  HRESULT get_Errors(Errors** errors) override {
    *errors = nullptr;
    return E_FAIL;
  }
  HRESULT Close() override { return S_OK; }

 private:
  ~RefusingConnection() = default;

  std::u16string& password_;
  // Starts at 0, not 1: whoever creates the connection must call AddRef before handing it out.
  std::atomic<uint32_t> references_{0};
};

// Takes the getter as a member pointer, so one helper serves the text properties of both crawler
// interfaces. Face is deduced from both arguments, which therefore have to name the same
// interface.
template <typename Face>
WString Get(const ComPtr<Face>& object, HRESULT (Face::*get)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((object.get()->*get)(&text), S_OK);
  return TakenText(text);
}

TEST_F(CrawlerObjectsFixture, RootDirectoryGetsAFinalSeparatorWhenItHasNone) {
  const std::string root = ToUtf8String(FolderOf(u"Test"));
  const WString folder = UTF8ToWide(root) + u"/docs";
  struct Case {
    const char16_t* put;
    WString stored;
  };
  // A path without a final separator gets "/", so ".../docs" is stored as ".../docs/". A final
  // slash or backslash already counts as a separator and is left alone, a lone "/" is not doubled,
  // and null clears the setting instead of becoming "/".
  const Case cases[] = {
      {folder.c_str(), folder + u"/"},
      {u"/srv/docs/", u"/srv/docs/"},
      {u"/srv/docs\\", u"/srv/docs\\"},
      {u"/", u"/"},
      {nullptr, u""},
  };
  ComPtr<IDirCrawler> files = ObjectOf<IDirCrawler>(directory, IID_IDirCrawler);
  ComPtr<IDatabaseCrawler> rows = ObjectOf<IDatabaseCrawler>(database, IID_IDatabaseCrawler);
  // Both crawler kinds get the same input and must store the same result. The null case comes last
  // and leaves the root empty, which the check after the refusal below relies on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.put == nullptr ? "(null)" : ToUtf8String(c.put));
    BSTR put = c.put == nullptr ? nullptr : SysAllocString(c.put);
    EXPECT_EQ(files->put_RootDirectory(put), S_OK);
    EXPECT_EQ(rows->put_RootDirectory(put), S_OK);
    SysFreeString(put);
    EXPECT_EQ(Get(files, &IDirCrawler::get_RootDirectory), c.stored);
    EXPECT_EQ(Get(rows, &IDatabaseCrawler::get_RootDirectory), c.stored);
  }
  // The core's refusal reaches the client with its code and message.
  SetErrorInfo(0, nullptr);
  // "docs" neither starts at the root nor is empty, so the core refuses it as relative.
  EXPECT_EQ(files->put_RootDirectory(BstrArg(u"docs")), ServerErrorResult(kErrorRelativeCrawlRoot));
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Out()), S_OK);
  // The error names the interface whose member failed, here IID_IDirCrawler.
  GUID guid{};
  BSTR text = nullptr;
  info->GetGUID(&guid);
  EXPECT_EQ(guid, IID_IDirCrawler);
  info->GetSource(&text);
  EXPECT_EQ(TakenText(text), u"(null)");
  info->GetDescription(&text);
  EXPECT_EQ(TakenText(text), u"The root directory docs is not an absolute path");
  // The loop left the root empty, so an empty string here shows that the refused path was not
  // stored.
  EXPECT_EQ(Get(files, &IDirCrawler::get_RootDirectory), u"");
}

// Two COM objects are made over one core crawler. What is put through the first must be readable
// through the second, which proves that the settings live in the core and not in the object.
TEST_F(CrawlerObjectsFixture, DirectorySettingsPassThroughToAnotherObject) {
  ComPtr<IDirCrawler> files = ObjectOf<IDirCrawler>(directory, IID_IDirCrawler);
  ComPtr<IDirCrawler> other = ObjectOf<IDirCrawler>(directory, IID_IDirCrawler);
  ASSERT_EQ(files->put_Recursive(VARIANT_FALSE), S_OK);
  // Preset to the opposite of the expected value, so the check fails if the getter writes nothing.
  VARIANT_BOOL recursive = VARIANT_TRUE;
  ASSERT_EQ(other->get_Recursive(&recursive), S_OK);
  EXPECT_EQ(recursive, VARIANT_FALSE);
  ASSERT_EQ(files->put_VirtualPath(BstrArg(u"/mapped")), S_OK);
  // The virtual path gets a final separator just as the root directory does: "/mapped" becomes
  // "/mapped/".
  EXPECT_EQ(Get(other, &IDirCrawler::get_VirtualPath), u"/mapped/");
  for (auto get : {&IDirCrawler::get_RootDirectory, &IDirCrawler::get_VirtualPath}) {
    EXPECT_EQ((files.get()->*get)(nullptr), E_POINTER);
  }
  EXPECT_EQ(files->get_Recursive(nullptr), E_POINTER);
}

TEST_F(CrawlerObjectsFixture, DatabasePasswordIsUsedToConnectButNeverReadBack) {
  // The marker tells a connection that was never opened from one opened with an empty password.
  std::u16string opened = u"(not opened)";
  // Replaces the real database connection for this crawler. The factory captures `opened` by
  // reference and gives its caller one reference through AddRef, as the count starts at 0.
  static_cast<DatabaseCrawlerImpl&>(*database).SetConnectionFactory([&](Connection** out) {
    *out = new RefusingConnection(opened);
    (*out)->AddRef();
    return S_OK;
  });
  ComPtr<IDatabaseCrawler> rows = ObjectOf<IDatabaseCrawler>(database, IID_IDatabaseCrawler);
  ComPtr<IDatabaseCrawler> other = ObjectOf<IDatabaseCrawler>(database, IID_IDatabaseCrawler);
  EXPECT_EQ(Get(rows, &IDatabaseCrawler::get_Password), u"");
  ASSERT_EQ(rows->put_Password(BstrArg(u"pa$$word")), S_OK);
  // Reading the password succeeds but gives an empty text, both on the object that set it and on
  // another one. Only a null out pointer is an error.
  EXPECT_EQ(Get(rows, &IDatabaseCrawler::get_Password), u"");
  EXPECT_EQ(Get(other, &IDatabaseCrawler::get_Password), u"");
  EXPECT_EQ(rows->get_Password(nullptr), E_POINTER);

  std::vector<WString> columns;
  std::vector<std::vector<WString>> found;
  // Called on the core crawler, not on a COM object. The qualified name is needed because the
  // plain one means the ToveldLib interface in this file. Open fails after it has stored the
  // password, so the exception is expected and `opened` can be checked next.
  EXPECT_THROW(static_cast<Toveld::IDatabaseCrawler&>(*database).GetTestResults(columns, found),
               ServerRuntimeError);
  EXPECT_EQ(opened, u"pa$$word");

  // Unlike the password, these settings can be read back through the other object. The SQL text
  // returns exactly as written, with [[LCT]] still in place.
  ASSERT_EQ(rows->put_UserName(BstrArg(u"reader")), S_OK);
  ASSERT_EQ(rows->put_DSN(BstrArg(u"Driver=x;Database=y")), S_OK);
  ASSERT_EQ(rows->put_SQL(BstrArg(u"select * from t where stamp > [[LCT]]")), S_OK);
  ASSERT_EQ(rows->put_DeleteBeforeCrawl(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Get(other, &IDatabaseCrawler::get_UserName), u"reader");
  EXPECT_EQ(Get(other, &IDatabaseCrawler::get_DSN), u"Driver=x;Database=y");
  EXPECT_EQ(Get(other, &IDatabaseCrawler::get_SQL), u"select * from t where stamp > [[LCT]]");
  VARIANT_BOOL remove = VARIANT_FALSE;
  ASSERT_EQ(other->get_DeleteBeforeCrawl(&remove), S_OK);
  EXPECT_EQ(remove, VARIANT_TRUE);
}

// Deleting the crawler file makes a write visible: it must stay missing after a put of the held
// value and reappear after a put of a different one.
TEST_F(CrawlerObjectsFixture, PutOfTheHeldValueDoesNotRewriteTheCrawlerFile) {
  ComPtr<IDirCrawler> files = ObjectOf<IDirCrawler>(directory, IID_IDirCrawler);
  ComPtr<IDatabaseCrawler> rows = ObjectOf<IDatabaseCrawler>(database, IID_IDatabaseCrawler);
  const WString root = FolderOf(u"Test") + u"/docs/";
  const int32_t language = database->GetDefaultLanguage();
  // Gives the root directory and the SQL text known values for their "same" puts. The other cases
  // rely on the starting state: Recursive is true, the user name is empty, and the language is the
  // one read above.
  ASSERT_EQ(files->put_RootDirectory(BstrArg(root.c_str())), S_OK);
  ASSERT_EQ(rows->put_SQL(BstrArg(u"select 1")), S_OK);
  struct Case {
    const char* name;
    std::string file;
    std::function<HRESULT()> same;
    std::function<HRESULT()> changed;
  };
  // Order matters within a file: each "changed" put writes it again, so that the next case has a
  // file to remove. For example, putting "/other/" restores the file that the Recursive case
  // deletes. The null user name shows that null equals the empty value already held.
  const Case cases[] = {
      {"RootDirectory", CrawlerFile(u"files"), [&] { return files->put_RootDirectory(BstrArg(root.c_str())); },
       [&] { return files->put_RootDirectory(BstrArg(u"/other/")); }},
      {"Recursive", CrawlerFile(u"files"), [&] { return files->put_Recursive(VARIANT_TRUE); },
       [&] { return files->put_Recursive(VARIANT_FALSE); }},
      {"SQL", CrawlerFile(u"rows"), [&] { return rows->put_SQL(BstrArg(u"select 1")); },
       [&] { return rows->put_SQL(BstrArg(u"select 2")); }},
      {"UserName", CrawlerFile(u"rows"), [&] { return rows->put_UserName(nullptr); },
       [&] { return rows->put_UserName(BstrArg(u"someone")); }},
      {"DefaultLanguage", CrawlerFile(u"rows"), [&] { return rows->put_DefaultLanguage(language); },
       [&] { return rows->put_DefaultLanguage(language + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fails the test at once if the file is missing, since the checks below would then prove
    // nothing.
    ASSERT_TRUE(std::filesystem::remove(c.file));
    EXPECT_EQ(c.same(), S_OK);
    EXPECT_FALSE(std::filesystem::exists(c.file));
    EXPECT_EQ(c.changed(), S_OK);
    EXPECT_TRUE(std::filesystem::exists(c.file));
  }
}

}  // namespace
}  // namespace Toveld::Testing

// The web, database and Java crawler wrappers (HttpCrawlerImpl,
// DatabaseCrawlerImpl, JavaCrawlerImpl) as CollectionImpl's createCrawler
// hands them out: their own natives, their statistics columns, and the
// common natives where a class adds something (the Java crawler's pause,
// dates and re-creation while it crawls).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "collections/CollectionManager.h"
#include "crawlers/CrawlerManager.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/interfaces/IJavaCrawler.h"
#include "crawlers/interfaces/IWebCrawler.h"
#include "parsers/DocParser.h"
#include "platform/ado/OdbcConnection.h"
#include "platform/com/ComPtr.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "server/java/CollectionNatives.h"
#include "tests/java/support/JavaCalls.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::JavaCalls;
using Testing::ManagerTree;

// The JNI signature fixes the argument order: createCrawler takes the type number first and the
// name second, while getCrawler takes the name alone. A signature that differs from the Java
// declaration in one character makes the method lookup fail.
constexpr char kMakesCrawler[] = "(ILjava/lang/String;)Lcom/toveld/server/Crawler;";
constexpr char kFindsCrawler[] = "(Ljava/lang/String;)Lcom/toveld/server/Crawler;";
constexpr char kSetsText[] = "(Ljava/lang/String;)V";
// These two numbers must equal the TypeID values in the crawlers.xml that the fixture writes: 150
// leads to CountingCrawler and 152 to BareCrawler, both loaded from TestCrawlers.jar.
constexpr jint kCountingType = 150;
constexpr jint kBareType = 152;

class CrawlerClassesTest : public ::testing::Test {
 protected:
  // Each configuration has to be on disk before the manager that loads it is called, so
  // parsers.xml precedes LoadParsers and crawlers.xml precedes Reload. The collection comes last,
  // when the parser and both Java crawler types are registered.
  CrawlerClassesTest() {
    // Local references made on a native thread live until a frame is popped or the thread
    // detaches. This frame, with room reserved for 256, collects those of one test, and the
    // destructor drops them together.
    env_->PushLocalFrame(256);
    const std::string bin = tree_.BinDir();
    std::filesystem::create_directories(bin + "parsers");
    // parsers.xml names Fennick.dll while the folder holds libFennick.so, so the link has to carry
    // exactly this name for the parser to be found.
    std::filesystem::create_symlink(FENNICK_PATH, bin + "parsers/libFennick.so");
    WriteWholeFile(bin + "parsers.xml",
                   "<?xml version=\"1.0\"?>\n<Parsers>\n"
                   "<MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>\n"
                   "</Parsers>\n");
    DocParser::Instance().LoadParsers();
    std::filesystem::create_directories(bin + "crawlers");
    std::filesystem::copy_file(TestCrawlersJarPath(), bin + "crawlers/TestCrawlers.jar");
    WriteWholeFile(bin + "crawlers.xml",
                   "<?xml version=\"1.0\"?>\n<Crawlers>\n"
                   "<Crawler TypeID=\"150\" Name=\"Counting\" Type=\"Java\">"
                   "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.CountingCrawler\"/></Crawler>\n"
                   "<Crawler TypeID=\"152\" Name=\"Bare\" Type=\"Java\">"
                   "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.BareCrawler\"/></Crawler>\n"
                   "</Crawlers>\n");
    CrawlerManager::Instance().Reload();
    collection_ = CollectionManager::Instance().CreateCollection(u"Docs", u"");
    wrapper_ = NewJavaCollection(env_, collection_);
  }
  // The order matters. The wrapper is released while its collection still exists, the fixture's
  // own reference goes before the manager is destroyed, and the two singletons are reset so that
  // the next test can load its own configuration. The frame is popped last because wrapper_ is a
  // local reference inside it.
  ~CrawlerClassesTest() override {
    java_.Void(wrapper_, "release", "()V");
    collection_ = nullptr;
    CollectionManager::Destroy();
    DocParser::Instance().ResetForTesting();
    CrawlerManager::Instance().ResetForTesting();
    env_->PopLocalFrame(nullptr);
  }

  // A new crawler of the collection, which must be a `className`.
  jobject Create(jint type, const WString& name, const char* className) {
    // java_.thrown describes the exception of the latest call and is empty when there was none.
    // Dereferencing it in the message is allowed because the streamed part is evaluated only if
    // the expectation failed, and then it holds a value.
    jobject crawler = java_.Object(wrapper_, "createCrawler", kMakesCrawler, type, java_.String(name));
    EXPECT_FALSE(java_.thrown) << *java_.thrown;
    EXPECT_TRUE(IsA(crawler, className));
    return crawler;
  }
  // JNI's IsInstanceOf answers true for a null reference, whatever the class. The null test in
  // front keeps a failed createCrawler or getCrawler from passing as an object of the expected
  // class.
  bool IsA(jobject object, const char* className) {
    jclass type = env_->FindClass(className);
    const bool is = object != nullptr && env_->IsInstanceOf(object, type);
    env_->DeleteLocalRef(type);
    return is;
  }
  // An empty optional is handed to the setter as a Java null, which differs from a Java string of
  // length zero. Tests use this to check how a setter treats null.
  void SetText(jobject crawler, const char* setter, const std::optional<WString>& text) {
    java_.Void(crawler, setter, kSetsText, java_.String(text));
    EXPECT_FALSE(java_.thrown) << setter << ": " << *java_.thrown;
  }
  // A String[] of `texts`, a null element for each nullopt.
  jobjectArray Strings(const std::vector<std::optional<WString>>& texts) {
    jobjectArray array = env_->NewObjectArray(static_cast<jsize>(texts.size()), env_->FindClass("java/lang/String"),
                                              nullptr);
    for (size_t i = 0; i < texts.size(); ++i) {
      env_->SetObjectArrayElement(array, static_cast<jsize>(i), java_.String(texts[i]));
    }
    return array;
  }
  // The counters of a getCrawlerStats answer, by field name.
  std::vector<jint> Counters(jobject crawler) {
    // The result follows the order of kCounterFields, so callers compare it with a list in which
    // the position alone tells the counter. In {2, 1, 1, 1, 2, 20, ...} the 2 in front is new
    // documents and the 20 is seen files.
    jobject stats = java_.Object(crawler, "getCrawlerStats", "()Lcom/toveld/server/CrawlerStats;");
    EXPECT_FALSE(java_.thrown) << *java_.thrown;
    std::vector<jint> values;
    for (const char* field : kCounterFields) values.push_back(java_.IntField(stats, field));
    return values;
  }
  std::string Folder() const {
    // The slash is added if absent, since callers append a bare file name such as web.db. Calling
    // back() requires that the collection's path is not empty.
    std::string folder = ToUtf8String(collection_->GetPath());
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  // Waits until the crawler's status is `status`.
  void WaitForStatus(jobject crawler, jint status) {
    // Polls at most 6000 times with 5 ms between, so a crawl gets at least 30 seconds. The
    // assertion reads the status once more and, on failure, leaves only this helper: the calling
    // test continues.
    for (int i = 0; i < 6000 && java_.Int(crawler, "getStatus", "()I") != status; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(java_.Int(crawler, "getStatus", "()I"), status);
  }

  // The expected lists in the tests depend on this order. Inserting or moving a name shifts the
  // meaning of every later position in them.
  static constexpr const char* kCounterFields[] = {
      "numberOfNewDocuments", "numberOfUnchangedDocuments", "numberOfChangedDocuments", "numberOfDeletedDocuments",
      "numberOfProcessedFiles", "numberOfSeenFiles", "numberOfDuplicateDocuments", "numberOfRejectedUrls",
      "numberOfErrors", "numberOfWarnings", "numberOfDirectories", "numberOfParsingErrors"};
  // The value found in a CrawlerStats field for which the crawler's class has no counter. It is
  // distinct from 0, which means counted but nothing found.
  static constexpr jint kUnset = -1;

  // Declaration order counts here: java_ is built from env_ and must follow it. The tree stands
  // first so that it is destroyed last, after the reference to the collection is gone.
  ManagerTree tree_;
  JNIEnv* env_ = ServerClassesEnv();
  JavaCalls java_{env_};
  Ref<Collection> collection_;
  jobject wrapper_ = nullptr;
};

TEST_F(CrawlerClassesTest, WebCrawlerSettingsRoundTrip) {
  jobject web = Create(0, u"web", "com/toveld/server/HttpCrawlerImpl");
  ASSERT_NE(web, nullptr);
  // The crawler was created as "web", so finding it as "WEB" shows that the lookup ignores letter
  // case.
  EXPECT_TRUE(IsA(java_.Object(wrapper_, "getCrawler", kFindsCrawler, java_.String(u"WEB")),
                  "com/toveld/server/HttpCrawlerImpl"));
  // The cast to a reference throws if the crawler is no IWebCrawler. The Ref returned by
  // GetCrawler ends with this statement, so core relies on the collection to keep the crawler
  // alive for the rest of the test.
  auto& core = dynamic_cast<IWebCrawler&>(*collection_->GetCrawler(u"web"));

  const char* flags[] = {"DisallowURLsToCGI", "DisallowURLsWithQuery", "DisallowFrontPageDirs",
                         "FilterLotusDominoLinks", "IgnoreRobotsTxt", "IgnoreDocumentDirectives", "IndexSSL",
                         "ManuallyDeleteOldDocuments"};
  for (const char* flag : flags) {
    const std::string get = std::string("get") + flag, set = std::string("set") + flag;
    // Three values in turn force a change in both directions whatever the flag held at first. A
    // setter that does nothing, or a getter with a fixed answer, fails on at least one of them.
    for (const bool value : {true, false, true}) {
      java_.Void(web, set.c_str(), "(Z)V", jboolean{value});
      EXPECT_EQ(java_.Bool(web, get.c_str(), "()Z"), value) << flag;
    }
  }
  const char* numbers[] = {"MaxSimultaneousConnections", "NumberOfRetries", "HTTPConnectionTimeout",
                           "SleepTimeBetweenRequests", "MaxHopsFromRoot"};
  // Raised before each use, so the five settings get 8, 9, 10, 11 and 12. Distinct numbers expose
  // a getter that reads a neighbouring setting.
  jint value = 7;
  for (const char* number : numbers) {
    java_.Void(web, (std::string("set") + number).c_str(), "(I)V", ++value);
    EXPECT_EQ(java_.Int(web, (std::string("get") + number).c_str(), "()I"), value) << number;
    EXPECT_FALSE(java_.thrown);
  }
  // At this point value is 12, what the final pass of the loop set. MaxHopsFromRoot must therefore
  // stay last in the list; this line then shows that the native wrote to the collection's own
  // crawler.
  EXPECT_EQ(core.GetMaxHopsFromRoot(), value);

  // 8-bit settings keep any Java text, one above U+FFFF included; a null
  // string changes nothing.
  const WString agent = u"Agent \u00e9\u4e2d\U0001D11E/1.0";
  // The text mixes characters of one, two, three and four UTF-8 bytes. The last one is a surrogate
  // pair in Java, and JNI's modified UTF-8 writes such a pair as two three-byte sequences, so the
  // setter and the getter have to agree on one encoding for it to come back whole.
  SetText(web, "setAgentName", agent);
  EXPECT_EQ(java_.Text(web, "getAgentName"), agent);
  SetText(web, "setAgentName", std::nullopt);
  EXPECT_EQ(java_.Text(web, "getAgentName"), agent);
  SetText(web, "setProxyName", u"proxy.example:8080");
  EXPECT_EQ(java_.Text(web, "getProxyName"), u"proxy.example:8080");
  SetText(web, "setRootURL", u"www.example.org/start");
  EXPECT_EQ(java_.Text(web, "getRootURL"), u"http://www.example.org/start");
  // Text set otherwise may be standard UTF-8 or no UTF-8 at all.
  core.SetAgentName("\xF0\x9D\x84\x9E bad \xFF");
  // The four bytes F0 9D 84 9E are standard UTF-8 for U+1D11E and become a surrogate pair. FF
  // cannot occur in UTF-8, so it turns into a single U+FFFD instead of failing the call or cutting
  // the text short.
  EXPECT_EQ(java_.Text(web, "getAgentName"), u"\U0001D11E bad \uFFFD");

  SetText(web, "setProxyUserName", u"J\u00fcrgen");
  EXPECT_EQ(java_.Text(web, "getProxyUserName"), u"J\u00fcrgen");
  SetText(web, "setProxyPassword", u"s3cret");
  EXPECT_EQ(java_.Text(web, "getProxyPassword"), u"");
  // The database path is derived from the collection's folder and the crawler's name: "web" gives
  // web.db there.
  EXPECT_EQ(java_.Text(web, "getPathToDB"), UTF8ToWide(Folder() + "web.db"));

  // Setting the value held writes no file.
  const std::string file = Folder() + "web.crawler";
  // Removing the settings file makes a later write visible. The assertion also proves that the
  // setters above had written it; without that, its absence after the next two calls would show
  // nothing.
  ASSERT_TRUE(std::filesystem::remove(file));
  SetText(web, "setRootURL", u"http://www.example.org/start");
  java_.Void(web, "setMaxHopsFromRoot", "(I)V", value);
  EXPECT_FALSE(std::filesystem::exists(file));
  SetText(web, "setRootURL", u"http://www.example.org/other");
  EXPECT_TRUE(std::filesystem::exists(file));

  // Filter rules: a null element is skipped, a null array removes them all.
  java_.Void(web, "setURLFilters", "([Ljava/lang/String;)V",
             Strings({u"allow:*example.org*", std::nullopt, u"disallow:*\u00e9t\u00e9*"}));
  // Three elements went in and two rules come out, in the order given. Skipping the null must
  // neither raise an exception nor end the list early.
  EXPECT_FALSE(java_.thrown);
  EXPECT_EQ(java_.Strings(java_.Object(web, "getURLFilters", "()[Ljava/lang/String;")),
            (std::vector<WString>{u"allow:*example.org*", u"disallow:*\u00e9t\u00e9*"}));
  java_.Void(web, "setURLFilters", "([Ljava/lang/String;)V", jobjectArray{});
  EXPECT_TRUE(core.GetURLFilters().empty());
  // With no rules the getter answers an array of length 0 and not null, so Java callers can loop
  // over it without a check.
  jobject none = java_.Object(web, "getURLFilters", "()[Ljava/lang/String;");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(env_->GetArrayLength(static_cast<jarray>(none)), 0);

  // The web column: every counter but the directory crawler's own two.
  EXPECT_EQ(Counters(web), (std::vector<jint>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kUnset, kUnset}));
}

// The preview runs against a real SQLite file through ODBC: the test fills a table over its own
// connection, and the crawler then opens the same file by its connection string.
TEST_F(CrawlerClassesTest, DatabaseCrawlerSettingsAndTestRuns) {
  jobject rows = Create(2, u"rows", "com/toveld/server/DatabaseCrawlerImpl");
  ASSERT_NE(rows, nullptr);
  TempFolder data;
  const WString connection = u"Driver=" + UTF8ToWide(SQLITE_ODBC_DRIVER) + u";Database=" + data.WidePath() + u"/t.db";
  {
    // The inner scope ends the preparing connection before the crawler opens the file, so the rows
    // are stored and no handle of the test remains on the database.
    ComPtr<Connection> odbc;
    ASSERT_EQ(OdbcConnection::Create(odbc.Out()), S_OK);
    // ADO takes its text as a BSTR. The caller allocates it and frees it after the call, here and
    // for every statement in the loop below.
    BSTR text = SysAllocString(connection.c_str());
    ASSERT_EQ(odbc->Open(text, nullptr, nullptr, adOptionUnspecified), S_OK);
    SysFreeString(text);
    // The rows are chosen for the preview's limits: a text of 150 characters to be shortened, a
    // NULL, and six rows in all so that a preview of five leaves one out.
    const WString statements[] = {
        u"create table t(id integer, body varchar(200))",
        u"insert into t values(1, '" + WString(150, u'x') + u"')",
        u"insert into t values(2, null)",
        u"insert into t values(3, 'c')", u"insert into t values(4, 'd')", u"insert into t values(5, 'e')",
        u"insert into t values(6, 'f')"};
    for (const WString& statement : statements) {
      BSTR command = SysAllocString(statement.c_str());
      ComPtr<Recordset> result;
      EXPECT_EQ(odbc->Execute(command, nullptr, adCmdText, result.Out()), S_OK);
      SysFreeString(command);
    }
    odbc->Close();
  }
  SetText(rows, "setConnectionString", connection);
  EXPECT_EQ(java_.Text(rows, "getConnectionString"), connection);

  // Stores the query, runs the preview and flattens the Java result: entry 0 has the column names
  // and the entries after it have one data row each. A null result gives an empty table, which
  // differs from a query without rows.
  const auto testRun = [&](const WString& sql) {
    SetText(rows, "setSql", sql);
    jobject results = java_.Object(rows, "getTestResults", "()Lcom/toveld/server/DatabaseCrawlerTestResults;");
    EXPECT_FALSE(java_.thrown) << *java_.thrown;
    std::vector<std::vector<WString>> table;
    if (results == nullptr) return table;
    table.push_back(java_.Strings(env_->GetObjectField(
        results, env_->GetFieldID(env_->GetObjectClass(results), "columns", "[Ljava/lang/String;"))));
    auto values = static_cast<jobjectArray>(env_->GetObjectField(
        results, env_->GetFieldID(env_->GetObjectClass(results), "data", "[[Ljava/lang/String;")));
    for (jsize i = 0; i < env_->GetArrayLength(values); ++i) {
      table.push_back(java_.Strings(env_->GetObjectArrayElement(values, i)));
    }
    return table;
  };
  using Table = std::vector<std::vector<WString>>;
  // No row matches, yet the column names still arrive, so the table has exactly one entry.
  EXPECT_EQ(testRun(u"select id, body from t where id > 100"), (Table{{u"id", u"body"}}));
  const Table firstFive = testRun(u"select id, body from t order by id");
  // One entry of column names and five rows make six, although the query matches six rows of data.
  // This is an assertion because the lines below index up to entry 5.
  ASSERT_EQ(firstFive.size(), 6u);
  // Of the 150 characters the first 100 are kept, followed by a space and three dots. The integer
  // id arrives as the text "1".
  EXPECT_EQ(firstFive[1], (std::vector<WString>{u"1", WString(100, u'x') + u" ..."}));
  // A database NULL is a value the preview cannot show as text.
  EXPECT_EQ(firstFive[2], (std::vector<WString>{u"2", u"<unknown>"}));
  EXPECT_EQ(firstFive[5], (std::vector<WString>{u"5", u"e"}));

  // SQLite can create a database file but not the folder it should lie in, so opening this path
  // fails.
  SetText(rows, "setConnectionString", u"Driver=" + UTF8ToWide(SQLITE_ODBC_DRIVER) + u";Database=" +
                                           data.WidePath() + u"/missing/none.db");
  EXPECT_EQ(java_.Object(rows, "getTestResults", "()Lcom/toveld/server/DatabaseCrawlerTestResults;"), nullptr);
  // Only the beginning of the message is compared, since the rest is worded by the driver and may
  // differ between installations.
  const std::string prefix = JavaCalls::ServerException(u"Database error: ");
  ASSERT_TRUE(java_.thrown);
  EXPECT_EQ(java_.thrown->substr(0, prefix.size()), prefix) << *java_.thrown;

  // The password is kept but never handed back; null strings store "".
  EXPECT_EQ(java_.Text(rows, "getPassword"), u"");
  SetText(rows, "setPassword", u"pw");
  EXPECT_EQ(java_.Text(rows, "getPassword"), u"");
  SetText(rows, "setSql", std::nullopt);
  EXPECT_EQ(java_.Text(rows, "getSql"), u"");
  SetText(rows, "setUserName", u"reader");
  EXPECT_EQ(java_.Text(rows, "getUserName"), u"reader");
  SetText(rows, "setRootDirectory", u"/srv/rows/");
  EXPECT_EQ(java_.Text(rows, "getRootDirectory"), u"/srv/rows/");
  java_.Void(rows, "setBodyType", "(I)V", jint{5});
  EXPECT_EQ(java_.Int(rows, "getBodyType", "()I"), 5);
  for (const bool value : {true, false}) {
    java_.Void(rows, "setDeleteBeforeCrawl", "(Z)V", jboolean{value});
    EXPECT_EQ(java_.Bool(rows, "getDeleteBeforeCrawl", "()Z"), value);
  }

  // The database column: new, unchanged, changed, processed, duplicates,
  // errors.
  EXPECT_EQ(Counters(rows), (std::vector<jint>{0, 0, 0, kUnset, 0, kUnset, 0, kUnset, 0, kUnset, kUnset, kUnset}));
}

TEST_F(CrawlerClassesTest, JavaCrawlerParameters) {
  jobject bare = Create(kBareType, u"bare", "com/toveld/server/JavaCrawlerImpl");
  // A crawler class without parameters answers an empty array and not null, and that is no error.
  jobject none = java_.Object(bare, "getParameterInfo", "()[Lcom/toveld/server/JavaCrawlerParameterInfo;");
  ASSERT_NE(none, nullptr) << *java_.thrown;
  EXPECT_EQ(env_->GetArrayLength(static_cast<jarray>(none)), 0);

  jobject counting = Create(kCountingType, u"java", "com/toveld/server/JavaCrawlerImpl");
  const char* kSets = "([Ljava/lang/String;[Ljava/lang/Object;)V";
  // Asks for the parameters anew on every call. Besides checking the fixed shape of six entries,
  // it returns the value of the entry at index 3, where CountingCrawler reports the parameter set
  // it received last.
  const auto lastSet = [&] {
    auto parameters = static_cast<jobjectArray>(
        java_.Object(counting, "getParameterInfo", "()[Lcom/toveld/server/JavaCrawlerParameterInfo;"));
    EXPECT_EQ(env_->GetArrayLength(parameters), 6);
    jobject first = env_->GetObjectArrayElement(parameters, 0);
    EXPECT_EQ(java_.StringField(first, "name"), u"documents");
    EXPECT_EQ(java_.StringField(first, "displayName"), u"Documents");
    EXPECT_EQ(java_.IntField(first, "type"), 1);
    return java_.StringField(env_->GetObjectArrayElement(parameters, 3), "value");
  };
  // Names and values are paired by index up to the shorter array. Here documents gets 3, mode gets
  // normal, and extra has no partner and is dropped without an error.
  java_.Void(counting, "setParameterValues", kSets, Strings({u"documents", u"mode", u"extra"}),
             Strings({u"3", u"normal"}));
  EXPECT_FALSE(java_.thrown);
  EXPECT_EQ(lastSet(), u"documents=3;mode=normal;");
  java_.Void(counting, "setParameterValues", kSets, Strings({}), Strings({}));
  EXPECT_EQ(lastSet(), u"");

  // Null arrays and values that are not strings are refused.
  java_.Void(counting, "setParameterValues", kSets, jobjectArray{}, Strings({}));
  EXPECT_EQ(java_.thrown,
            JavaCalls::ServerException(ServerRuntimeError(kErrorNullArgument, u"setParameterValues").message));
  // An Object array is needed, because a String array would refuse the plain object at index 1.
  // The expected message carries that index.
  jobjectArray values = env_->NewObjectArray(2, env_->FindClass("java/lang/Object"), nullptr);
  env_->SetObjectArrayElement(values, 0, java_.String(u"4"));
  env_->SetObjectArrayElement(values, 1, env_->NewObject(env_->FindClass("java/lang/Object"),
                                                         env_->GetMethodID(env_->FindClass("java/lang/Object"),
                                                                           "<init>", "()V")));
  java_.Void(counting, "setParameterValues", kSets, Strings({u"documents", u"mode"}), values);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorParameterValueNotString, 1).message));
  // The set is refused as a whole: documents=4 is not passed on either, although its own value is
  // a proper string.
  EXPECT_EQ(lastSet(), u"");
}

// The crawl waits until stopped; a re-creation asked for meanwhile returns
// only after the crawl ended, with a new Java object.
TEST_F(CrawlerClassesTest, JavaCrawlerPausesAndIsRecreatedAfterItsCrawl) {
  jobject java = Create(kCountingType, u"java", "com/toveld/server/JavaCrawlerImpl");
  java_.Void(java, "setParameterValues", "([Ljava/lang/String;[Ljava/lang/Object;)V", Strings({u"mode"}),
             Strings({u"wait"}));
  // The newest object of the crawler's class, as it publishes itself.
  const auto newest = [&](JNIEnv* env) {
    // The environment is a parameter because a JNIEnv is valid only on its own thread, and this
    // runs on two. Properties.get is used since getProperty returns nothing for a value that is
    // not a string. The global reference outlives the frame or thread that made it, so the end of
    // the test has to delete it.
    jclass system = env->FindClass("java/lang/System");
    jmethodID all = env->GetStaticMethodID(system, "getProperties", "()Ljava/util/Properties;");
    jobject properties = env->CallStaticObjectMethod(system, all);
    jmethodID get = env->GetMethodID(env->GetObjectClass(properties), "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    return env->NewGlobalRef(env->CallObjectMethod(properties, get, env->NewStringUTF("com.toveld.test.crawler")));
  };
  const jobject before = newest(env_);
  // A reference of its own lets the second thread read the crawler's state directly, without going
  // through Java.
  Ref<ICrawler> core = collection_->GetCrawler(u"java");

  java_.Void(java, "start", "(Z)V", jboolean{0});
  WaitForStatus(java, CRAWLER_RUNNING);
  java_.Void(java, "pause", "()V");
  EXPECT_EQ(java_.Int(java, "getStatus", "()I"), CRAWLER_PAUSED);
  java_.Void(java, "resume", "()V");
  EXPECT_EQ(java_.Int(java, "getStatus", "()I"), CRAWLER_RUNNING);

  // The Java code moves the counters inside the crawl, so once they moved
  // the crawl holds the crawler.
  const auto added = [&] {
    // Entry 2 is the count of new documents. The array has kMaxCrawlStatistics entries because
    // GetCrawlStats is given no length and writes what its crawler class has.
    int32_t statistics[kMaxCrawlStatistics] = {};
    dynamic_cast<IJavaCrawler&>(*core).GetCrawlStats(statistics);
    return statistics[2];
  };
  for (int i = 0; i < 6000 && added() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(added(), 2);

  // A JavaVM may be used from any thread, unlike a JNIEnv or a local reference. The second thread
  // therefore gets the VM and a global reference to the wrapper.
  JavaVM* vm = nullptr;
  env_->GetJavaVM(&vm);
  const jobject shared = env_->NewGlobalRef(java);
  std::optional<std::string> thrown;
  // This and the end time start with values the checks below reject, so a thread that never filled
  // them in cannot pass.
  CrawlerStatus statusOnReturn = CRAWLER_RUNNING;
  int32_t endOnReturn = 0;
  jobject after = nullptr;
  std::thread recreate([&] {
    JNIEnv* env = nullptr;
    vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    // The call is made directly, since java_ is bound to the other thread's environment. The
    // exception is taken at once because most JNI functions must not be called while one is
    // pending.
    env->CallVoidMethod(shared, MethodOf(env, shared, "reinitializeCrawler", "()V"));
    thrown = TakeJavaException(env);
    statusOnReturn = core->GetStatus();
    int32_t statistics[kMaxCrawlStatistics] = {};
    dynamic_cast<IJavaCrawler&>(*core).GetCrawlStats(statistics);
    endOnReturn = statistics[1];
    after = newest(env);
    vm->DetachCurrentThread();
  });
  // The crawl ends only when stopped, so joining first would wait for ever. Nothing orders this
  // call against the re-creation on the other thread. The join makes the results written there
  // visible here.
  java_.Void(java, "stop", "()V");
  recreate.join();
  EXPECT_FALSE(thrown) << *thrown;
  EXPECT_EQ(statusOnReturn, CRAWLER_STOPPED);
  // An end time other than 0 shows that the crawl had finished when the re-creation returned.
  EXPECT_NE(endOnReturn, 0);
  EXPECT_FALSE(env_->IsSameObject(before, after));

  // The counts outlast the change of Java object: 2 new, one each unchanged, changed and deleted,
  // 2 processed, 20 seen and 0 errors. The other five have no place in the Java crawler's column.
  EXPECT_EQ(Counters(java), (std::vector<jint>{2, 1, 1, 1, 2, 20, kUnset, kUnset, 0, kUnset, kUnset, kUnset}));
  // The stopped crawl did not run to its end: no last crawl time yet. One
  // that does gives it; dates in milliseconds, past what 32 bits hold.
  EXPECT_EQ(*java_.Milliseconds(java, "getLastCrawledTime"), 0);
  java_.Void(java, "setParameterValues", "([Ljava/lang/String;[Ljava/lang/Object;)V", Strings({u"mode"}),
             Strings({u"normal"}));
  java_.Void(java, "start", "(Z)V", jboolean{0});
  WaitForStatus(java, CRAWLER_STOPPED);
  // The core counts seconds and Java dates count milliseconds. Widening before the multiplication
  // matters: 1000000000 seconds become 1000000000000 milliseconds, far above the 2147483647 an int
  // holds.
  EXPECT_EQ(java_.Milliseconds(java, "getLastCrawledTime"), jlong{core->GetLastCrawlTime()} * 1000);
  EXPECT_GT(*java_.Milliseconds(java, "getLastCrawledTime"), jlong{1000000000} * 1000);
  // Popping the local frame does not free global references, so each one made here is deleted by
  // hand.
  for (jobject global : {before, after, shared}) env_->DeleteGlobalRef(global);
}

}  // namespace
}  // namespace Toveld

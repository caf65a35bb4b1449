// The crawler wrappers: CollectionImpl's createCrawler, getCrawler and
// deleteCrawler, and the natives of DirCrawlerImpl (those every crawler
// class shares and its own), called from Java on a collection of a running
// collection manager with a directory crawler over a folder of text files.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "collections/CollectionImpl.h"
#include "collections/CollectionManager.h"
#include "crawlers/CrawlerManager.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "parsers/DocParser.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "server/java/CollectionNatives.h"
#include "server/java/CrawlerNatives.h"
#include "server/java/DirCrawlerNatives.h"
#include "tests/java/support/JavaCalls.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/FakeCrawler.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TimeOfDayAwayFromNow.h"

namespace Toveld {

// com.toveld.test.LaterCrawler, a crawler class bound by a test after the
// server's own classes, with the common natives over the web layout.
JavaCrawlerClass g_laterCrawlerClass;

extern "C" {
// The macro generates the common natives under the name LaterCrawlerOfTest, which the registration
// rows use again. With kWebCrawlStatistics they read a crawler's statistics array in the web
// order, although the crawler behind them is a directory crawler.
TOVELD_COMMON_CRAWLER_NATIVES(LaterCrawlerOfTest, g_laterCrawlerClass, IDirCrawler, kWebCrawlStatistics)
}

namespace {

using Testing::FakeCrawler;
using Testing::JavaCalls;
using Testing::ManagerTree;
using Testing::TimeOfDay;
using Testing::TimeOfDayAwayFromNow;

// JNI looks methods up by name and exact signature, so these must follow the Java declarations,
// including the order of type number and name.
constexpr char kMakes[] = "(ILjava/lang/String;)Lcom/toveld/server/Crawler;";
constexpr char kFinds[] = "(Ljava/lang/String;)Lcom/toveld/server/Crawler;";
constexpr char kSetText[] = "(Ljava/lang/String;)V";

// A directory crawler whose statistics entry i holds 100 + i and whose
// status moves as a crawler's does, without crawling. As `remote`, it
// stands for the proxy of another server's crawler: everything but its
// name and type is a request, which fails.
class FakeDirCrawler final : public IDirCrawler {
 public:
  // With false the crawler answers and merely counts its requests. With true each request is
  // counted and then fails with the same connection error.
  explicit FakeDirCrawler(bool remote) : remote_(remote) {}

  void InitializeFromStream(Ref<InputStream>) override { Request(); }
  void InitializeCrawler(const CrawlerSettings*) override { Request(); }
  void InitializeDirCrawler(const DirCrawlerSettings*) override { Request(); }
  // The comma runs Request first, so a remote crawler throws before a value is produced. The other
  // getters written this way behave alike.
  CrawlerStatus GetStatus() override { return Request(), status_.load(); }
  // Neither this nor GetType calls Request, so both work for a remote crawler and leave the
  // request count unchanged.
  WString GetName() override { return u"far docs"; }
  int32_t GetLastCrawlTime() override { return Request(), 0; }
  int32_t GetType() override { return 1; }
  int32_t GetDefaultLanguage() override { return Request(), 0; }
  bool GetOptimizeAfterCrawl() override { return Request(), false; }
  int32_t GetDefaultCharacterEncoding() override { return Request(), 0; }
  bool GetDeleteOnMissingSource() override { return Request(), false; }
  void SetDeleteOnMissingSource(bool) override { Request(); }
  void SetOptimizeAfterCrawl(bool) override { Request(); }
  void SetDefaultLanguage(int32_t) override { Request(); }
  void SetDefaultCharacterEncoding(int32_t) override { Request(); }
  // The four control calls are permitted from one state each. Stop ends in CRAWLER_STOPPING and
  // nothing here moves on to stopped, because there is no crawl thread to finish.
  void Stop() override { Move(CRAWLER_RUNNING, CRAWLER_STOPPING); }
  void Pause() override { Move(CRAWLER_RUNNING, CRAWLER_PAUSED); }
  void Resume() override { Move(CRAWLER_PAUSED, CRAWLER_RUNNING); }
  void Start(bool) override { Move(CRAWLER_STOPPED, CRAWLER_RUNNING); }
  void RemoveCrawledArticles() override { Request(); }
  void ReloadFilters() override { Request(); }
  std::vector<std::string> GetURLFilters() override { return Request(), std::vector<std::string>{}; }
  void SetURLFilters(const std::vector<std::string>&) override { Request(); }
  void GetScheduledTimes(std::vector<CrawlSchedule>&) override { Request(); }
  int32_t AddCrawlSchedule(int32_t, int32_t, int32_t, int32_t) override { return Request(), 0; }
  bool RemoveCrawlSchedule(int32_t) override { return Request(), false; }
  void RemoveAllSchedules() override { Request(); }
  int32_t GetNextScheduledTime() override { return Request(), 0; }
  void DeclareAttributes(AttributeAndFieldManager*) override { Request(); }
  WString GetRootDirectory() override { return Request(), WString(); }
  WString GetVirtualMapping() override { return Request(), WString(); }
  bool IsRecursive() override { return Request(), false; }
  void SetVirtualMapping(const WString&) override { Request(); }
  void SetRootDirectory(const WString&) override { Request(); }
  void SetRecursive(bool) override { Request(); }
  // Writes twelve entries without knowing the caller's array, which must have room for them. Entry
  // 2 becomes 102 and entry 11 becomes 111, so a value read in Java tells which entry it came
  // from.
  void GetCrawlStats(int32_t* statistics) override {
    Request();
    for (int32_t i = 0; i < 12; ++i) statistics[i] = 100 + i;
  }

  std::atomic<int> requests{0};

 private:
  // Counts before it throws, so failed requests are included. Tests can thus tell a native that
  // never asked from one whose question failed.
  void Request() {
    ++requests;
    if (remote_) throw ServerRuntimeError(kErrorConnect, "far.example", 2000);
  }
  // Changes the status only if it is exactly `from`; otherwise the call has no effect and reports
  // nothing. Pausing a stopped crawler leaves it stopped.
  void Move(CrawlerStatus from, CrawlerStatus to) {
    Request();
    CrawlerStatus expected = from;
    status_.compare_exchange_strong(expected, to);
  }

  const bool remote_;
  std::atomic<CrawlerStatus> status_{CRAWLER_STOPPED};
};

class CrawlerNativesTest : public ::testing::Test {
 protected:
  // The parser file and its configuration are in place before LoadParsers runs, and the crawler
  // types are registered before the collection is made. The local frame opened first gathers the
  // references of one test.
  CrawlerNativesTest() {
    env_->PushLocalFrame(256);
    const std::string parsers = tree_.BinDir() + "parsers/";
    std::filesystem::create_directories(parsers);
    std::filesystem::create_symlink(FENNICK_PATH, parsers + "libFennick.so");
    // Two mappings work together: the extension txt gives text/plain, and text/plain gives the
    // parser in Fennick. Without the first, the .txt files of the crawl test would have no type by
    // extension.
    WriteWholeFile(tree_.BinDir() + "parsers.xml",
                   "<?xml version=\"1.0\"?>\n<Parsers>\n"
                   "<MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>\n"
                   "<ExtensionMap Ext=\"txt\" MimeType=\"text/plain\"/>\n</Parsers>\n");
    DocParser::Instance().LoadParsers();
    // The crawler types (the directory crawler among them) as the server
    // registers them.
    CrawlerManager::Instance();
    collection_ = CollectionManager::Instance().CreateCollection(u"Docs", u"");
    wrapper_ = NewJavaCollection(env_, collection_);
  }
  // The wrapper lets go of the collection first, then the fixture does, and only then is the
  // manager destroyed. Resetting the singletons keeps one test's parsers and crawler types out of
  // the next. wrapper_ belongs to the local frame, so that is popped at the end.
  ~CrawlerNativesTest() override {
    java_.Void(wrapper_, "release", "()V");
    collection_ = nullptr;
    CollectionManager::Destroy();
    DocParser::Instance().ResetForTesting();
    CrawlerManager::Instance().ResetForTesting();
    env_->PopLocalFrame(nullptr);
  }

  // Gives null when the server refuses, with the reason left in java_.thrown. Nothing is checked
  // here, so tests can use it for refusals as well as for successes.
  jobject CreateCrawler(jint type, const WString& name) {
    return java_.Object(wrapper_, "createCrawler", kMakes, type, java_.String(name));
  }
  jobject GetCrawler(const WString& name) { return java_.Object(wrapper_, "getCrawler", kFinds, java_.String(name)); }
  void SetText(jobject crawler, const char* setter, const std::optional<WString>& text) {
    java_.Void(crawler, setter, kSetText, java_.String(text));
  }
  // JNI reports a null reference as an instance of any class, so the caller has to rule out null
  // beforehand.
  bool IsA(jobject object, const char* className) {
    jclass type = env_->FindClass(className);
    const bool is = env_->IsInstanceOf(object, type);
    env_->DeleteLocalRef(type);
    return is;
  }
  // Keeps the crawler in core_ so that the returned reference stays valid after this call. The
  // next call replaces core_, so a reference from an earlier one should not be kept. Tests also
  // use core_ directly, which requires a call of this method before.
  IDirCrawler& Core(const WString& name) {
    core_ = collection_->GetCrawler(name);
    return dynamic_cast<IDirCrawler&>(*core_);
  }
  // Creates the folders in between, so a name such as more/plums.txt works in an empty folder.
  void WriteFile(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(files_.Child(name)).parent_path());
    WriteWholeFile(files_.Child(name), text);
  }
  // Starts a crawl and waits until the crawler is stopped again. The crawl
  // thread records the last crawl time after the status says stopped, so
  // when there was none before, the wait lasts until it is recorded.
  void Crawl(jobject crawler) {
    // Read before the start, because the crawl itself changes the answer. With an earlier crawl on
    // record the time is already nonzero and tells nothing, so then the status alone decides.
    const bool first = java_.Milliseconds(crawler, "getLastCrawledTime") == 0;
    java_.Void(crawler, "start", "(Z)V", jboolean{1});
    ASSERT_FALSE(java_.thrown);
    const auto finished = [&] {
      return java_.Int(crawler, "getStatus", "()I") == CRAWLER_STOPPED &&
             (!first || java_.Milliseconds(crawler, "getLastCrawledTime") != 0);
    };
    // Waits at least 30 seconds, 6000 rounds of 5 ms, before giving up. The condition is evaluated
    // again in the assertion, whose failure ends this helper but not the test that called it.
    for (int i = 0; i < 6000 && !finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(finished());
  }

  // tree_ and files_ come before the references to the collection and crawler, so the folders are
  // removed after those references are dropped. env_ must precede java_, which is built from it.
  ManagerTree tree_;
  TempFolder files_;
  JNIEnv* env_ = ServerClassesEnv();
  JavaCalls java_{env_};
  Ref<Collection> collection_;
  Ref<ICrawler> core_;
  jobject wrapper_ = nullptr;
};

TEST_F(CrawlerNativesTest, CollectionHandsOutWrappersOfItsCrawlers) {
  jobject created = CreateCrawler(1, u"docs");
  ASSERT_NE(created, nullptr) << *java_.thrown;
  EXPECT_FALSE(java_.thrown);
  EXPECT_TRUE(IsA(created, "com/toveld/server/DirCrawlerImpl"));
  // Its natives reach the new crawler of the collection.
  SetText(created, "setRootDirectory", files_.WidePath());
  // The folder was set through Java without a final slash, and the crawler holds it with one.
  EXPECT_EQ(Core(u"docs").GetRootDirectory(), files_.WidePath() + u"/");
  EXPECT_EQ(java_.Text(created, "getName"), u"docs");

  // A second crawler of the same name is refused with a null result and an exception. The first
  // stays in place, as the lookups below show.
  EXPECT_EQ(CreateCrawler(1, u"docs"), nullptr);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorCrawlerExists, u"docs").message));
  // No crawler type has the number 55 here. The message carries the requested name as well as the
  // number.
  EXPECT_EQ(CreateCrawler(55, u"other"), nullptr);
  EXPECT_EQ(java_.thrown,
            JavaCalls::ServerException(ServerRuntimeError(kErrorUnknownCrawlerType, u"other", 55).message));

  // A name in other letter case finds the same crawler, in a wrapper of its
  // own.
  jobject found = GetCrawler(u"DOCS");
  ASSERT_NE(found, nullptr);
  // Lookups do not share Java objects: each wrapper is separate, but both lead to one crawler. The
  // root folder set through `created` is therefore read back through `found`.
  EXPECT_FALSE(env_->IsSameObject(found, created));
  EXPECT_EQ(java_.Int(found, "getType", "()I"), 1);
  EXPECT_EQ(java_.Text(found, "getRootDirectory"), files_.WidePath() + u"/");
  EXPECT_EQ(GetCrawler(u"nothing"), nullptr);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorNoSuchCrawler, u"nothing").message));

  // A crawler of a type without a wrapper class, and a table entry without
  // a crawler object.
  dynamic_cast<CollectionImpl&>(*collection_).AddCrawler(MakeRef<FakeCrawler>(u"odd", 7));
  dynamic_cast<CollectionImpl&>(*collection_).AddUnloadedCrawler(u"lost");
  // Both names are in the collection, so the answer is an unknown type and not an absent crawler.
  // The two cases give the same message.
  for (const WString name : {u"odd", u"lost"}) {
    EXPECT_EQ(GetCrawler(name), nullptr);
    EXPECT_EQ(java_.thrown, "com.toveld.server.ServerException: Unknown crawler type");
  }

  // Deleting the crawler leaves the wrappers made before without it: every
  // call is that of a crawler the collection does not have.
  java_.Void(wrapper_, "deleteCrawler", kSetText, java_.String(u"Docs"));
  EXPECT_FALSE(java_.thrown);
  // The message uses the name the crawler was created with. `found` was looked up as DOCS and the
  // deletion said Docs, yet the wrappers report docs.
  const std::string gone = JavaCalls::ServerException(ServerRuntimeError(kErrorNoSuchCrawler, u"docs").message);
  EXPECT_EQ(GetCrawler(u"docs"), nullptr);
  EXPECT_EQ(java_.thrown, gone);
  // A native that throws still returns something to the JNI caller: null for a string and 0 for a
  // number. Each call is therefore followed by a check of the exception and not of the value
  // alone.
  EXPECT_EQ(java_.Text(created, "getName"), std::nullopt);
  EXPECT_EQ(java_.thrown, gone);
  EXPECT_EQ(java_.Text(found, "getRootDirectory"), std::nullopt);
  EXPECT_EQ(java_.thrown, gone);
  SetText(found, "setRootDirectory", files_.WidePath());
  EXPECT_EQ(java_.thrown, gone);
  java_.Void(created, "start", "(Z)V", jboolean{0});
  EXPECT_EQ(java_.thrown, gone);
  EXPECT_EQ(java_.Int(created, "addCrawlSchedule", "(IIII)I", jint{3}, jint{5}, jint{0}, jint{0}), 0);
  EXPECT_EQ(java_.thrown, gone);
  // Deleting twice is an error of its own, with the same message a lookup would give.
  java_.Void(wrapper_, "deleteCrawler", kSetText, java_.String(u"docs"));
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorNoSuchCrawler, u"docs").message));
}

TEST_F(CrawlerNativesTest, SchedulesDatesSettingsAndACrawl) {
  // Three documents are expected from the crawl, one of them in a subfolder. The count of 3 is
  // reached only if the crawler descends into `more`.
  WriteFile("apples.txt", "Apples grow on trees.");
  WriteFile("pears.txt", "Pears are sweet.");
  WriteFile("more/plums.txt", "Plums are purple.");
  jobject crawler = CreateCrawler(1, u"docs");
  ASSERT_NE(crawler, nullptr);
  SetText(crawler, "setRootDirectory", files_.WidePath());

  // Before the first crawl and without schedules.
  EXPECT_EQ(java_.Milliseconds(crawler, "getLastCrawledTime"), 0);
  EXPECT_EQ(java_.Milliseconds(crawler, "getNextScheduledTime"), 0);
  // Without schedules the answer is null and not an empty array, and no exception is raised.
  // Callers in Java have to check for null.
  EXPECT_EQ(java_.Object(crawler, "getScheduledTimes", "()[Lcom/toveld/server/ScheduleInfo;"), nullptr);
  EXPECT_FALSE(java_.thrown);
  // Removing a schedule number that does not exist gives false and is not an error.
  EXPECT_FALSE(java_.Bool(crawler, "removeCrawlSchedule", "(I)Z", jint{4711}));
  EXPECT_FALSE(java_.thrown);

  // A schedule falling due during the test could start a crawl of its own while the settings are
  // still being checked.
  const TimeOfDay later = TimeOfDayAwayFromNow();
  // The arguments are type, parameter, hour and minute, and the result is the id by which the
  // schedule can be removed. The second schedule has the same time, so the two differ in type,
  // parameter and id.
  const jint weekly =
      java_.Int(crawler, "addCrawlSchedule", "(IIII)I", jint{1}, jint{3}, jint{later.hour}, jint{later.minute});
  const jint daily =
      java_.Int(crawler, "addCrawlSchedule", "(IIII)I", jint{0}, jint{0}, jint{later.hour}, jint{later.minute});
  EXPECT_NE(weekly, daily);
  auto schedules = static_cast<jobjectArray>(
      java_.Object(crawler, "getScheduledTimes", "()[Lcom/toveld/server/ScheduleInfo;"));
  ASSERT_NE(schedules, nullptr);
  ASSERT_EQ(env_->GetArrayLength(schedules), 2);
  // Schedules come back in the order they were added. The last column holds the ids just returned,
  // which links each Java object to its own addCrawlSchedule call.
  const std::array<jint, 5> expected[] = {{1, 3, later.hour, later.minute, weekly},
                                          {0, 0, later.hour, later.minute, daily}};
  for (jsize i = 0; i < 2; ++i) {
    jobject schedule = env_->GetObjectArrayElement(schedules, i);
    const std::array<jint, 5> fields = {java_.IntField(schedule, "type"), java_.IntField(schedule, "param"),
                                        java_.IntField(schedule, "hour"), java_.IntField(schedule, "minute"),
                                        java_.IntField(schedule, "scheduleId")};
    EXPECT_EQ(fields, expected[i]) << i;
  }
  // The core gives seconds and the Java date milliseconds. The widening to jlong has to come
  // before the multiplication, since present-day seconds times 1000 do not fit into 32 bits.
  EXPECT_EQ(java_.Milliseconds(crawler, "getNextScheduledTime"), jlong{Core(u"docs").GetNextScheduledTime()} * 1000);
  EXPECT_GT(*java_.Milliseconds(crawler, "getNextScheduledTime"), 0);
  // One schedule is removed by its id and the other by removeAllSchedules, after which the list is
  // null again as at the start.
  EXPECT_TRUE(java_.Bool(crawler, "removeCrawlSchedule", "(I)Z", weekly));
  java_.Void(crawler, "removeAllSchedules", "()V");
  EXPECT_EQ(java_.Object(crawler, "getScheduledTimes", "()[Lcom/toveld/server/ScheduleInfo;"), nullptr);

  // The settings every crawler class has.
  const jint encoding = java_.Int(crawler, "getDefaultCharacterEncoding", "()I");
  java_.Void(crawler, "setDefaultLanguage", "(I)V", jint{3});
  java_.Void(crawler, "setDefaultCharacterEncoding", "(I)V", jint{45});
  java_.Void(crawler, "setOptimizeAfterCrawl", "(Z)V", jboolean{1});
  java_.Void(crawler, "setDeleteOnMissingSource", "(Z)V", jboolean{0});
  EXPECT_EQ(java_.Int(crawler, "getDefaultLanguage", "()I"), 3);
  EXPECT_EQ(java_.Int(crawler, "getDefaultCharacterEncoding", "()I"), 45);
  EXPECT_TRUE(java_.Bool(crawler, "getOptimizeAfterCrawl", "()Z"));
  EXPECT_FALSE(java_.Bool(crawler, "getDeleteOnMissingSource", "()Z"));
  // The value is also read from the crawler itself. A setter and getter that merely agreed with
  // each other inside the wrapper would fail here.
  EXPECT_FALSE(Core(u"docs").GetDeleteOnMissingSource());
  // The crawl must not run with the 3 and 45 used above: the language is set to 0 and the encoding
  // goes back to the value read before it was changed.
  java_.Void(crawler, "setDefaultLanguage", "(I)V", jint{0});
  java_.Void(crawler, "setDefaultCharacterEncoding", "(I)V", encoding);

  Crawl(crawler);
  // On failure the collection's log is printed, which may say why a file was left out.
  EXPECT_EQ(collection_->GetNumberOfDocuments(0), 3) << ReadWholeFile(tree_.BinDir() + "Docs/Docs.log");
  int32_t statistics[12] = {};
  // core_ was set by the Core call above. The raw array gives figures that depend on the run, such
  // as the end time, so that the Java object can be compared with them exactly.
  dynamic_cast<IDirCrawler&>(*core_).GetCrawlStats(statistics);
  jobject stats = java_.Object(crawler, "getCrawlerStats", "()Lcom/toveld/server/CrawlerStats;");
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(java_.IntField(stats, "numberOfNewDocuments"), 3);
  // Entry 11 is the directory count. Java must show the core's figure, whatever it is, and the
  // next line only requires that at least one directory was visited.
  EXPECT_EQ(java_.IntField(stats, "numberOfDirectories"), statistics[11]);
  EXPECT_GE(statistics[11], 1);
  EXPECT_EQ(java_.IntField(stats, "numberOfErrors"), 0);
  EXPECT_EQ(java_.IntField(stats, "numberOfParsingErrors"), 0);
  // Warnings and rejected URLs are not counted by a directory crawler, so their fields hold -1
  // while the error counters above hold a real 0.
  EXPECT_EQ(java_.IntField(stats, "numberOfWarnings"), -1);
  EXPECT_EQ(java_.IntField(stats, "numberOfRejectedUrls"), -1);
  jclass type = env_->GetObjectClass(stats);
  jobject end = env_->GetObjectField(stats, env_->GetFieldID(type, "endTime", "Ljava/util/Date;"));
  EXPECT_EQ(java_.DateMilliseconds(end), jlong{statistics[1]} * 1000);
  EXPECT_GT(statistics[1], 0);
  EXPECT_EQ(java_.Milliseconds(crawler, "getLastCrawledTime"), jlong{core_->GetLastCrawlTime()} * 1000);

  // Removing the crawled documents brings the last crawl time back to 0,
  // and the next crawl finds every file new again; a crawl of the unchanged
  // folder then adds nothing.
  java_.Void(crawler, "removeAllCrawledDocuments", "()V");
  EXPECT_FALSE(java_.thrown);
  EXPECT_EQ(java_.Milliseconds(crawler, "getLastCrawledTime"), 0);
  // The first pass expects 3 new and 3 - 3 = 0 unchanged, the second 0 new and 3 unchanged. The
  // collection has 3 documents both times, so an unchanged file is not added twice.
  for (const jint added : {3, 0}) {
    Crawl(crawler);
    stats = java_.Object(crawler, "getCrawlerStats", "()Lcom/toveld/server/CrawlerStats;");
    EXPECT_EQ(java_.IntField(stats, "numberOfNewDocuments"), added);
    EXPECT_EQ(java_.IntField(stats, "numberOfUnchangedDocuments"), 3 - added);
    EXPECT_EQ(collection_->GetNumberOfDocuments(0), 3);
  }
}

TEST_F(CrawlerNativesTest, DirectoryNativesRoundTrip) {
  jobject crawler = CreateCrawler(1, u"docs");
  ASSERT_NE(crawler, nullptr);
  SetText(crawler, "setRootDirectory", files_.WidePath());
  EXPECT_EQ(java_.Text(crawler, "getRootDirectory"), files_.WidePath() + u"/");
  // A path that already ends in a slash is kept as it is, so setting the value once read back does
  // not lengthen it.
  SetText(crawler, "setRootDirectory", files_.WidePath() + u"/");
  EXPECT_EQ(java_.Text(crawler, "getRootDirectory"), files_.WidePath() + u"/");
  // A null string is accepted here and replaces the folder, whereas the web crawler's agent name
  // ignores null.
  SetText(crawler, "setRootDirectory", std::nullopt);
  EXPECT_FALSE(java_.thrown);
  EXPECT_EQ(java_.Text(crawler, "getRootDirectory"), u"");
  EXPECT_EQ(Core(u"docs").GetRootDirectory(), u"");
  // The core's refusal reaches Java with its message.
  SetText(crawler, "setRootDirectory", u"relative/folder");
  EXPECT_EQ(java_.thrown,
            JavaCalls::ServerException(ServerRuntimeError(kErrorRelativeCrawlRoot, u"relative/folder").message));

  // The mapping gets a final slash like the root folder, so the remaining part of a file's path
  // can be appended to it.
  SetText(crawler, "setVirtualMapping", u"http://docs.example/files");
  EXPECT_EQ(java_.Text(crawler, "getVirtualMapping"), u"http://docs.example/files/");
  SetText(crawler, "setVirtualMapping", std::nullopt);
  EXPECT_EQ(java_.Text(crawler, "getVirtualMapping"), u"");

  // Going 0, 1, 0 forces a change both ways, whatever the crawler starts with.
  for (const jboolean recursive : {jboolean{0}, jboolean{1}, jboolean{0}}) {
    java_.Void(crawler, "setRecursive", "(Z)V", recursive);
    EXPECT_EQ(java_.Bool(crawler, "isRecursive", "()Z"), recursive != 0);
    EXPECT_EQ(Core(u"docs").IsRecursive(), recursive != 0);
  }
}

TEST_F(CrawlerNativesTest, StatisticsMapTheDirectoryColumnAndStatusFollowsTheCrawler) {
  // The fake is wrapped directly, without a collection. Its entries are all different, so two
  // swapped columns are noticed, which the zeros of a real crawl would hide.
  const Ref<FakeDirCrawler> fake = MakeRef<FakeDirCrawler>(false);
  jobject crawler = NewJavaDirCrawler(env_, fake);
  jobject stats = java_.Object(crawler, "getCrawlerStats", "()Lcom/toveld/server/CrawlerStats;");
  ASSERT_NE(stats, nullptr);
  // Entry i of the array holds 100 + i, so 109 beside numberOfParsingErrors means that it is read
  // from entry 9. The two fields with -1 have no entry in the directory layout.
  const struct {
    const char* field;
    jint value;
  } fields[] = {
      {"numberOfNewDocuments", 102},   {"numberOfUnchangedDocuments", 103}, {"numberOfChangedDocuments", 104},
      {"numberOfDeletedDocuments", 105}, {"numberOfProcessedFiles", 106},   {"numberOfSeenFiles", 107},
      {"numberOfDuplicateDocuments", 108}, {"numberOfParsingErrors", 109}, {"numberOfErrors", 110},
      {"numberOfDirectories", 111},    {"numberOfWarnings", -1},            {"numberOfRejectedUrls", -1},
  };
  for (const auto& field : fields) EXPECT_EQ(java_.IntField(stats, field.field), field.value) << field.field;
  jclass type = env_->GetObjectClass(stats);
  // Entries 0 and 1 are times in seconds and not counters. Entry 0 holds 100, which makes a Java
  // date of 100000 milliseconds.
  for (const auto& [name, seconds] : {std::pair{"startTime", 100}, std::pair{"endTime", 101}}) {
    jobject date = env_->GetObjectField(stats, env_->GetFieldID(type, name, "Ljava/util/Date;"));
    EXPECT_EQ(java_.DateMilliseconds(date), jlong{seconds} * 1000) << name;
  }

  // The steps build on each other and cannot be reordered. The first pause meets a stopped crawler
  // and changes nothing; after the start the same call leads to paused. The final stop ends in
  // stopping.
  const struct {
    const char* action;
    jint status;
  } steps[] = {{"pause", CRAWLER_STOPPED}, {"start", CRAWLER_RUNNING}, {"pause", CRAWLER_PAUSED},
               {"resume", CRAWLER_RUNNING}, {"stop", CRAWLER_STOPPING}};
  for (const auto& step : steps) {
    // start takes a boolean and so needs another signature than the other actions, which have no
    // arguments.
    if (std::string(step.action) == "start") {
      java_.Void(crawler, "start", "(Z)V", jboolean{0});
    } else {
      java_.Void(crawler, step.action, "()V");
    }
    EXPECT_EQ(java_.Int(crawler, "getStatus", "()I"), step.status) << step.action;
  }
}

TEST_F(CrawlerNativesTest, RemoteDirectoryCrawlerAnswersNameAndTypeItself) {
  const Ref<FakeDirCrawler> remote = MakeRef<FakeDirCrawler>(true);
  jobject crawler = NewJavaDirCrawler(env_, remote);
  EXPECT_EQ(java_.Text(crawler, "getName"), u"far docs");
  EXPECT_EQ(java_.Int(crawler, "getType", "()I"), 1);
  EXPECT_FALSE(java_.thrown);
  // Wrapping the crawler and asking for its name and type caused no request at all. The server can
  // thus hand out a remote crawler while the other side cannot be reached.
  EXPECT_EQ(remote->requests.load(), 0);
  // Everything else asks the other server; its failure reaches Java.
  EXPECT_EQ(java_.Text(crawler, "getRootDirectory"), std::nullopt);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorConnect, "far.example", 2000).message));
  EXPECT_EQ(java_.Object(crawler, "getCrawlerStats", "()Lcom/toveld/server/CrawlerStats;"), nullptr);
  EXPECT_TRUE(java_.thrown);
  // Two calls made two requests. getCrawlerStats fetches the whole array at once and does not ask
  // again for each counter or after the failure.
  EXPECT_EQ(remote->requests.load(), 2);
}

// The records cached by the directory crawler class's registration serve
// a crawler class bound later, read through that class's own layout.
TEST_F(CrawlerNativesTest, CommonNativesServeAClassBoundLater) {
  // The class lies in a jar, so an object of it is made through Toveld's loader, which takes the
  // jar's path and then the class name. The object serves only to obtain the class for the
  // registration below.
  jclass toveld = env_->FindClass("com/toveld/Toveld");
  jmethodID make = env_->GetStaticMethodID(toveld, "getObjectFromClass",
                                           "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;");
  jobject probe = env_->CallStaticObjectMethod(toveld, make, java_.String(WidenLatin1(TestFiltersJarPath())),
                                               java_.String(u"com.toveld.test.LaterCrawler"));
  ASSERT_NE(probe, nullptr);
  jclass type = env_->GetObjectClass(probe);
  // The description has to be complete before a wrapper is made or a native runs, because both use
  // it. The global reference keeps the class loaded, which keeps the constructor and field ids
  // valid after the local frame is popped.
  g_laterCrawlerClass = {static_cast<jclass>(env_->NewGlobalRef(type)), env_->GetMethodID(type, "<init>", "()V"),
                         env_->GetFieldID(type, "peer", "J")};
  const JNINativeMethod rows[] = {
      TOVELD_CRAWLER_NATIVE_ROW(LaterCrawlerOfTest, getName, "()Ljava/lang/String;"),
      TOVELD_CRAWLER_NATIVE_ROW(LaterCrawlerOfTest, getCrawlerStats, "()Lcom/toveld/server/CrawlerStats;"),
      TOVELD_CRAWLER_NATIVE_ROW(LaterCrawlerOfTest, getScheduledTimes, "()[Lcom/toveld/server/ScheduleInfo;"),
  };
  // Three natives are bound, so the test calls no others on this class. The count must match the
  // table, and RegisterNatives answers 0 on success.
  ASSERT_EQ(env_->RegisterNatives(type, rows, 3), 0);

  jobject crawler = NewJavaCrawlerWrapper(env_, g_laterCrawlerClass, MakeRef<FakeDirCrawler>(false));
  EXPECT_EQ(java_.Text(crawler, "getName"), u"far docs");
  // The fake leaves its list of schedules empty, and the wrapper turns that into null without an
  // exception, just as for the server's own class.
  EXPECT_EQ(java_.Object(crawler, "getScheduledTimes", "()[Lcom/toveld/server/ScheduleInfo;"), nullptr);
  EXPECT_FALSE(java_.thrown);
  jobject stats = java_.Object(crawler, "getCrawlerStats", "()Lcom/toveld/server/CrawlerStats;");
  ASSERT_NE(stats, nullptr);
  // The same array as in the directory test is read in another order. Entry 5 holds 105 and is the
  // errors here but the deleted documents there; entry 9 is the deleted documents here.
  // Directories and parsing errors have no entry and stay at -1.
  const struct {
    const char* field;
    jint value;
  } fields[] = {
      {"numberOfNewDocuments", 102},   {"numberOfUnchangedDocuments", 103}, {"numberOfChangedDocuments", 104},
      {"numberOfErrors", 105},         {"numberOfWarnings", 106},           {"numberOfSeenFiles", 107},
      {"numberOfProcessedFiles", 108}, {"numberOfDeletedDocuments", 109},   {"numberOfDuplicateDocuments", 110},
      {"numberOfRejectedUrls", 111},   {"numberOfDirectories", -1},         {"numberOfParsingErrors", -1},
  };
  for (const auto& field : fields) EXPECT_EQ(java_.IntField(stats, field.field), field.value) << field.field;
}

// A wrapper the server did not make has no crawler: every native throws
// and gives its empty result.
TEST_F(CrawlerNativesTest, WrapperWithoutCrawlerThrows) {
  // The Java constructor alone makes the object, so no crawler has been attached to it. The
  // natives must notice this before they use one.
  jobject stranger = NewJavaObject(env_, "com/toveld/server/DirCrawlerImpl");
  ASSERT_NE(stranger, nullptr);
  const std::string unbound = JavaCalls::ServerException(ServerRuntimeError(kErrorUnboundJavaCrawler).message);
  EXPECT_EQ(java_.Text(stranger, "getName"), std::nullopt);
  EXPECT_EQ(java_.thrown, unbound);
  // The exception differs from that of a deleted crawler, but the result follows the same pattern:
  // 0 for a number and null for a string.
  EXPECT_EQ(java_.Int(stranger, "addCrawlSchedule", "(IIII)I", jint{0}, jint{0}, jint{1}, jint{2}), 0);
  EXPECT_EQ(java_.thrown, unbound);
  java_.Void(stranger, "setRecursive", "(Z)V", jboolean{1});
  EXPECT_EQ(java_.thrown, unbound);
}

}  // namespace
}  // namespace Toveld

// The Java crawler with a running VM: the test crawler of TestCrawlers.jar
// (com.toveld.test.CountingCrawler) made from crawlers.xml, crawling,
// declaring, parameterised, saved, loaded and reinitialised, and what Java
// code can still do once its crawler is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crawlers/CrawlerManager.h"
#include "crawlers/base/RunningCrawls.h"
#include "crawlers/java/JavaCrawlerImpl.h"
#include "crawlers/schedule/Scheduler.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaNativeGate.h"
#include "runtime/java/JavaStrings.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/LastCrawlTimeRule.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TimeOfDayAwayFromNow.h"

namespace Toveld::Testing {
namespace {

// Takes crawlers whose work is done by a Java object through making, configuring, crawling,
// stopping, saving, loading and being outlived. The fixture writes crawlers.xml and its jars,
// reloads the manager and gives crawlers a RecordingCollection, which forwards to the real
// collection and notes chosen calls. A test typically sets a mode on the Java object, starts a
// crawl on its own thread and waits for those notes, with "release" marking the end. It then reads
// statistics, parameters, logs or files. State that outlasts a test, such as closed natives, must
// be reopened by the test that closed it.
constexpr int32_t kCountingType = 150;
// These numbers appear again as TypeID values in the XML text the fixture writes, so a change must
// be made in both places.
constexpr int32_t kMissingClassType = 151;
constexpr int32_t kDamagedJarType = 152;

// The collection as a crawler sees it, recording what the crawl does.
class RecordingCollection final : public CrawlerCollectionInterface {
 public:
  // Keeps a plain reference, so the collection must outlive this object or at least the last call
  // made through it.
  explicit RecordingCollection(CollectionImpl& collection) : collection_(collection) {}

  // Notes the removal after the collection has returned, so a test that sees the event knows the
  // removal is done, and one that throws leaves no event.
  void RemoveDocumentsByAttribute(const WString& name, const WString& value) override {
    collection_.RemoveDocumentsByAttribute(name, value);
    Note("remove " + ToUtf8String(name) + "=" + ToUtf8String(value));
  }
  void RemoveDocument(const WString& url) override {
    collection_.RemoveDocument(url);
    Note("remove " + ToUtf8String(url));
  }
  void SetUrlMapping(const WString& prefix, const WString& replacement) override {
    collection_.SetUrlMapping(prefix, replacement);
  }
  // The note comes before the failure switch, unlike in the removals, so the attempt shows up in
  // the events even when the write is made to fail.
  void Optimize(bool inBackground) override {
    Note("optimize");
    if (indexWritesFail) throw IndexWriteFailure();
    collection_.Optimize(inBackground);
  }
  void Flush(bool inBackground) override {
    Note("flush");
    if (indexWritesFail) throw IndexWriteFailure();
    collection_.Flush(inBackground);
  }
  // While set, Optimize and Flush raise as on a full disk.
  std::atomic<bool> indexWritesFail{false};
  int32_t AddDocument(IDocumentBase* document) override {
    const WChar* crawler = nullptr;
    const WChar* url = nullptr;
    // Both attributes are read and copied into a string before the document is handed over,
    // because the collection may free it afterwards and these pointers lead into it.
    document->GetAttribute(u"__crawler", &crawler);
    document->GetAttribute(u"__url", &url);
    const std::string added = ToUtf8String(url) + " by " + ToUtf8String(crawler);
    const int32_t result = collection_.AddDocument(document);
    Note(added);
    return result;
  }
  Ref<Directory> GetDirectory() override { return collection_.GetDirectory(); }
  void Acquire() override { collection_.Acquire(); }
  // The note comes after the real release, so a thread woken by it finds the crawl's use of the
  // collection already given back.
  void Release() override {
    collection_.Release();
    Note("release");
  }
  StringArrayRange GetDocumentsWithAttribute(const WString& name, const WString& start) override {
    return collection_.GetDocumentsWithAttribute(name, start);
  }
  // Lines a crawler writes through its collection land in this object's own sink, where a test can
  // count them without the collection's other lines.
  LogSink* GetLogSink() override { return &log; }
  AttributeAndFieldManager* GetAttributeAndFieldManager() override {
    return collection_.GetAttributeAndFieldManager();
  }
  WString GetName() override { return collection_.GetName(); }
  void AddCrawler(Ref<ICrawler> crawler) override { collection_.AddCrawler(std::move(crawler)); }

  // Waits until `count` events were noted; then gives them all.
  std::vector<std::string> WaitForEvents(size_t count) {
    std::unique_lock guard(mutex_);
    // The count runs from the last WaitForCrawlEnd, and the events stay in the list for a later
    // call. There is no time limit, so waiting for more events than the crawl makes hangs the
    // test.
    noted_.wait(guard, [&] { return events_.size() >= count; });
    return events_;
  }
  // The crawl thread gave its use back; the events until then, forgotten.
  std::vector<std::string> WaitForCrawlEnd() {
    std::unique_lock guard(mutex_);
    noted_.wait(guard, [&] { return !events_.empty() && events_.back() == "release"; });
    // Emptying the list matters: a "release" left behind would satisfy the next wait before the
    // next crawl had done anything.
    return std::exchange(events_, {});
  }

  CapturingLogSink log;

 private:
  // Called from crawl threads as well as the test's thread. Adding the event under the mutex keeps
  // a waiter from missing it between its check and its sleep.
  void Note(std::string event) {
    std::lock_guard guard(mutex_);
    events_.push_back(std::move(event));
    noted_.notify_all();
  }

  CollectionImpl& collection_;
  std::mutex mutex_;
  std::condition_variable noted_;
  // In the order they were noted, guarded by `mutex_`.
  std::vector<std::string> events_;
};

class JavaCrawlerTest : public CollectionFixture {
 protected:
  // `recording` binds to `*news`, so `news` must stay declared before it. The jars and
  // crawlers.xml are written before Reload, which makes the manager shared by the whole process
  // take up this test's types instead of those of an earlier one.
  JavaCrawlerTest() : env(ServerClassesEnv()), news(Open(u"News")), recording(*news) {
    std::filesystem::create_directories(server.BinDir() + "crawlers");
    std::filesystem::copy_file(TestCrawlersJarPath(), server.BinDir() + "crawlers/TestCrawlers.jar");
    // Plain text under a jar's name, so the file exists but cannot be opened as an archive, which
    // is a different failure from a class missing in a good jar.
    WriteWholeFile(server.BinDir() + "crawlers/Damaged.jar", "not a zip archive");
    WriteWholeFile(server.BinDir() + "crawlers.xml",
                   "<?xml version=\"1.0\"?>\n<Crawlers>\n"
                   "<Crawler TypeID=\"150\" Name=\"Counting\" Type=\"Java\">"
                   "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.CountingCrawler\"/></Crawler>\n"
                   "<Crawler TypeID=\"151\" Name=\"Missing\" Type=\"Java\">"
                   "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.Missing\"/></Crawler>\n"
                   "<Crawler TypeID=\"152\" Name=\"Damaged\" Type=\"Java\">"
                   "<Location Jar=\"Damaged.jar\" Class=\"com.toveld.test.CountingCrawler\"/></Crawler>\n"
                   "</Crawlers>\n");
    CrawlerManager::Instance().Reload();
  }
  // This body runs before the members are destroyed, so the fixture's reference to the collection
  // goes while `recording`, whose address crawlers were given, still exists.
  ~JavaCrawlerTest() override { news = nullptr; }

  // The default name decides the file names the tests look for, such as java.stats and
  // java.crawler. The crawler gets the address of `recording`, so it must be gone before the
  // fixture is.
  Ref<ICrawler> Create(int32_t type = kCountingType, const WString& name = u"java") {
    return CrawlerManager::Instance().CreateCrawler(type, name, &recording);
  }
  // The cast to a reference throws std::bad_cast for a crawler of another kind, which fails the
  // test at once.
  static IJavaCrawler& Java(const Ref<ICrawler>& crawler) { return dynamic_cast<IJavaCrawler&>(*crawler); }
  // Asks the Java object anew on each call, so polling it shows a running crawl's progress.
  // Indexing the result with an absent name gives an empty text, on which std::stoi throws.
  static std::map<std::string, std::string> Parameters(const Ref<ICrawler>& crawler) {
    std::vector<JavaCrawlerParameterInfo> list;
    Java(crawler).GetParameterInfo(list);
    std::map<std::string, std::string> values;
    for (const auto& p : list) values[ToUtf8String(p.name)] = ToUtf8String(p.value);
    return values;
  }
  static void Set(const Ref<ICrawler>& crawler, const WString& name, const WString& value) {
    Java(crawler).SetParameterValues({{name, value}});
  }
  static std::vector<int32_t> Stats(const Ref<ICrawler>& crawler) {
    // The buffer must hold the full count, as GetCrawlStats gets no length. Index 0 is the start
    // of the crawl and 1 its end, then come new, unchanged, changed, deleted, processed and seen,
    // with the errors at 8.
    std::vector<int32_t> values(kJavaCrawlStatisticsCount);
    Java(crawler).GetCrawlStats(values.data());
    return values;
  }
  // Returns when the crawl has released the collection, with the events since the previous crawl's
  // end. Events a test caused before calling this would be among them.
  std::vector<std::string> Crawl(const Ref<ICrawler>& crawler, bool smart = true) {
    crawler->Start(smart);
    return recording.WaitForCrawlEnd();
  }
  // The newest CountingCrawler object (it publishes itself).
  jobject NewestJavaCrawler() {
    jclass system = env->FindClass("java/lang/System");
    jobject properties = env->CallStaticObjectMethod(
        system, env->GetStaticMethodID(system, "getProperties", "()Ljava/util/Properties;"));
    // The published value is an object and not a string, so it is fetched with the map's `get`;
    // System.getProperty would answer null for it. The caller deletes the returned local
    // reference.
    jstring key = static_cast<jstring>(WStringToJString(env, u"com.toveld.test.crawler"));
    jobject crawler = env->CallObjectMethod(
        properties, MethodOf(env, properties, "get", "(Ljava/lang/Object;)Ljava/lang/Object;"), key);
    env->DeleteLocalRef(key);
    env->DeleteLocalRef(properties);
    env->DeleteLocalRef(system);
    return crawler;
  }
  std::string CrawlerFile(const std::string& name) {
    return ReadWholeFile(ToUtf8String(FolderOf(u"News")) + "/" + name);
  }

  JNIEnv* env;
  Ref<CollectionImpl> news;
  RecordingCollection recording;
};

// Runs first among the tests that make Java crawlers, so that in this
// program the constructions race for the set-up itself.
TEST_F(JavaCrawlerTest, CrawlersMadeAtOnceOnUnattachedThreadsShareOneSetUpAndDetach) {
  // The log may already hold text from the set-up, so its length is kept and the part after it is
  // compared.
  const size_t before = server.GeneralLogLines().size();
  // Both vectors get their full size before the threads start. Each thread then writes its own
  // element, and nothing is moved under another thread.
  std::vector<Ref<ICrawler>> crawlers(4);
  std::vector<jint> attachment(crawlers.size(), JNI_OK);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < crawlers.size(); ++i) {
    threads.emplace_back([&, i] {
      crawlers[i] = Create(kCountingType, u"c" + DecodeUtf8Strict(std::to_string(i)));
      void* threadEnv = nullptr;
      // Attachment belongs to a thread, so the question has to be asked on the worker itself,
      // after the crawler is made. Elements start as JNI_OK, so a thread that wrote nothing would
      // fail the check.
      attachment[i] = StartTestJavaVM()->GetEnv(&threadEnv, JNI_VERSION_1_2);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < crawlers.size(); ++i) {
    EXPECT_EQ(attachment[i], JNI_EDETACHED);
    EXPECT_EQ(Parameters(crawlers[i])["mode"], "normal");
  }
  EXPECT_EQ(server.GeneralLogLines().substr(before), "");
  const JavaExtensionApi* api = InitJavaExtensionApi();
  ASSERT_NE(api, nullptr);
  // A second call must hand back the same table rather than set up another.
  EXPECT_EQ(InitJavaExtensionApi(), api);
}

// A crawlers.xml type whose class can be made is offered and its crawlers
// get their object. One whose class or jar cannot be used is not offered
// and cannot be made, and the general log says why. A crawler whose class
// cannot be made any more (its settings name it) keeps its files, crawls
// nothing, and its log line tells why.
TEST_F(JavaCrawlerTest, ACrawlersXmlTypeWhoseObjectCannotBeMadeIsNotOffered) {
  Ref<ICrawler> good = Create();
  EXPECT_EQ(good->GetType(), kCountingType);
  EXPECT_EQ(Parameters(good)["mode"], "normal");
  std::vector<NameIdPair> types;
  CrawlerManager::Instance().GetAvailableCrawlers(types);
  std::vector<int32_t> ids;
  for (const NameIdPair& type : types) ids.push_back(type.id);
  // The comparison covers order and number, so an offered 151 or 152 would fail it as surely as a
  // missing 150.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, kCountingType}));
  const std::string jar = server.BinDir() + "crawlers/TestCrawlers.jar";
  const std::string log = server.GeneralLogLines();
  EXPECT_NE(log.find("Crawler Missing (type 151) is not available: Can't create object com.toveld.test.Missing in "
                     "jar " + jar + ": java.lang.ClassNotFoundException: com.toveld.test.Missing\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("Crawler Damaged (type 152) is not available: Can't create object com.toveld.test.CountingCrawler "
                     "in jar " + server.BinDir() + "crawlers/Damaged.jar: java.util.zip.ZipException: zip END header "
                     "not found\n"),
            std::string::npos) << log;
  // The two types fail for different reasons but give the caller the same error code; the general
  // log is where they differ.
  for (int32_t type : {kMissingClassType, kDamagedJarType}) {
    EXPECT_EQ(ErrorCodeOf([&] { Create(type, u"bad"); }), 10) << type;
  }

  const size_t before = server.GeneralLogLines().size();
  // Settings passed directly bypass the manager, which refuses this class with error 10. The
  // crawler is made here all the same and is left without a Java object.
  const JavaCrawlerSettings settings(u"gone", kCountingType, u"TestCrawlers.jar", u"com.toveld.test.Missing");
  Ref<ICrawler> gone = CreateJavaCrawlerWithSettings(&settings, &recording);
  EXPECT_EQ(server.GeneralLogLines().substr(before), "Can't create object com.toveld.test.Missing in jar " + jar +
                                                         ": java.lang.ClassNotFoundException: "
                                                         "com.toveld.test.Missing\n");
  EXPECT_TRUE(Parameters(gone).empty());
  // The lone release shows that a crawl without an object still gives the collection back, and
  // neither optimizes nor flushes.
  EXPECT_EQ(Crawl(gone), std::vector<std::string>{"release"});
  ASSERT_EQ(recording.log.Lines().size(), 2u);
  // rfind with position 0 can match only at the very beginning, so this tests for a prefix.
  EXPECT_EQ(recording.log.Lines()[0].text.rfind("Crawl started ", 0), 0u);
  EXPECT_EQ(recording.log.Lines()[1].text.rfind("Crawl Ended ", 0), 0u);
}

TEST_F(JavaCrawlerTest, ACrawlAddsDocumentsMovesTheCountersAndOptimizes) {
  Ref<ICrawler> crawler = Create();
  // A crawl that optimizes does not flush as well. The two documents are what the Java class adds
  // when its "documents" parameter is left alone.
  EXPECT_EQ(Crawl(crawler), (std::vector<std::string>{"http://test/0 by java", "http://test/1 by java", "optimize",
                                                        "release"}));
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  const std::vector<int32_t> stats = Stats(crawler);
  EXPECT_NE(stats[0], 0);
  // new, unchanged, changed, deleted, processed, seen
  EXPECT_EQ(std::vector<int32_t>(stats.begin() + 2, stats.end()), (std::vector<int32_t>{2, 1, 1, 1, 2, 20, 0}));
  EXPECT_EQ(Parameters(crawler)["lastContinue"], "true");

  // With optimization off and an exception coming from Java, the two documents added before the
  // failure are still flushed.
  crawler->SetOptimizeAfterCrawl(false);
  Set(crawler, u"mode", u"throw");
  // Clears the first crawl's lines, so that the check below can only be met by the crawl that
  // throws.
  recording.log.Clear();
  EXPECT_EQ(Crawl(crawler), (std::vector<std::string>{"http://test/0 by java", "http://test/1 by java", "flush",
                                                        "release"}));
  EXPECT_TRUE(recording.log.Has(1, "Crawerl java threw an exception: java.lang.IllegalStateException: the crawl failed"));
  EXPECT_NE(server.GeneralLogLines().find("The crawl of java in collection News ended by an exception: "
                                          "java.lang.IllegalStateException: the crawl failed\n"),
            std::string::npos);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  // The statistics file holds the failed crawl's counts.
  Ref<InputStream> in = news->GetDirectory()->OpenInput(u"java.stats");
  EXPECT_EQ(static_cast<int32_t>(in->ReadVInt()), Stats(crawler)[0]);
  in->ReadVInt();
  // The file keeps the order of GetCrawlStats, so after the start and the end this is the number
  // of new documents. It is 2 and not 4: the second crawl counted from zero.
  EXPECT_EQ(in->ReadVInt(), 2u);
}

// Two crawlers adding the same 50 URLs at once, each with texts of its
// own: a URL names one document, whichever crawler added it last.
TEST_F(JavaCrawlerTest, TwoCrawlersAddingTheSameUrlsAtOnceLeaveOneDocumentEach) {
  // Must agree with the text "50" set on both crawlers. The wait below expects 2 * (50 + 2) = 104
  // events, and a mismatch would make it hang or return early.
  constexpr int kUrls = 50;
  std::vector<Ref<ICrawler>> crawlers{Create(kCountingType, u"one"), Create(kCountingType, u"two")};
  for (const Ref<ICrawler>& crawler : crawlers) Set(crawler, u"documents", u"50");
  // Both are started before the first wait, so that their additions can overlap.
  for (const Ref<ICrawler>& crawler : crawlers) crawler->Start(false);
  // Each crawler: its adds, its optimization and its release.
  recording.WaitForEvents(crawlers.size() * (kUrls + 2));
  for (const Ref<ICrawler>& crawler : crawlers) {
    while (crawler->GetStatus() != CRAWLER_STOPPED) std::this_thread::yield();
  }
  // Added documents are not counted until they are flushed, so this makes the number below final.
  // Without replacement by URL it would be 100.
  news->Flush(false);
  EXPECT_EQ(news->GetNumberOfDocuments(99), kUrls);
}

// A stop ends the Java loop; the crawl then flushes what it added, so that
// it is searched at once, as it is after a restart, and does not optimize.
// A pause holds the loop.
TEST_F(JavaCrawlerTest, StopEndsTheJavaLoopAndFlushesWhatItAddedAndPauseHoldsIt) {
  Ref<ICrawler> crawler = Create();
  Set(crawler, u"mode", u"wait");
  crawler->Start(false);
  // The two events are the two additions, after which this mode stays in its polling loop. The
  // pause therefore meets a crawl that is inside Java.
  recording.WaitForEvents(2);
  crawler->Pause();
  // Paused: at most the one poll already past the check completes.
  const int first = std::stoi(Parameters(crawler)["polls"]);
  // Gives an unpaused loop time to show itself. With 7 polls read after the pause, 8 is accepted
  // here and 9 is not.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(std::stoi(Parameters(crawler)["polls"]), first + 1);
  // The loop after this waits for first + 2 polls, a number the one late poll cannot reach, so
  // passing it proves that the crawl moves again.
  crawler->Resume();
  while (std::stoi(Parameters(crawler)["polls"]) <= first + 1) std::this_thread::yield();
  // The two documents are in the collection but not yet visible, which makes the 2 at the end the
  // work of the flush after the stop.
  EXPECT_EQ(news->GetNumberOfDocuments(99), 0);
  crawler->Stop();
  EXPECT_EQ(recording.WaitForCrawlEnd(),
            (std::vector<std::string>{"http://test/0 by java", "http://test/1 by java", "flush", "release"}));
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  // The Java loop learnt of the stop through its continuation test, and was not cut off by an
  // exception.
  EXPECT_EQ(Parameters(crawler)["lastContinue"], "false");
  EXPECT_EQ(news->GetNumberOfDocuments(99), 2);
}

// A crawl still inside its Java code when the server's stop can wait for it
// no longer: the stop writes its statistics as they stand, with the time
// the crawl ended with the server, so that after a restart the crawler
// tells what the crawl did and when.
TEST_F(JavaCrawlerTest, TheStopWritesTheStatisticsOfACrawlItCannotWaitFor) {
  Ref<ICrawler> crawler = Create();
  // This mode ignores a stop, so it is ended by changing the mode and not by Stop.
  Set(crawler, u"mode", u"deaf");
  const int32_t before = static_cast<int32_t>(time(nullptr));
  crawler->Start(false);
  // Past its counting, in the loop that hears no stop.
  while (std::stoi(Parameters(crawler)["polls"]) == 0) std::this_thread::yield();
  // The destructor reopens crawling even when an assertion leaves the test early; otherwise later
  // tests could start no crawl. Declared after `crawler`, it runs before the crawler is let go.
  struct Reopen {
    ~Reopen() { ReopenCrawlsForTesting(); }
  } reopen;
  // False means that the 50 milliseconds passed with the crawl still running, which the status
  // below confirms.
  EXPECT_FALSE(EndRunningCrawls(std::chrono::milliseconds(50)));
  EXPECT_NE(crawler->GetStatus(), CRAWLER_STOPPED);
  const std::vector<int32_t> stats = Stats(crawler);
  EXPECT_EQ(std::vector<int32_t>(stats.begin() + 2, stats.end()), (std::vector<int32_t>{2, 1, 1, 1, 2, 20, 0}));
  {
    // The braces let go of the file before the crawl is allowed to end, since a crawl's end writes
    // the same file.
    Ref<InputStream> in = news->GetDirectory()->OpenInput(u"java.stats");
    std::vector<int32_t> saved;
    for (int i = 0; i < kJavaCrawlStatisticsCount; ++i) saved.push_back(static_cast<int32_t>(in->ReadVInt()));
    EXPECT_EQ(saved, stats);
    EXPECT_GE(saved[0], before);
    // The end time has one-second steps, so it may equal the start. The clock read on the next
    // line is its upper bound.
    EXPECT_GE(saved[1], saved[0]);
    EXPECT_LE(saved[1], static_cast<int32_t>(time(nullptr)));
  }
  // Lets the loop finish. The wait after it is needed because the crawl thread still uses
  // `recording` and the crawler, which go away with the test.
  Set(crawler, u"mode", u"normal");
  recording.WaitForCrawlEnd();
}

// Records the search names the crawler declares.
class DeclaredAttributes : public TestAttributeManager {
 public:
  // Notes the search name and then passes the call on, so lookups through the base class still
  // find the definition.
  void AddAttributeExclusive(WStringView name, WStringView searchName, bool returnedWithResults, bool sortable,
                             bool tokenized, int32_t type, bool isDimension, WStringView owner) override {
    searchNames[ToUtf8String(WString(name))] = ToUtf8String(WString(searchName));
    TestAttributeManager::AddAttributeExclusive(name, searchName, returnedWithResults, sortable, tokenized, type,
                                                isDimension, owner);
  }
  std::map<std::string, std::string> searchNames;
};

TEST_F(JavaCrawlerTest, DeclaresTheCrawlerAttributeAndTheClassAttributes) {
  Ref<ICrawler> crawler = Create();
  DeclaredAttributes attributes;
  // Declares a second time, now into a manager of the test's own. The comparison is of the whole
  // map, so an extra attribute from the class would fail it.
  crawler->DeclareAttributes(&attributes);
  EXPECT_EQ(attributes.searchNames, (std::map<std::string, std::string>{
                                        {"__crawler", "__crawler"}, {"price", "price"}, {"colour", ""}}));
  Ref<AttributeDefinition> price;
  ASSERT_TRUE(attributes.FindAttribute(u"price", price));
  EXPECT_EQ(price->type, 1);
  EXPECT_TRUE(price->sortable);
  // The owner is the crawler's name and not its type or class.
  EXPECT_EQ(price->owners, std::vector<WString>{u"java"});
  Ref<AttributeDefinition> colour;
  ASSERT_TRUE(attributes.FindAttribute(u"colour", colour));
  EXPECT_TRUE(colour->returnedWithResults);
  EXPECT_TRUE(colour->tokenized);
  EXPECT_NE(colour->dimension, 0);
  // The collection got them when the crawler was made.
  EXPECT_NE(news->GetAttribute(u"price"), nullptr);
}

TEST_F(JavaCrawlerTest, ParametersComeFromJavaAndGoToItInOrderWithoutASave) {
  Ref<ICrawler> crawler = Create();
  const std::string saved = CrawlerFile("java.crawler");
  // Deleted on purpose: a save would write the file again, so its absence below shows that setting
  // parameters saved nothing.
  std::filesystem::remove(ToUtf8String(FolderOf(u"News")) + "/java.crawler.properties");
  Java(crawler).SetParameterValues({{u"documents", u"3"}, {u"mode", u"normal"}});
  EXPECT_EQ(Parameters(crawler)["lastSet"], "documents=3;mode=normal;");
  EXPECT_EQ(Parameters(crawler)["documents"], "3");
  EXPECT_EQ(CrawlerFile("java.crawler"), saved);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8String(FolderOf(u"News")) + "/java.crawler.properties"));

  std::vector<JavaCrawlerParameterInfo> list;
  Java(crawler).GetParameterInfo(list);
  ASSERT_GE(list.size(), 2u);
  // The entry carries the name, the display name, the type and the current value, which is the 3
  // set above and not the class's own default.
  EXPECT_EQ(list[0], (JavaCrawlerParameterInfo{u"documents", u"Documents", 1, u"3"}));

  // In this mode the Java getParameters throws. The failure goes to the log sink in scope and not
  // to the caller.
  Set(crawler, u"mode", u"faulty");
  CapturingLogSink log;
  const LogSinkScope scope(&log);
  // Starts with one entry, so an empty list afterwards shows that the failing call cleared it and
  // did not just leave it alone.
  list.assign(1, JavaCrawlerParameterInfo{});
  Java(crawler).GetParameterInfo(list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(log.Has(1, "getParameters threw an exception in crawler java"));
}

TEST_F(JavaCrawlerTest, SaveAndLoadCarryTheJavaStateAndTheLastCrawlTime) {
  Ref<ICrawler> crawler = Create();
  Set(crawler, u"documents", u"1");
  Crawl(crawler);
  crawler->SetDefaultLanguage(2);  // saves: the Java object writes its state
  // Read while the crawler exists, to be compared with what the loaded one reports.
  const int32_t started = Stats(crawler)[0];
  // Drops the test's reference before the same name is loaded from its files.
  crawler = nullptr;

  Ref<ICrawler> loaded = CrawlerManager::Instance().LoadCrawler(news->GetDirectory(), u"java", &recording);
  EXPECT_EQ(loaded->GetType(), kCountingType);
  EXPECT_EQ(loaded->GetDefaultLanguage(), 2);
  // The count was made by the first Java object, so a new object can know it only from the saved
  // state.
  EXPECT_EQ(Parameters(loaded)["crawls"], "1");
  EXPECT_EQ(Parameters(loaded)["documents"], "1");
  EXPECT_EQ(loaded->GetLastCrawlTime(), started);
  EXPECT_NE(CrawlerFile("java.crawler.properties").find("crawls=1"), std::string::npos);
}

TEST_F(JavaCrawlerTest, TheLastCrawlTimeIsTheStartOfTheLastCrawlThatRanToItsEnd) {
  Ref<ICrawler> crawler = Create();
  CrawlerSteps steps;
  // The steps capture `crawler` by reference because `reload` replaces it, and a copy would go on
  // asking the old one.
  steps.lastCrawlTime = [&] { return crawler->GetLastCrawlTime(); };
  steps.lastCrawl = [&] {
    const std::vector<int32_t> statistics = Stats(crawler);
    return std::pair(statistics[0], statistics[1]);
  };
  steps.crawlToEnd = [&] {
    Set(crawler, u"mode", u"normal");
    Crawl(crawler);
  };
  // Waiting for the two additions makes sure that the stop meets a running crawl. The count is
  // right on repeated use because the end of the previous crawl emptied the events.
  steps.crawlStopped = [&] {
    Set(crawler, u"mode", u"wait");
    crawler->Start(true);
    recording.WaitForEvents(2);
    crawler->Stop();
    recording.WaitForCrawlEnd();
  };
  steps.crawlFailed = [&] {
    Set(crawler, u"mode", u"throw");
    Crawl(crawler);
  };
  steps.crawlIndexFails = [&] {
    Set(crawler, u"mode", u"normal");
    // The switch stays on until Crawl has seen the release, so it covers the optimization or flush
    // at the crawl's end. Resetting it keeps later steps from failing too.
    recording.indexWritesFail = true;
    Crawl(crawler);
    recording.indexWritesFail = false;
  };
  steps.errors = [&] { return Stats(crawler)[8]; };
  steps.generalLog = [&] { return server.GeneralLogLines(); };
  steps.reload = [&] {
    // The old crawler is let go first, so that two crawlers do not work on the files of one name
    // at the same time.
    crawler = nullptr;
    crawler = CrawlerManager::Instance().LoadCrawler(news->GetDirectory(), u"java", &recording);
  };
  ExpectTheLastCrawlTimeRule(steps);
}

TEST_F(JavaCrawlerTest, ReinitializeWaitsForTheCrawlAndKeepsSchedulesAndState) {
  Ref<ICrawler> crawler = Create();
  // A time away from the present keeps the schedules from starting a crawl of their own while the
  // test runs.
  const TimeOfDay later = TimeOfDayAwayFromNow();
  const int32_t daily = crawler->AddCrawlSchedule(0, 0, later.hour, later.minute);
  const int32_t weekly = crawler->AddCrawlSchedule(1, 2, later.hour, later.minute);
  Set(crawler, u"mode", u"wait");
  crawler->Start(false);
  recording.WaitForEvents(2);
  // Holding the reference keeps the old object from being collected, so the comparison with the
  // new one is meaningful.
  jobject before = NewestJavaCrawler();
  CrawlerStatus statusWhenDone = CRAWLER_RUNNING;
  // Reinitialising blocks until the crawl ends, so it runs on a thread of its own and leaves this
  // one free to stop the crawl. The status starts as running, a value the check would reject, and
  // is read only after the join.
  std::thread reinitialize([&] {
    Java(crawler).ReinitializeCrawler();
    statusWhenDone = crawler->GetStatus();
  });
  crawler->Stop();
  recording.WaitForCrawlEnd();
  reinitialize.join();
  EXPECT_EQ(statusWhenDone, CRAWLER_STOPPED);

  jobject after = NewestJavaCrawler();
  EXPECT_FALSE(env->IsSameObject(before, after));
  const std::map<std::string, std::string> state = Parameters(crawler);
  // The mode and the crawl count are those of the replaced object, so its state was carried over
  // to the new one.
  EXPECT_EQ(state.at("mode"), "wait");
  EXPECT_EQ(state.at("crawls"), "1");
  std::vector<CrawlSchedule> schedules;
  crawler->GetScheduledTimes(schedules);
  ASSERT_EQ(schedules.size(), 2u);
  // The id is compared with itself, which leaves this line to check the times; the ids get their
  // own checks below.
  EXPECT_EQ(schedules[0], (CrawlSchedule{0, 0, later.hour, later.minute, schedules[0].scheduleId}));
  EXPECT_EQ(schedules[1], (CrawlSchedule{1, 2, later.hour, later.minute, schedules[1].scheduleId}));
  EXPECT_NE(schedules[0].scheduleId, daily);
  EXPECT_NE(schedules[1].scheduleId, weekly);
  // The old jobs are gone, so each schedule fires once.
  EXPECT_EQ(Scheduler::Instance().GetNextRunTime(daily), 0);
  EXPECT_EQ(Scheduler::Instance().GetNextRunTime(weekly), 0);
  EXPECT_NE(Scheduler::Instance().GetNextRunTime(schedules[0].scheduleId), 0);
  EXPECT_NE(Scheduler::Instance().GetNextRunTime(schedules[1].scheduleId), 0);
  env->DeleteLocalRef(before);
  env->DeleteLocalRef(after);
}

TEST_F(JavaCrawlerTest, TheCrawlerObjectSeesItsCrawlerAndRemovesByUrl) {
  Ref<ICrawler> crawler = Create();
  crawler->SetDefaultLanguage(4);
  crawler->SetDefaultCharacterEncoding(7);
  jobject java = NewestJavaCrawler();
  // Fits the natives that take nothing and return an int; another return type needs another JNI
  // call.
  const auto integer = [&](const char* name) { return env->CallIntMethod(java, MethodOf(env, java, name, "()I")); };
  EXPECT_EQ(integer("getStatus"), CRAWLER_STOPPED);
  EXPECT_EQ(integer("getType"), kCountingType);
  EXPECT_EQ(integer("getDefaultLanguage"), 4);
  EXPECT_EQ(integer("getDefaultCharacterEncoding"), 7);
  jobject name = env->CallObjectMethod(java, MethodOf(env, java, "getName", "()Ljava/lang/String;"));
  EXPECT_EQ(TextOf(env, name), u"java");
  // No crawl yet: the last crawl time is 1970-01-01 00:00 UTC.
  jobject date = env->CallObjectMethod(java, MethodOf(env, java, "getLastCrawlTime", "()Ljava/util/Date;"));
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(env->CallLongMethod(date, MethodOf(env, date, "getTime", "()J")), 0);

  jstring url = WStringToJString(env, u"http://test/1");
  env->CallVoidMethod(java, MethodOf(env, java, "removeDocument", "(Ljava/lang/String;)V"), url);
  EXPECT_EQ(TakeJavaException(env), std::nullopt);
  // The removal ran on this thread, so its event is already noted and the wait returns at once.
  EXPECT_EQ(recording.WaitForEvents(1), std::vector<std::string>{"remove http://test/1"});
  for (jobject local : {java, name, date, static_cast<jobject>(url)}) env->DeleteLocalRef(local);
}

TEST_F(JavaCrawlerTest, TheCrawlersParseNativesAnswerNullForWhatTheyCannotParse) {
  Ref<ICrawler> crawler = Create();
  jobject java = NewestJavaCrawler();
  jstring path = WStringToJString(env, u"/nowhere/file.unknownextension");
  jstring mime = WStringToJString(env, u"application/x-unknown");
  // A path that cannot be parsed is an ordinary answer for a crawler, so it gives null and leaves
  // no exception pending.
  EXPECT_EQ(env->CallObjectMethod(
                java, MethodOf(env, java, "parseDocument", "(Ljava/lang/String;)Lcom/toveld/DocumentBase;"), path),
            nullptr);
  EXPECT_EQ(TakeJavaException(env), std::nullopt);
  const jmethodID buffer =
      MethodOf(env, java, "parseDocument", "([BILjava/lang/String;I)Lcom/toveld/DocumentBase;");
  jbyteArray bytes = env->NewByteArray(3);
  EXPECT_EQ(env->CallObjectMethod(java, buffer, bytes, jint{0}, mime, jint{0}), nullptr);
  EXPECT_EQ(TakeJavaException(env), std::nullopt);
  // A null buffer is a mistake of the caller and not an unknown format, so this one raises an
  // exception where the call before it returned null.
  env->CallObjectMethod(java, buffer, static_cast<jobject>(nullptr), jint{0}, mime, jint{0});
  EXPECT_EQ(TakeJavaException(env),
            "com.toveld.server.ServerException: Null argument passed to CustomCrawler.parseDocument");
  for (jobject local : {java, static_cast<jobject>(path), static_cast<jobject>(mime), static_cast<jobject>(bytes)}) {
    env->DeleteLocalRef(local);
  }
}

// Java code that keeps its crawler object, or a document it handed over,
// must never reach what the server has freed.
TEST_F(JavaCrawlerTest, JavaCodeThatOutlivesItsCrawlerOrItsDocumentGetsNoFreedMemory) {
  Ref<ICrawler> crawler = Create();
  jobject java = NewestJavaCrawler();
  jobject document = NewJavaObject(env, "com/toveld/Document");
  // Takes the pending exception after each call, as JNI allows hardly any call while one is
  // pending, and returns its text for comparison.
  const auto call = [&](jobject object, const char* name, const char* signature, auto... args) {
    env->CallVoidMethod(object, MethodOf(env, object, name, signature), args...);
    return TakeJavaException(env);
  };
  jstring url = WStringToJString(env, u"http://kept/");
  jstring key = WStringToJString(env, u"__url");
  jstring text = WStringToJString(env, u"some text to index");
  EXPECT_EQ(call(document, "setText", "(Ljava/lang/String;)V", text), std::nullopt);
  // Without "__url" the collection refuses the document: it stays.
  EXPECT_EQ(call(java, "addDocument", "(Lcom/toveld/DocumentBase;)V", document), std::nullopt);
  const jmethodID length = MethodOf(env, document, "getTextLength", "()I");
  // The 18 characters of the text are still there, so the Java object kept its native document and
  // can be added again.
  EXPECT_EQ(env->CallIntMethod(document, length), 18);
  EXPECT_EQ(call(document, "addAttribute", "(Ljava/lang/String;Ljava/lang/String;)V", key, url), std::nullopt);
  EXPECT_EQ(call(java, "addDocument", "(Lcom/toveld/DocumentBase;)V", document), std::nullopt);
  news->Flush(false);  // the index has written and freed the document
  // The Java object is still alive but has lost its native document, so it answers 0 instead of
  // reading freed memory.
  EXPECT_EQ(env->CallIntMethod(document, length), 0);
  EXPECT_EQ(call(java, "addDocument", "(Lcom/toveld/DocumentBase;)V", static_cast<jobject>(nullptr)),
            "com.toveld.server.ServerException: Null argument passed to CustomCrawler.addDocument");

  // Frees the native crawler while `java` keeps the Java object reachable, as a Java thread
  // holding on to it would.
  crawler = nullptr;
  // Counting for a vanished crawler is silently ignored, whereas a call that must return something
  // about the crawler raises an exception.
  EXPECT_EQ(call(java, "incrementNumberOfNewDocuments", "()V"), std::nullopt);
  env->CallObjectMethod(java, MethodOf(env, java, "getName", "()Ljava/lang/String;"));
  EXPECT_EQ(TakeJavaException(env),
            "com.toveld.server.ServerException: The crawler of this Java crawler object no longer exists");
  // With its crawler gone this raises an exception too, unlike the closed natives in the next
  // test, where it answers false.
  env->CallBooleanMethod(java, MethodOf(env, java, "continueCrawl", "()Z"));
  EXPECT_NE(TakeJavaException(env), std::nullopt);
  for (jobject local : {java, document, static_cast<jobject>(url), static_cast<jobject>(key),
                        static_cast<jobject>(text)}) {
    env->DeleteLocalRef(local);
  }
}

// Once the server stops, a crawl's continuation test answers false, so
// that the crawl ends as a stopped one; the other natives refuse the call.
TEST_F(JavaCrawlerTest, ContinueCrawlAnswersFalseOnceTheNativesAreClosed) {
  Ref<ICrawler> crawler = Create();
  jobject java = NewestJavaCrawler();
  // The closing applies to the whole process, so it is undone even when a check fails. Being
  // declared after `crawler`, this reopens the natives before the crawler is destroyed.
  struct Reopen {
    ~Reopen() { ReopenJavaNativesForTesting(); }
  } reopen;
  // The error given here is the one refused natives raise later, which is why getName below is
  // compared with its message.
  EXPECT_TRUE(CloseJavaNatives(ServerRuntimeError(kErrorServerStopping), std::chrono::seconds(30)));
  // No exception may accompany the false, or the Java loop would end as a failed crawl instead of
  // a stopped one.
  EXPECT_EQ(env->CallBooleanMethod(java, MethodOf(env, java, "continueCrawl", "()Z")), JNI_FALSE);
  EXPECT_EQ(TakeJavaException(env), std::nullopt);
  env->CallObjectMethod(java, MethodOf(env, java, "getName", "()Ljava/lang/String;"));
  EXPECT_EQ(TakeJavaException(env), "com.toveld.server.ServerException: " +
                                        ToUtf8String(ServerRuntimeError(kErrorServerStopping).message));
  env->DeleteLocalRef(java);
}

}  // namespace
}  // namespace Toveld::Testing

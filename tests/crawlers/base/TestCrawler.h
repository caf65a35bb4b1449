// TestCrawler: a crawler type for tests of the crawler base, whose crawl is
// scripted step by step by the test, over TestCrawlerCollection, a
// collection stand-in over a folder that records what crawlers ask of it.
//
//   TestCrawlerCollection collection(folder.WidePath());
//   Ref<TestCrawler> crawler = TestCrawler::Create(collection, u"web");
//   crawler->Start(false);
//   EXPECT_TRUE(crawler->Step());     // one unit of work: it goes on
//   crawler->Stop();
//   EXPECT_FALSE(crawler->Step());    // the continuation test says stop
//   EXPECT_TRUE(crawler->WaitStopped());
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "crawlers/base/CrawlerImpl.h"
#include "platform/sync/Event.h"
#include "runtime/Directory.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/ThreadProbe.h"

namespace Toveld::Testing {

class TestCrawlerCollection final : public CrawlerCollectionInterface {
 public:
  // The collection "News" over `folder` (created when missing).
  explicit TestCrawlerCollection(const WString& folder);

  void RemoveDocumentsByAttribute(const WString& name, const WString& value) override;
  // Recorded as a removal by "__url".
  void RemoveDocument(const WString& url) override { RemoveDocumentsByAttribute(u"__url", url); }
  void SetUrlMapping(const WString&, const WString&) override {}
  void Optimize(bool) override { ++optimizes; }
  void Flush(bool) override { ++flushes; }
  int32_t AddDocument(IDocumentBase*) override { return 4; }
  Ref<Directory> GetDirectory() override { return directory; }
  // Raises 2 when `refuseAcquire` is set.
  void Acquire() override;
  void Release() override { ++releases; }
  // The crawler base never lists values.
  StringArrayRange GetDocumentsWithAttribute(const WString&, const WString&) override {
    throw std::logic_error("not offered by the test collection");
  }
  LogSink* GetLogSink() override { return &log; }
  AttributeAndFieldManager* GetAttributeAndFieldManager() override { return &attributes; }
  WString GetName() override { return u"News"; }
  void AddCrawler(Ref<ICrawler>) override {}

  // The removals asked, as (attribute, value).
  std::vector<std::pair<WString, WString>> Removals();

  Ref<Directory> directory;
  CapturingLogSink log;
  TestAttributeManager attributes;
  std::atomic<int> optimizes{0};
  std::atomic<int> flushes{0};
  std::atomic<int> acquires{0};
  std::atomic<int> releases{0};
  std::atomic<bool> refuseAcquire{false};

 private:
  std::mutex mutex_;
  std::vector<std::pair<WString, WString>> removals_;
};

class TestCrawler final : public CrawlerImpl<ICrawler> {
 public:
  static constexpr int32_t kType = 120;

  // A new crawler initialized from `settings` (the name "web" by default).
  static Ref<TestCrawler> Create(TestCrawlerCollection& collection, const CrawlerSettings& settings);
  static Ref<TestCrawler> Create(TestCrawlerCollection& collection, const WString& name);
  // The crawler `name` restored from its ".crawler" file, as the registry
  // does: the type id, then the rest. The stream's errors pass on.
  static Ref<TestCrawler> Load(TestCrawlerCollection& collection, const WString& name);

  explicit TestCrawler(CrawlerCollectionInterface* collection) : CrawlerImpl(collection) {}

  // Lets the crawl run one unit of work: it runs the continuation test and
  // reports its answer (the crawl ends, through FinishCrawl, after false).
  // False also when the crawl thread did not answer within `waitMs` (it
  // is blocked, or no crawl runs).
  bool Step(uint32_t waitMs = kLongWaitMs) {
    Ask();
    return Answer(waitMs);
  }
  // The two halves of Step, for a step that blocks: Ask, then Answer once
  // the crawl may go on.
  void Ask() { stepAsked_.Set(); }
  bool Answer(uint32_t waitMs = kLongWaitMs);
  // Waits for the crawl thread to end (the crawler stopped and the
  // collection use given back).
  bool WaitStopped();

  void DeclareAttributes(AttributeAndFieldManager*) override {}
  // Both arrive at `waiter` first.
  void RemoveCrawledArticles() override;
  bool WaitForCrawlThreads(std::chrono::steady_clock::time_point deadline) override;

  static constexpr uint32_t kLongWaitMs = 20000;

  // Set by the test: the crawl throws at once; no thread can start.
  std::atomic<bool> crawlThrows{false};
  std::atomic<bool> failThreadStart{false};
  // Set by the test before Start: the crawl runs its continuation tests
  // one after another without waiting for steps, until told to stop.
  std::atomic<bool> freeRunning{false};
  // With freeRunning: the crawl runs out of work after that many units
  // (negative: never); a crawl that runs out of work unstopped ran to its
  // end, and its start becomes the last crawl time.
  std::atomic<int> unitsOfWork{-1};
  // Set by the test before Start: once the crawl has ended (stopped), its
  // thread signals `tailReached` and waits for `tailRelease` before
  // returning, as a crawl still writing its statistics would.
  std::atomic<bool> holdTail{false};
  Event tailReached{EventReset::Auto};
  Event tailRelease{EventReset::Auto};
  // The last thread that called RemoveCrawledArticles or
  // WaitForCrawlThreads, which wait for a crawl thread that still runs:
  // a test sees it wait there.
  ThreadProbe waiter;
  // What the crawler saw.
  std::atomic<int> crawls{0};
  // Crawls that ended by an error at their end (FinishCrawl).
  std::atomic<int> crawlErrors{0};
  std::atomic<bool> lastSmartRecrawl{false};
  std::atomic<int> crawlStateRemovals{0};
  std::atomic<int> threadsEnded{0};

  using CrawlerImpl::GetDocumentsRemoved;
  // Rules as a file of an earlier version kept them, past the setter's
  // checks.
  using CrawlerImpl::ReplaceFilterRules;

 protected:
  void Run(void* argument) override;
  bool StartCrawlThread(bool smartRecrawl) override;
  void Crawl(bool smartRecrawl) override;
  void RemoveCrawlState() override { ++crawlStateRemovals; }
  int32_t GetCrawlerType() override { return kType; }

 private:
  Event stepAsked_{EventReset::Auto};
  Event stepDone_{EventReset::Auto};
  std::atomic<bool> stepAnswer_{false};
  Event threadEnded_{EventReset::Auto};
};

}  // namespace Toveld::Testing

/*
 * Scripts a crawl from the test's thread. Ask sets one event, and the crawl thread wakes, runs its
 * continuation test, stores the result and sets a second event that Answer waits on. Once a test
 * says no, the loop ends and FinishCrawl gets the start time, or nothing after a stop. Run signals
 * the thread's end last.
 */
#include "tests/crawlers/base/TestCrawler.h"

#include <optional>
#include <thread>

#include "crawlers/base/CrawlTime.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {

TestCrawlerCollection::TestCrawlerCollection(const WString& folder) : directory(MakeFSDirectory(folder, false)) {}

void TestCrawlerCollection::RemoveDocumentsByAttribute(const WString& name, const WString& value) {
  std::lock_guard lock(mutex_);
  removals_.emplace_back(name, value);
}

void TestCrawlerCollection::Acquire() {
  // Thrown before the count, so a refused call leaves `acquires` unchanged.
  if (refuseAcquire) throw ServerRuntimeError(kErrorCollectionDisabled, GetName());
  ++acquires;
}

std::vector<std::pair<WString, WString>> TestCrawlerCollection::Removals() {
  std::lock_guard lock(mutex_);
  return removals_;
}

Ref<TestCrawler> TestCrawler::Create(TestCrawlerCollection& collection, const CrawlerSettings& settings) {
  Ref<TestCrawler> crawler = MakeRef<TestCrawler>(&collection);
  crawler->InitializeCrawler(&settings);
  return crawler;
}

Ref<TestCrawler> TestCrawler::Create(TestCrawlerCollection& collection, const WString& name) {
  return Create(collection, CrawlerSettings(name));
}

Ref<TestCrawler> TestCrawler::Load(TestCrawlerCollection& collection, const WString& name) {
  Ref<InputStream> in = collection.directory->OpenInput(name + u".crawler");
  // Reads past the type id, so that InitializeFromStream begins at the data after it.
  in->ReadVInt();
  Ref<TestCrawler> crawler = MakeRef<TestCrawler>(&collection);
  crawler->InitializeFromStream(in);
  return crawler;
}

void TestCrawler::RemoveCrawledArticles() {
  waiter.Arrive();
  CrawlerImpl::RemoveCrawledArticles();
}

bool TestCrawler::WaitForCrawlThreads(std::chrono::steady_clock::time_point deadline) {
  waiter.Arrive();
  return CrawlerImpl::WaitForCrawlThreads(deadline);
}

// A timeout gives false without reading `stepAnswer_`, which may still hold an earlier step's
// answer.
bool TestCrawler::Answer(uint32_t waitMs) { return stepDone_.Wait(waitMs) && stepAnswer_; }

bool TestCrawler::WaitStopped() { return threadEnded_.Wait(kLongWaitMs); }

void TestCrawler::Run(void* argument) {
  // Holds a reference, because members are still used after the base Run returns.
  Ref<TestCrawler> self(this);
  CrawlerImpl::Run(argument);
  ++threadsEnded;
  threadEnded_.Set();
}

bool TestCrawler::StartCrawlThread(bool smartRecrawl) {
  return !failThreadStart && CrawlerImpl::StartCrawlThread(smartRecrawl);
}

void TestCrawler::Crawl(bool smartRecrawl) {
  ++crawls;
  lastSmartRecrawl = smartRecrawl;
  const int32_t start = CrawlTimeNow();
  if (crawlThrows) throw ServerRuntimeError(kErrorFileNotFound, u"root");
  for (int done = 0, more = 1; more; ++done) {
    if (freeRunning) {
      // With unitsOfWork 2, passes 0 and 1 ask ShouldContinue; pass 2 ends the loop without
      // asking.
      more = (unitsOfWork < 0 || done < unitsOfWork) && ShouldContinue();
      std::this_thread::yield();
      continue;
    }
    stepAsked_.Wait();
    more = ShouldContinue();
    // Stored before the signal, so the woken Answer reads this step's result.
    stepAnswer_ = more != 0;
    stepDone_.Set();
  }
  std::optional<int32_t> complete;
  if (!StopAsked()) complete = start;
  if (!FinishCrawl(complete)) ++crawlErrors;
  if (holdTail) {
    tailReached.Set();
    tailRelease.Wait();
  }
}

}  // namespace Toveld::Testing

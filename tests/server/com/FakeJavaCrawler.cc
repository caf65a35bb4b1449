/*
 * Simulates a crawl with one thread and two locks. objectLock_ stands for the crawler's own lock,
 * held shared for a whole crawl and exclusively by a reinitialisation, while mutex_ guards the
 * status, flags, events and schedules and is held only briefly. Waiting on changed_ gives up
 * mutex_ but not objectLock_, so status calls and tests can go on during a crawl. No thread may
 * wait for objectLock_ while it holds mutex_, or the crawl could not end.
 */
#include "tests/server/com/FakeJavaCrawler.h"

#include <algorithm>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {

// Destroying a joinable std::thread terminates the process, so the crawl is told to end and then
// joined. mutex_ must not be held during the join, because RunCrawl needs it to finish.
FakeJavaCrawler::~FakeJavaCrawler() {
  FinishCrawl();
  if (crawl_.joinable()) crawl_.join();
}

CrawlerStatus FakeJavaCrawler::GetStatus() {
  std::lock_guard guard(mutex_);
  return status_;
}

void FakeJavaCrawler::Stop() {
  std::lock_guard guard(mutex_);
  // Stop does not end the crawl: the status stays at stopping until FinishCrawl lets RunCrawl set
  // it to stopped.
  if (status_ == CRAWLER_RUNNING) status_ = CRAWLER_STOPPING;
}

void FakeJavaCrawler::Pause() {
  std::lock_guard guard(mutex_);
  if (status_ == CRAWLER_RUNNING) status_ = CRAWLER_PAUSED;
}

void FakeJavaCrawler::Resume() {
  std::lock_guard guard(mutex_);
  if (status_ == CRAWLER_PAUSED) status_ = CRAWLER_RUNNING;
}

void FakeJavaCrawler::Start(bool) {
  std::lock_guard guard(mutex_);
  if (status_ != CRAWLER_STOPPED) return;
  status_ = CRAWLER_RUNNING;
  // Joining under mutex_ cannot deadlock: RunCrawl sets the stopped status and keeps mutex_ until
  // it returns, so a thread seen as stopped no longer needs it.
  if (crawl_.joinable()) crawl_.join();
  // Clears the flag of an earlier FinishCrawl before the thread starts; otherwise the new crawl
  // would end at once.
  finish_ = false;
  crawl_ = std::thread([this] { RunCrawl(); });
}

void FakeJavaCrawler::RunCrawl() {
  std::shared_lock reading(objectLock_);
  std::unique_lock guard(mutex_);
  crawling_ = true;
  changed_.notify_all();
  changed_.wait(guard, [&] { return finish_; });
  crawling_ = false;
  status_ = CRAWLER_STOPPED;
  // Pushed directly because Record would lock mutex_ a second time. The reader lock is still held
  // here, so a waiting writer can record "reinitialized" only after this event.
  events_.push_back("crawl ended");
  changed_.notify_all();
}

void FakeJavaCrawler::GetScheduledTimes(std::vector<CrawlSchedule>& schedules) {
  std::lock_guard guard(mutex_);
  schedules = schedules_;
}

int32_t FakeJavaCrawler::AddCrawlSchedule(int32_t type, int32_t param, int32_t hour, int32_t minute) {
  std::lock_guard guard(mutex_);
  schedules_.push_back({type, param, hour, minute, nextScheduleId_});
  // Ids start at 0 and are not reused, even after RemoveAllSchedules.
  return nextScheduleId_++;
}

bool FakeJavaCrawler::RemoveCrawlSchedule(int32_t scheduleId) {
  std::lock_guard guard(mutex_);
  const auto found = std::find_if(schedules_.begin(), schedules_.end(),
                                  [&](const CrawlSchedule& schedule) { return schedule.scheduleId == scheduleId; });
  if (found == schedules_.end()) return false;
  schedules_.erase(found);
  return true;
}

void FakeJavaCrawler::RemoveAllSchedules() {
  std::lock_guard guard(mutex_);
  schedules_.clear();
}

void FakeJavaCrawler::GetParameterInfo(std::vector<JavaCrawlerParameterInfo>& described) {
  std::shared_lock reading(objectLock_);
  if (failParameters) throw ServerRuntimeError(kErrorInternal);
  described = parameters;
}

// The target needs room for all eight values of `statistics`.
void FakeJavaCrawler::GetCrawlStats(int32_t* copy) {
  if (copy == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"GetCrawlStats (Java Crawler)");
  std::copy(statistics.begin(), statistics.end(), copy);
}

void FakeJavaCrawler::ReinitializeCrawler() {
  // Record releases mutex_ before the writer lock is requested, so the crawl can still end while
  // this call waits.
  Record("reinitialize asked");
  std::unique_lock writing(objectLock_);
  Record("reinitialized");
}

void FakeJavaCrawler::WaitUntilCrawling() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [&] { return crawling_; });
}

// Events are not cleared, so one that has already happened satisfies the wait at once. There is no
// timeout.
void FakeJavaCrawler::WaitForEvent(const std::string& event) {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
}

void FakeJavaCrawler::FinishCrawl() {
  std::lock_guard guard(mutex_);
  finish_ = true;
  changed_.notify_all();
}

std::vector<std::string> FakeJavaCrawler::Events() {
  std::lock_guard guard(mutex_);
  return events_;
}

void FakeJavaCrawler::Record(const std::string& event) {
  std::lock_guard guard(mutex_);
  events_.push_back(event);
  changed_.notify_all();
}

}  // namespace Toveld::Testing

// FakeJavaCrawler: a core Java crawler without a Java VM, for the tests of
// the crawler objects. Its settings and schedules live in memory; the
// status moves as a crawler's does (Start only when stopped, Stop when
// running becomes stopping, Pause when running, Resume when paused).
//
// Start runs a crawl thread that holds the reader side of the crawler's
// lock until FinishCrawl; ReinitializeCrawler takes the writer side, so it
// waits for that crawl. `events` records "reinitialize asked", "crawl
// ended" and "reinitialized" in the order they happened.
//
// GetParameterInfo hands out `parameters`, or raises 3 when
// `failParameters` is set. GetCrawlStats copies `statistics`.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "crawlers/interfaces/IJavaCrawler.h"

namespace Toveld::Testing {

class FakeJavaCrawler final : public IJavaCrawler {
 public:
  FakeJavaCrawler(WString name, int32_t type) : name_(std::move(name)), type_(type) {}
  ~FakeJavaCrawler() override;

  void InitializeFromStream(Ref<InputStream>) override {}
  void InitializeCrawler(const CrawlerSettings*) override {}
  CrawlerStatus GetStatus() override;
  WString GetName() override { return name_; }
  int32_t GetLastCrawlTime() override { return lastCrawlTime; }
  int32_t GetType() override { return type_; }
  int32_t GetDefaultLanguage() override { return language_; }
  bool GetOptimizeAfterCrawl() override { return optimize_; }
  int32_t GetDefaultCharacterEncoding() override { return encoding_; }
  bool GetDeleteOnMissingSource() override { return deleteMissing_; }
  void SetDeleteOnMissingSource(bool value) override { deleteMissing_ = value; }
  void SetOptimizeAfterCrawl(bool value) override { optimize_ = value; }
  void SetDefaultLanguage(int32_t language) override { language_ = language; }
  void SetDefaultCharacterEncoding(int32_t encoding) override { encoding_ = encoding; }
  void Stop() override;
  void Pause() override;
  void Resume() override;
  void Start(bool smartRecrawl) override;
  void RemoveCrawledArticles() override {}
  void ReloadFilters() override {}
  std::vector<std::string> GetURLFilters() override { return {}; }
  void SetURLFilters(const std::vector<std::string>&) override {}
  void GetScheduledTimes(std::vector<CrawlSchedule>& schedules) override;
  int32_t AddCrawlSchedule(int32_t type, int32_t param, int32_t hour, int32_t minute) override;
  bool RemoveCrawlSchedule(int32_t scheduleId) override;
  void RemoveAllSchedules() override;
  int32_t GetNextScheduledTime() override { return 0; }
  void DeclareAttributes(AttributeAndFieldManager*) override {}

  void InitializeJavaCrawler(const JavaCrawlerSettings*) override {}
  void GetParameterInfo(std::vector<JavaCrawlerParameterInfo>& described) override;
  void SetParameterValues(const std::vector<ParameterValue>&) override {}
  void GetCrawlStats(int32_t* copy) override;
  void ReinitializeCrawler() override;

  // Blocks until the crawl thread holds the lock.
  void WaitUntilCrawling();
  // Blocks until `events` holds `event`.
  void WaitForEvent(const std::string& event);
  // Lets the crawl thread end its crawl.
  void FinishCrawl();
  std::vector<std::string> Events();

  int32_t lastCrawlTime = 0;
  std::vector<JavaCrawlerParameterInfo> parameters;
  bool failParameters = false;
  std::array<int32_t, 8> statistics{};

 private:
  void Record(const std::string& event);
  void RunCrawl();

  const WString name_;
  const int32_t type_;
  int32_t language_ = 0;
  bool optimize_ = false;
  int32_t encoding_ = 0;
  bool deleteMissing_ = false;

  std::shared_mutex objectLock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_.
  CrawlerStatus status_ = CRAWLER_STOPPED;
  bool crawling_ = false;
  bool finish_ = false;
  std::vector<std::string> events_;
  std::vector<CrawlSchedule> schedules_;
  int32_t nextScheduleId_ = 0;
  std::thread crawl_;
};

}  // namespace Toveld::Testing

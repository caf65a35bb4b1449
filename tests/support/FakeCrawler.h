// FakeCrawler: a crawler that crawls nothing, for collection tests: it
// keeps its settings in memory, counts RemoveCrawledArticles (which raises
// 3 when `failRemoval` is set) and declares one attribute, its name and
// "_seen", owned by itself. Start counts its calls, remembers the flag and
// makes a stopped crawler `status` running; nothing else moves `status`.
//
// FakeCrawlerTypes: a crawler-type hook that knows the type kType only
// ("Fake"): it creates FakeCrawlers and restores none (a ".crawler" file
// raises 10, as an unknown type does). Install it with a
// CrawlerTypeHookScope.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "collections/CrawlerTypeHook.h"
#include "crawlers/interfaces/ICrawler.h"

namespace Toveld::Testing {

class FakeCrawler final : public ICrawler {
 public:
  FakeCrawler(WString name, int32_t type) : name_(std::move(name)), type_(type) {}

  void InitializeFromStream(Ref<InputStream>) override {}
  void InitializeCrawler(const CrawlerSettings*) override {}
  CrawlerStatus GetStatus() override { return status; }
  WString GetName() override { return name_; }
  int32_t GetLastCrawlTime() override { return 1000; }
  int32_t GetType() override { return type_; }
  int32_t GetDefaultLanguage() override { return 0; }
  bool GetOptimizeAfterCrawl() override { return true; }
  int32_t GetDefaultCharacterEncoding() override { return 0; }
  bool GetDeleteOnMissingSource() override { return true; }
  void SetDeleteOnMissingSource(bool) override {}
  void SetOptimizeAfterCrawl(bool) override {}
  void SetDefaultLanguage(int32_t) override {}
  void SetDefaultCharacterEncoding(int32_t) override {}
  void Stop() override {}
  void Pause() override {}
  void Resume() override {}
  void Start(bool smartRecrawl) override;
  void RemoveCrawledArticles() override;
  void ReloadFilters() override {}
  std::vector<std::string> GetURLFilters() override { return {}; }
  void SetURLFilters(const std::vector<std::string>&) override {}
  void GetScheduledTimes(std::vector<CrawlSchedule>& schedules) override { schedules.clear(); }
  int32_t AddCrawlSchedule(int32_t, int32_t, int32_t, int32_t) override { return 0; }
  bool RemoveCrawlSchedule(int32_t) override { return false; }
  void RemoveAllSchedules() override {}
  int32_t GetNextScheduledTime() override { return 2000; }
  void DeclareAttributes(AttributeAndFieldManager* attributes) override;

  std::atomic<CrawlerStatus> status{CRAWLER_STOPPED};
  std::atomic<int> starts{0};
  std::atomic<bool> lastSmartRecrawl{false};
  std::atomic<int> removals{0};
  std::atomic<bool> failRemoval{false};

 private:
  const WString name_;
  const int32_t type_;
};

class FakeCrawlerTypes final : public CrawlerTypeHook {
 public:
  static constexpr int32_t kType = 150;

  Ref<ICrawler> CreateCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection) override;
  Ref<ICrawler> LoadCrawler(int32_t type, const Ref<InputStream>& stream,
                            CrawlerCollectionInterface* collection) override;
  Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler,
                                          CrawlerCollectionInterface* collection) override;
};

}  // namespace Toveld::Testing

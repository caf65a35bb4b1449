// RemoteDirCrawlerImpl: a directory crawler of a collection on another
// server, as the remote collection hands it out (RemoteCollectionImpl.h).
//
// Every operation that reads or changes the crawler is one exchange with
// object kind 2, the collection's handle and the operation's code, the
// crawler's name first among the arguments. Answered here without sending:
// GetName (the name), GetType (1, directory, whatever the other side's
// crawler is), GetURLFilters (empty); InitializeFromStream,
// InitializeCrawler, ReloadFilters, SetURLFilters, DeclareAttributes and
// InitializeDirCrawler do nothing. GetRootDirectory and GetVirtualMapping
// return the fetched text itself; the proxy keeps no copy of any setting.
//
// The other server looks the crawler up anew for every request: calls of a
// proxy whose crawler is gone fail with 41, of one whose crawler is not a
// directory crawler with 42. Every remote operation raises the errors of
// the exchange (RemoteEndpoint.h) and those the other server answers with;
// GetCrawlStats raises 43 for a null target before sending. Thread-safety:
// no state changes after construction; calls run in parallel, each on its
// own connection.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "collections/remote/RemoteEndpoint.h"
#include "crawlers/interfaces/IDirCrawler.h"

namespace Toveld {

class RemoteDirCrawlerImpl final : public IDirCrawler {
 public:
  // Sends nothing.
  RemoteDirCrawlerImpl(RemoteEndpoint endpoint, WString name)
      : endpoint_(std::move(endpoint)), name_(std::move(name)) {}

  void InitializeFromStream(Ref<InputStream>) override {}
  void InitializeCrawler(const CrawlerSettings*) override {}
  CrawlerStatus GetStatus() override;
  WString GetName() override { return name_; }
  int32_t GetLastCrawlTime() override;
  int32_t GetType() override { return 1; }
  int32_t GetDefaultLanguage() override;
  bool GetOptimizeAfterCrawl() override;
  int32_t GetDefaultCharacterEncoding() override;
  bool GetDeleteOnMissingSource() override;
  void SetDeleteOnMissingSource(bool value) override;
  void SetOptimizeAfterCrawl(bool value) override;
  void SetDefaultLanguage(int32_t language) override;
  void SetDefaultCharacterEncoding(int32_t encoding) override;
  void Stop() override;
  void Pause() override;
  void Resume() override;
  void Start(bool smartRecrawl) override;
  void RemoveCrawledArticles() override;
  void ReloadFilters() override {}
  std::vector<std::string> GetURLFilters() override { return {}; }
  void SetURLFilters(const std::vector<std::string>&) override {}
  void GetScheduledTimes(std::vector<CrawlSchedule>& schedules) override;
  int32_t AddCrawlSchedule(int32_t type, int32_t param, int32_t hour, int32_t minute) override;
  bool RemoveCrawlSchedule(int32_t scheduleId) override;
  void RemoveAllSchedules() override;
  int32_t GetNextScheduledTime() override;
  void DeclareAttributes(AttributeAndFieldManager*) override {}

  void InitializeDirCrawler(const DirCrawlerSettings*) override {}
  WString GetRootDirectory() override;
  WString GetVirtualMapping() override;
  bool IsRecursive() override;
  void SetVirtualMapping(const WString& mapping) override;
  void SetRootDirectory(const WString& folder) override;
  void SetRecursive(bool recursive) override;
  // Fills the 12 entries; entry 8 (duplicates), which does not travel, is 0.
  void GetCrawlStats(int32_t* statistics) override;

 private:
  // One exchange of `code`: the name, then what `write` writes.
  template <typename Write, typename Read>
  void Exchange(uint32_t code, Write&& write, Read&& read) {
    endpoint_.Exchange(
        kRemoteDirCrawler, code,
        [&](Util::oXDR_Stream& out) {
          out.WriteString(name_);
          write(out);
        },
        std::forward<Read>(read));
  }
  void Send(uint32_t code);
  void SendInt(uint32_t code, int32_t value);
  void SendBool(uint32_t code, bool value);
  void SendText(uint32_t code, const WString& text);
  int32_t GetInt(uint32_t code);
  bool GetBool(uint32_t code);
  WString GetText(uint32_t code);

  const RemoteEndpoint endpoint_;
  const WString name_;
};

}  // namespace Toveld

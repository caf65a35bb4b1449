// WebCrawlerImpl: the crawler of one web site (type 0, "Web Crawler").
// From its root URL it fetches pages one at a time through its transport,
// obeys robots.txt and the filter rules, parses each page through the
// parser host, indexes it, follows its links, and keeps a crawl state
// between crawls so that the next crawl tells new, modified, unchanged,
// duplicate and failed pages apart (CrawlState).
//
// Its part of the ".crawler" file, after the base's (CrawlerImpl.h), in
// the stream encodings, version 5:
//   version, RootURL (VInt byte count, bytes), DisallowURLsToCGI,
//   DisallowURLsWithQuery, AgentName (bytes), MaxSimultaneousConnections,
//   NumberOfRetries, HTTPConnectionTimeout, SleepTimeBetweenRequests,
//   IgnoreRobotsTxt, IgnoreDocumentDirectives, IndexSSL, ProxyName (bytes),
//   ProxyUserName (String), ProxyPassword (String, StoredSecret.h),
//   DisallowFrontPageDirs, FilterLotusDominoLinks, MaxHopsFromRoot,
//   ManuallyDeleteOldDocuments; flags and numbers as VInts.
// Before 5, right after RootURL, a VInt count of filter rule strings
// (bytes) that load hands to SetURLFilters; before 4 the proxy user and
// password are legacy wide strings. A part cut short keeps what was read
// and the defaults for the rest.
//
// The root: "http://" goes in front of one that names no scheme; the crawl
// fetches http pages only, so one of another scheme ("https://") is
// refused (84), changing nothing. The texts that go into requests (the
// root URL, the agent name, the proxy's name, user and password) hold no
// control character (87: a line break would add a header of the client's
// own), and the connection timeout and the hops from the root are not
// negative (91); a setter refuses the rest, changing nothing.
//
// Failures: a page that answers 400 to 499 is an error (CrawlState); so is
// one whose fetch fails otherwise (no answer, a status from 500 up or
// below 200), and one whose cause may pass (a server error, no connection,
// a time-out, a reset, a transfer cut short) stays in the crawl state, so
// that the next crawl asks for it again. Each is told at level 1 with its
// URL and cause; a root that gave no answer at all, or that redirects where
// the crawl does not follow (another site, another scheme), goes to the
// general log too (ReportUnreachableRoot). A robots.txt that answers a server error, or
// gives no answer, is an error too, and the crawl then fetches no page of
// the site: its crawl state and page cache stay as they were, and the next
// crawl asks again. A crawl logs its start and its end with its counts at
// level 1 (CrawlLog).
//
// Statistics: the start and end times, then the crawl state's counters
// (CrawlState), all 0 at the start of each crawl. Processed counts the pages
// the crawl goes on to fetch. ".stats": the 12 statistics
// (kWebCrawlStatistics) as VInts; unreadable, they are all 0.
//
// Thread-safety: as CrawlerImpl. The crawl thread creates and deletes the
// crawl state, and other threads read its counters (GetCrawlStats), under
// the crawler lock; the statistics are guarded by it too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "crawlers/base/CrawlerImpl.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/web/CrawlRecord.h"
#include "crawlers/urls/RobotsRules.h"
#include "crawlers/web/CrawlState.h"
#include "crawlers/web/WebCrawlerSettings.h"
#include "crawlers/web/WebCrawlerTransport.h"

namespace Toveld {

// The version of the web part that Save writes.
inline constexpr uint32_t kWebCrawlerFileVersion = 5;
// The crawler type of a web crawler.
inline constexpr int32_t kWebCrawlerType = 0;

class WebCrawlerImpl final : public CrawlerImpl<IWebCrawler> {
 public:
  // The settings' defaults; no transport until settings are taken or
  // loaded.
  explicit WebCrawlerImpl(CrawlerCollectionInterface* collection);
  ~WebCrawlerImpl() override;

  void DeclareAttributes(AttributeAndFieldManager* attributes) override;

  void InitializeWebCrawler(const WebCrawlerSettings* settings) override;

  std::string GetRootURL() override;
  bool GetDisallowURLsToCGI() override;
  bool GetDisallowURLsWithQuery() override;
  bool GetDisallowFrontPageDirs() override;
  bool GetFilterLotusDominoLinks() override;
  std::string GetAgentName() override;
  int32_t GetMaxSimultaneousConnections() override;
  int32_t GetNumberOfRetries() override;
  int32_t GetHTTPConnectionTimeout() override;
  int32_t GetSleepTimeBetweenRequests() override;
  bool GetIgnoreRobotsTxt() override;
  bool GetIgnoreDocumentDirectives() override;
  bool GetIndexSSL() override;
  std::string GetProxyName() override;
  WString GetProxyUserName() override;
  WString GetProxyPassword() override { return WString(); }
  int32_t GetMaxHopsFromRoot() override;
  bool GetManuallyDeleteOldDocuments() override;

  void SetRootURL(const std::string& url) override;
  void SetDisallowURLsToCGI(bool value) override;
  void SetDisallowURLsWithQuery(bool value) override;
  void SetDisallowFrontPageDirs(bool value) override;
  void SetFilterLotusDominoLinks(bool value) override;
  void SetAgentName(const std::string& agent) override;
  void SetMaxSimultaneousConnections(int32_t connections) override;
  void SetNumberOfRetries(int32_t retries) override;
  void SetHTTPConnectionTimeout(int32_t timeout) override;
  void SetSleepTimeBetweenRequests(int32_t sleep) override;
  void SetIgnoreRobotsTxt(bool value) override;
  void SetIgnoreDocumentDirectives(bool value) override;
  void SetIndexSSL(bool value) override;
  void SetProxyName(const std::string& proxy) override;
  void SetProxyUserName(const WString& user) override;
  void SetProxyPassword(const WString& password) override;
  void SetMaxHopsFromRoot(int32_t hops) override;
  void SetManuallyDeleteOldDocuments(bool value) override;

  // While a crawl runs, entries 2 to 11 are its live counters.
  void GetCrawlStats(int32_t* statistics) override;
  WString GetPathToDB() override;

  // A new crawler of `settings` on `collection`, its ".crawler" written.
  static Ref<ICrawler> CreateFromSettings(const WebCrawlerSettings* settings, CrawlerCollectionInterface* collection);

 protected:
  void Save(OutputStream& out) override;
  void Load(InputStream& in) override;
  void Crawl(bool smartRecrawl) override;
  // Deletes the crawl state's files and the working folder; the crawl
  // database and the page cache stay.
  void RemoveCrawlState() override;
  int32_t GetCrawlerType() override { return kWebCrawlerType; }
  // While a crawl runs, its live counters.
  void WriteStatistics() override;
  void SetCrawlEndTime(int32_t time) override;

 private:
  template <typename T>
  T Get(const T& field);
  template <typename T>
  void Set(T& field, const T& value);

  // Copies the web crawler's own settings (RootURL as it stands).
  // REQUIRES: lock_.
  void TakeSettings(const WebCrawlerSettings& settings);
  // The web part of ".crawler"; see the header.
  void LoadWebPart(InputStream& in);
  // Takes the transport the root asks for. REQUIRES: lock_.
  void ChooseTransport();
  // The collection folder's path, ending in '/'; raises 12 when the
  // collection does not keep its files in a folder.
  WString CollectionPath();

  // How far a crawl went: it ended before it asked for any page of its
  // own (robots.txt forbade them, the crawl state could not be made), or
  // after, or it ran to its end: every page fetched, the root reached,
  // neither stopped nor ended by an error. The index writes the pages taken
  // (IndexAfterCrawl) before the crawl state is committed; when it cannot,
  // the state is not (the previous one stays, so that the next crawl takes
  // those pages again), an error is counted and the crawl is not complete.
  enum class CrawlEnd { kBeforeItsPages, kIncomplete, kComplete };
  CrawlEnd CrawlLoop(bool smartRecrawl);
  // Reads the site's robots.txt into `robots`; a 404 (any answer from 201
  // to 499) gives no rules. False when the site is to be taken as
  // disallowing every page for this crawl: robots.txt answered a server
  // error or gave no answer at all (as RFC 9309 asks), which counts as an
  // error and is reported (ReportCrawlFailure; a site that gives no answer
  // cannot reach its root), and the next crawl asks again; or the crawl was
  // stopped meanwhile.
  bool ReadRobotsTxt(WebCrawlerTransport& transport, const std::string& root, const std::string& agent,
                     RobotsRules& robots);
  // Fetches and handles one page of the crawl (a smart recrawl asks for a
  // known page only if it changed); false when it is the root and it could
  // not be fetched, or redirects where the crawl does not follow.
  bool CrawlPage(CrawlState& state, CrawlRecord& record, bool smartRecrawl, bool ignoreDirectives,
                 UrlFilterList& filters);
  // The page path of a fetched page (status 2xx but 204).
  void IndexPage(CrawlState& state, CrawlRecord& record, const HttpReply& reply, bool ignoreDirectives,
                 UrlFilterList& filters);
  // Deletes the crawl state under the crawler lock, its counters taken
  // first.
  void DropCrawlState();

  // REQUIRES: lock_.
  void RefreshStatistics();
  void ReadStatistics();

  // Guarded by lock_; the defaults of WebCrawlerSettings until settings
  // are taken or loaded.
  std::string rootUrl_;
  bool disallowUrlsToCgi_;
  bool disallowUrlsWithQuery_;
  bool disallowFrontPageDirs_;
  bool filterLotusDominoLinks_;
  std::string agentName_;
  int32_t maxSimultaneousConnections_;
  int32_t numberOfRetries_;
  int32_t httpConnectionTimeout_;
  int32_t sleepTimeBetweenRequests_;
  bool ignoreRobotsTxt_;
  bool ignoreDocumentDirectives_;
  bool indexSsl_;
  std::string proxyName_;
  WString proxyUserName_;
  WString proxyPassword_;
  int32_t maxHopsFromRoot_;
  bool manuallyDeleteOldDocuments_;
  std::array<int32_t, kWebCrawlStatistics.count> statistics_{};
  // Present only while a crawl runs.
  std::unique_ptr<CrawlState> crawlState_;

  // The transport: the owned one, or the process's test transport.
  std::unique_ptr<WebCrawlerTransport> ownedTransport_;
  WebCrawlerTransport* transport_ = nullptr;
};

}  // namespace Toveld

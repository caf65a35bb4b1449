// IWebCrawler: a crawler of a web site: ICrawler's operations, then its
// own, in this order. WebCrawlerSettings extends CrawlerSettings with the
// web crawler's settings; the web crawler defines it.
//
// Every setter saves the ".crawler" file when the value changes. The proxy
// password is kept protected and never handed back: its getter returns an
// empty string.
#pragma once

#include <cstdint>
#include <string>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Text.h"

namespace Toveld {

struct WebCrawlerSettings;

class IWebCrawler : public ICrawler {
 public:
  // Takes the settings of a new web crawler. Raises 43
  // ("InitializeWebCrawler") for a null record and 84 for a root of
  // another scheme than http (as SetRootURL), changing nothing.
  virtual void InitializeWebCrawler(const WebCrawlerSettings* settings) = 0;

  virtual std::string GetRootURL() = 0;
  virtual bool GetDisallowURLsToCGI() = 0;
  virtual bool GetDisallowURLsWithQuery() = 0;
  virtual bool GetDisallowFrontPageDirs() = 0;
  virtual bool GetFilterLotusDominoLinks() = 0;
  virtual std::string GetAgentName() = 0;
  virtual int32_t GetMaxSimultaneousConnections() = 0;
  virtual int32_t GetNumberOfRetries() = 0;
  virtual int32_t GetHTTPConnectionTimeout() = 0;
  virtual int32_t GetSleepTimeBetweenRequests() = 0;
  virtual bool GetIgnoreRobotsTxt() = 0;
  virtual bool GetIgnoreDocumentDirectives() = 0;
  virtual bool GetIndexSSL() = 0;
  virtual std::string GetProxyName() = 0;
  virtual WString GetProxyUserName() = 0;
  // Always empty.
  virtual WString GetProxyPassword() = 0;
  virtual int32_t GetMaxHopsFromRoot() = 0;
  virtual bool GetManuallyDeleteOldDocuments() = 0;

  // A root without a scheme gets "http://" in front; one of another scheme
  // ("https://...") raises 84 naming it and changes nothing.
  virtual void SetRootURL(const std::string& url) = 0;
  virtual void SetDisallowURLsToCGI(bool value) = 0;
  virtual void SetDisallowURLsWithQuery(bool value) = 0;
  virtual void SetDisallowFrontPageDirs(bool value) = 0;
  virtual void SetFilterLotusDominoLinks(bool value) = 0;
  virtual void SetAgentName(const std::string& agent) = 0;
  virtual void SetMaxSimultaneousConnections(int32_t connections) = 0;
  virtual void SetNumberOfRetries(int32_t retries) = 0;
  virtual void SetHTTPConnectionTimeout(int32_t timeout) = 0;
  virtual void SetSleepTimeBetweenRequests(int32_t sleep) = 0;
  virtual void SetIgnoreRobotsTxt(bool value) = 0;
  virtual void SetIgnoreDocumentDirectives(bool value) = 0;
  virtual void SetIndexSSL(bool value) = 0;
  virtual void SetProxyName(const std::string& proxy) = 0;
  virtual void SetProxyUserName(const WString& user) = 0;
  virtual void SetProxyPassword(const WString& password) = 0;
  virtual void SetMaxHopsFromRoot(int32_t hops) = 0;
  virtual void SetManuallyDeleteOldDocuments(bool value) = 0;

  // Copies the 12 statistics (kWebCrawlStatistics) into `statistics`,
  // which has room for them. Raises 43 ("GetCrawlStats (Web Crawler)") for
  // a null pointer.
  virtual void GetCrawlStats(int32_t* statistics) = 0;
  // The path of the crawler's crawl database (its name and ".db").
  virtual WString GetPathToDB() = 0;
};

}  // namespace Toveld

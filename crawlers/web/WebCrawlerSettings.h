// WebCrawlerSettings: the settings of a new web crawler (IWebCrawler::
// InitializeWebCrawler): the shared ones, then the web crawler's own with
// their defaults.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "crawlers/interfaces/CrawlerSettings.h"
#include "runtime/Text.h"

namespace Toveld {

struct WebCrawlerSettings : CrawlerSettings {
  explicit WebCrawlerSettings(WString name) : CrawlerSettings(std::move(name)) {}

  // The start page; "http://" is put in front when it lacks it.
  std::string RootURL;
  // The optional filter groups (UrlFilterList).
  bool DisallowURLsToCGI = true;
  bool DisallowURLsWithQuery = true;
  bool DisallowFrontPageDirs = false;
  bool FilterLotusDominoLinks = false;
  // The HTTP user agent and the robots.txt agent name.
  std::string AgentName = "Toveld_Spider";
  // Kept and reported only: a crawl makes one transfer at a time and never
  // retries.
  int32_t MaxSimultaneousConnections = 1;
  int32_t NumberOfRetries = 1;
  // The connect time-out of each transfer, in seconds.
  int32_t HTTPConnectionTimeout = 20;
  // Kept and reported only: a crawl never waits between requests.
  int32_t SleepTimeBetweenRequests = 0;
  // Do not fetch robots.txt.
  bool IgnoreRobotsTxt = false;
  // Ignore a page's own index and follow directives.
  bool IgnoreDocumentDirectives = false;
  // Kept and reported only, as are the proxy settings: a crawl uses none.
  bool IndexSSL = false;
  std::string ProxyName;
  WString ProxyUserName;
  WString ProxyPassword;
  // Pages further than this many links from the root are not fetched.
  int32_t MaxHopsFromRoot = 0x7FFFFFFF;
  // Kept and reported only.
  bool ManuallyDeleteOldDocuments = false;
};

}  // namespace Toveld

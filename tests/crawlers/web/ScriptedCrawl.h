// ScriptedCrawl: a web crawl driven as the web crawler drives its crawl
// state, over a site whose pages are scripted (status, content fingerprint,
// links, redirect target) instead of fetched and parsed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "crawlers/web/CrawlState.h"
#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

struct ScriptedPage {
  int32_t status = 200;
  // The parsed document's fingerprint (status 200).
  uint64_t content = 0;
  // The links as written on the page, resolved against its URL.
  std::vector<std::string> links;
  // The redirect target (3xx).
  std::string location;
  // The server's Last-Modified time.
  int32_t fileTime = -1;
};

// A hop limit that lets every page through.
inline constexpr int32_t kAnyHops = 0x7FFFFFFF;

// URL -> page; a URL the site does not hold answers 404.
using ScriptedSite = std::map<std::string, ScriptedPage>;

// Takes pages from `state` until it has none left or `pageLimit` pages have
// been handed out, and acts on each page's scripted reply: 200 checks the
// content and records the page (unchanged pages as not modified, duplicates
// as the state decides); 204 and 304 record it as not modified; other 3xx a
// redirect; 4xx an error; anything else nothing. Returns the URLs handed
// out, in order. Does not commit.
std::vector<std::string> RunCrawl(CrawlState& state, const ScriptedSite& site, int pageLimit = 1000);

// The crawl state committed for crawler `name` in `directory`, by URL,
// read in index order; empty when there is none. `fault` (when given)
// describes what is wrong with it, or stays empty: an index not strictly
// ascending, an entry whose fingerprint is not its record's URL
// fingerprint, a record that cannot be read.
std::map<std::string, CrawlRecord> ReadCommittedState(const Ref<Directory>& directory, const WString& name,
                                                      std::string* fault = nullptr);

}  // namespace Toveld::Testing

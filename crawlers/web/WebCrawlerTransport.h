// WebCrawlerTransport: how the web crawler fetches its pages, robots.txt
// included. `HTTPTransport` is the implementation over the network; tests
// may put another in its place.
//
// Per crawl: `Open`, any number of `Fetch`, then `Close`. A transport
// belongs to one crawler and is used by its crawl thread only.
#pragma once

#include <cstdint>
#include <string>

#include "crawlers/web/HttpReply.h"
#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class WebCrawlerTransport {
 public:
  virtual ~WebCrawlerTransport() = default;

  // Prepares a crawl's transfers for the crawler `name` whose files lie in
  // `directory`; with `useCache`, also the page cache. `connectTimeout` is
  // in seconds. False when the crawl cannot fetch anything.
  virtual bool Open(bool useCache, Ref<Directory> directory, const WString& name, const std::string& userAgent,
                    int32_t connectTimeout) = 0;
  // Ends the crawl's transfers; `commit` keeps what this crawl cached.
  virtual void Close(bool commit) = 0;
  // One page. `ifModifiedSince` (seconds since 1970) makes the request
  // conditional when it is above 0 and the transport can hand out the page
  // as it was if the server says it did not change; 0 asks for it whole. A
  // failed transfer gives status 0 and, where known, why in `failure`.
  virtual HttpReply Fetch(const std::string& url, int32_t ifModifiedSince) = 0;
};

}  // namespace Toveld

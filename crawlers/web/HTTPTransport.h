// HTTPTransport: the web crawler's transport over HTTP (libcurl's easy
// interface), with the page cache of the crawler's previous crawl.
//
// Every page goes to the network. A URL that the previous crawl's cache
// holds is asked for conditionally when the caller gives a time above 0
// (If-Modified-Since that time); a 304 answer hands out the cached reply.
// Any other URL is asked for whole, so that the crawl always has the page
// to read (its links among others). Every reply handed out, from the network or from the
// cache, goes into the new cache, which replaces the previous one at a
// committed `Close` when this crawl completed at least one transfer.
//
// Requests: GET, the configured user agent, no redirect following, no
// proxy (whatever the environment says), the http scheme only, gzip and
// deflate encodings asked for and decoded, response headers delivered with
// the body. A body beyond the limit's bytes is taken up to them (told at
// level 1: "Only the first %I64d bytes of the page <%s> are indexed: the
// page is larger"). A transfer fails (status 0, logged at level 2 as "Fetch of URL
// <%s> Failed.  Reason (%d) %s" with libcurl's code and message) when it
// cannot connect, when its headers grow beyond the limit's, when its body
// cannot be decoded, when it receives fewer than the limit's bytes a second
// for the limit's time (a server that trickles its answer or gives none),
// or when the continuation test says the crawl is stopping; nothing is
// cached for it. The reply tells whether its cause may pass (no
// connection, a time-out, a reset, a transfer cut short), so that the
// crawl asks again.
//
// Thread-safety: one crawl thread uses a transport; transports of several
// crawlers run in parallel, each with its own handle.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crawlers/web/PageCache.h"
#include "crawlers/web/WebCrawlerTransport.h"
#include "parsers/ParserContract.h"

using CURL = void;

namespace Toveld {

// What one transfer may take.
struct TransferLimits {
  // The most bytes of a body taken; a larger body is taken up to them.
  size_t maxBodyBytes = static_cast<size_t>(kDocumentBytesBound);
  // The most bytes of headers; a reply with more fails.
  size_t maxHeaderBytes = size_t{1} << 20;
  // A transfer that receives fewer than `lowSpeedBytes` bytes a second for
  // `lowSpeedTime` fails.
  long lowSpeedBytes = 100;
  std::chrono::seconds lowSpeedTime{30};
};

class HTTPTransport final : public WebCrawlerTransport {
 public:
  // True while the crawl goes on; false aborts the running transfer.
  using ContinueTest = std::function<bool()>;

  // `continueTest` is asked during every transfer (an empty one never
  // stops a transfer).
  explicit HTTPTransport(ContinueTest continueTest = {}, TransferLimits limits = {});
  ~HTTPTransport() override;
  HTTPTransport(const HTTPTransport&) = delete;
  HTTPTransport& operator=(const HTTPTransport&) = delete;

  // Does libcurl's process-wide set-up once, makes the crawl's handle and,
  // with `useCache`, opens the page cache of `name` (PageCache). False when
  // no handle can be made. Raises what creating the new cache's files
  // raises.
  bool Open(bool useCache, Ref<Directory> directory, const WString& name, const std::string& userAgent,
            int32_t connectTimeout) override;
  // Frees the handle and the receive buffer; closes the page cache, which
  // replaces the previous one when `commit` is true and a transfer of this
  // crawl completed. Raises nothing.
  void Close(bool commit) override;
  // REQUIRES: Open returned true. Raises the page cache's errors (reading a
  // cached record, writing the new cache).
  HttpReply Fetch(const std::string& url, int32_t ifModifiedSince) override;

 private:
  // libcurl's header function: appends to the receive buffer before the
  // body begins; 0 (which fails the transfer) beyond the header limit.
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* transport);
  // libcurl's write function: appends the body to the receive buffer up to
  // the body limit, and then ends the transfer (returning less).
  static size_t WriteCallback(char* data, size_t size, size_t count, void* transport);
  // libcurl's progress function: non-zero aborts the transfer.
  static int ProgressCallback(void* transport, int64_t, int64_t, int64_t, int64_t);

  // One transfer into `reply`; false (logged, the reason in the reply's
  // `failure`) when it failed.
  bool Transfer(const std::string& url, int32_t ifModifiedSince, HttpReply& reply);

  const ContinueTest continueTest_;
  const TransferLimits limits_;
  std::string userAgent_;
  long connectTimeout_ = 0;
  CURL* handle_ = nullptr;
  // The headers, then the body, of the transfer running.
  std::vector<char> receiveBuffer_;
  size_t headerBytes_ = 0;
  bool bodyStarted_ = false;
  // The body reached the limit: the transfer ended there on purpose.
  bool bodyCut_ = false;
  // Set when a transfer of this crawl completed.
  bool fetchedOverNetwork_ = false;
  std::unique_ptr<PageCache> cache_;
};

}  // namespace Toveld

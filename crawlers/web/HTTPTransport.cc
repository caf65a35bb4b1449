#include "crawlers/web/HTTPTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/Log.h"

namespace Toveld {

static_assert(std::is_same_v<curl_off_t, int64_t>, "the progress callback's parameters are curl_off_t");

namespace {

// libcurl's global set-up may not run alongside any other libcurl call, so
// it runs once, before the first crawl's handle is made.
void InitializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool IsRedirect(int32_t status) { return status == 301 || status == 302 || status == 303 || status == 307; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWhiteSpace(char c) { return IsBlank(c) || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The value of the first header spelled exactly "Location:", up to its
// first white space; empty when there is none.
std::string LocationIn(std::string_view headers) {
  constexpr std::string_view kLocation = "Location:";
  size_t at = headers.find(kLocation);
  if (at == std::string_view::npos) return {};
  at += kLocation.size();
  while (at < headers.size() && IsBlank(headers[at])) ++at;
  size_t end = at;
  while (end < headers.size() && !IsWhiteSpace(headers[end])) ++end;
  return std::string(headers.substr(at, end - at));
}

// Whether a transfer that failed with `code` may succeed when asked again:
// the site or the way to it was away for a while. A malformed URL, another
// scheme or a reply beyond the limit fail again.
bool FailureMayPass(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

HTTPTransport::HTTPTransport(ContinueTest continueTest, TransferLimits limits)
    : continueTest_(std::move(continueTest)), limits_(limits) {}

HTTPTransport::~HTTPTransport() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

bool HTTPTransport::Open(bool useCache, Ref<Directory> directory, const WString& name,
                         const std::string& userAgent, int32_t connectTimeout) {
  Close(false);
  userAgent_ = userAgent;
  connectTimeout_ = connectTimeout;
  InitializeCurlOnce();
  handle_ = curl_easy_init();
  if (handle_ == nullptr) return false;
  fetchedOverNetwork_ = false;
  if (useCache) cache_ = std::make_unique<PageCache>(std::move(directory), name);
  return true;
}

void HTTPTransport::Close(bool commit) {
  receiveBuffer_ = std::vector<char>();
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
  handle_ = nullptr;
  if (cache_) cache_->Close(commit && fetchedOverNetwork_);
  cache_.reset();
}

HttpReply HTTPTransport::Fetch(const std::string& url, int32_t ifModifiedSince) {
  if (handle_ == nullptr) return HttpReply();
  HttpReply cached;
  const bool isCached = cache_ && cache_->Find(url, cached);
  // Asked only whether the page changed when the cache can hand it out if
  // it did not: a 304 always comes with the page to read.
  const int32_t since = isCached ? ifModifiedSince : 0;
  HttpReply reply;
  if (!Transfer(url, since, reply)) return reply;
  fetchedOverNetwork_ = true;
  if (isCached && reply.status == 304) reply = std::move(cached);
  if (cache_) cache_->Append(url, reply);
  return reply;
}

bool HTTPTransport::Transfer(const std::string& url, int32_t ifModifiedSince, HttpReply& reply) {
  receiveBuffer_.clear();
  headerBytes_ = 0;
  bodyStarted_ = false;
  bodyCut_ = false;
  char error[CURL_ERROR_SIZE];
  error[0] = '\0';
  CURL* h = handle_;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HTTPTransport::WriteCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent_.c_str());
  curl_easy_setopt(h, CURLOPT_TIMEVALUE, static_cast<long>(ifModifiedSince));
  curl_easy_setopt(h, CURLOPT_TIMECONDITION,
                   static_cast<long>(ifModifiedSince > 0 ? CURL_TIMECOND_IFMODSINCE : CURL_TIMECOND_NONE));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HTTPTransport::HeaderCallback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  // The crawl goes straight to the site, over plain HTTP only: neither the
  // environment's proxy variables nor a redirect to another scheme apply.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  // Timers by signal are unsafe in a program with threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A server that stalls or trickles after connecting must not hold the
  // crawl.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytes);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.lowSpeedTime.count()));
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HTTPTransport::ProgressCallback);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);

  const CURLcode code = curl_easy_perform(h);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  if (bodyCut_ && code == CURLE_WRITE_ERROR) {
    OutputToLog(1, "Only the first %I64d bytes of the page <%s> are indexed: the page is larger",
                static_cast<int64_t>(limits_.maxBodyBytes), url);
  } else if (code != CURLE_OK) {
    reply.failure = error[0] != '\0' ? error : curl_easy_strerror(code);
    reply.failureMayPass = FailureMayPass(code);
    OutputToLog(2, "Fetch of URL <%s> Failed.  Reason (%d) %s", url, static_cast<int32_t>(code), reply.failure);
    return false;
  }

  long status = 0;
  long fileTime = -1;
  const char* contentType = nullptr;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
  curl_easy_getinfo(h, CURLINFO_FILETIME, &fileTime);
  reply.status = static_cast<int32_t>(status);
  if (contentType != nullptr) reply.contentType = contentType;
  reply.fileTime = static_cast<int32_t>(fileTime);
  reply.headerSize = static_cast<int32_t>(headerBytes_);
  reply.bytes = receiveBuffer_;
  if (IsRedirect(reply.status)) {
    reply.location = LocationIn(std::string_view(reply.bytes.data(), static_cast<size_t>(reply.headerSize)));
  }
  return true;
}

size_t HTTPTransport::HeaderCallback(char* data, size_t size, size_t count, void* transport) {
  auto* self = static_cast<HTTPTransport*>(transport);
  const size_t n = size * count;
  // Trailers after the body are not kept.
  if (self->bodyStarted_) return n;
  if (n > self->limits_.maxHeaderBytes - std::min(self->headerBytes_, self->limits_.maxHeaderBytes)) return 0;
  try {
    self->receiveBuffer_.insert(self->receiveBuffer_.end(), data, data + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  self->headerBytes_ += n;
  return n;
}

size_t HTTPTransport::WriteCallback(char* data, size_t size, size_t count, void* transport) {
  auto* self = static_cast<HTTPTransport*>(transport);
  const size_t n = size * count;
  self->bodyStarted_ = true;
  std::vector<char>& buffer = self->receiveBuffer_;
  const size_t body = buffer.size() - self->headerBytes_;
  const size_t room = self->limits_.maxBodyBytes - std::min(body, self->limits_.maxBodyBytes);
  const size_t taken = std::min(n, room);
  try {
    buffer.insert(buffer.end(), data, data + taken);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Taking less than was handed ends the transfer; the body taken is the
  // page.
  if (taken < n) self->bodyCut_ = true;
  return taken;
}

int HTTPTransport::ProgressCallback(void* transport, int64_t, int64_t, int64_t, int64_t) {
  const auto* self = static_cast<const HTTPTransport*>(transport);
  return self->continueTest_ && !self->continueTest_() ? 1 : 0;
}

}  // namespace Toveld

// The web crawler's transport against an in-process HTTP server: what it
// asks for, what it hands out, and how its page cache rolls over from crawl
// to crawl.
#include "crawlers/web/HTTPTransport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "index/format/LittleEndian.h"
#include "runtime/FSDirectory.h"
#include "runtime/Fingerprint.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/HttpResponder.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::ClosedLoopbackPort;
using Testing::Fault;
using Testing::FaultyDirectory;
using Testing::HttpResponder;

constexpr const char* kAgent = "Toveld_Spider";
constexpr const char* kOctober2015 = "Wed, 21 Oct 2015 07:28:00 GMT";
// The same instant as kOctober2015, in seconds since 1970. Header checks use the text and fileTime
// checks use this number, so the two must be changed together.
constexpr int32_t kOctober2015Time = 1445412480;
const WString kName = u"web";

std::string Text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each test gets its own folder, server and log, so a cache committed by one test is not seen by
// another. Tests drive the transport through Open, Fetch and Close, then judge it from three
// sides: the reply handed out, the requests the server recorded, and the cache files left in the
// folder.
class HTTPTransportTest : public ::testing::Test {
 protected:
  // Reads the file straight from disk instead of through dir. A file that cannot be opened gives
  // an empty string, so a caller comparing contents has to make sure that it was there.
  std::string FileBytes(const std::string& name) const {
    std::ifstream in(folder.Child(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return dir->FileExists(UTF8ToWide(name)); }

  // The committed index: (fingerprint, offset) in file order.
  std::vector<std::pair<uint64_t, uint64_t>> CacheIndex() const {
    const std::string bytes = FileBytes("web.crawl.cache.idx");
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    // Takes whole 16-byte entries only: two little-endian 64-bit numbers each. A file of 40 bytes
    // would give the entries at 0 and 16, and the last 8 bytes would be left out, so a count alone
    // does not prove that the file ends cleanly.
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
      entries.emplace_back(GetLE64(p), GetLE64(p + 8));
    }
    return entries;
  }

  // Opens with the page cache switched on, which is what the leading true means; tests that want
  // no cache call Open themselves with false. A null directory stands for the fixture's own.
  bool OpenCrawl(HTTPTransport& transport, Ref<Directory> in = nullptr) {
    return transport.Open(true, in ? in : dir, kName, kAgent, 20);
  }

  // Declared ahead of dir, whose initializer needs the folder's path.
  TempFolder folder;
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  HttpResponder server;
  CapturingLogSink log;
  // Holds a pointer to log, so it has to stay declared after it: members are destroyed in reverse
  // order, and the scope then ends while the sink still exists.
  LogSinkScope logScope{&log};
};

// Ten URLs in all: /a, /missing and /p0 to /p7. Several are needed for the check of the index
// order to mean anything, and the 404 shows that an error page is cached like the rest.
TEST_F(HTTPTransportTest, FirstCrawlFetchesEveryPageAndCommitsASortedCache) {
  server.Set("/a", {200, {"Content-Type: text/html", std::string("Last-Modified: ") + kOctober2015}, "<p>a</p>"});
  server.Set("/missing", {404, {}, "no such page"});
  std::vector<std::string> urls = {server.Url("/a"), server.Url("/missing")};
  for (int i = 0; i < 8; ++i) {
    server.Set("/p" + std::to_string(i), {200, {}, "page " + std::to_string(i)});
    urls.push_back(server.Url("/p" + std::to_string(i)));
  }

  HTTPTransport transport;
  ASSERT_TRUE(OpenCrawl(transport));
  std::map<std::string, HttpReply> replies;
  for (const std::string& url : urls) replies[url] = transport.Fetch(url, 0);
  // Checked before Close, since the temporaries exist only while the crawl is open. Close(true) is
  // what turns them into the committed pair.
  EXPECT_TRUE(Exists("web.crawl.cache.tmp"));
  EXPECT_TRUE(Exists("web.crawl.cache.idx.tmp"));
  transport.Close(true);

  const HttpReply& a = replies[server.Url("/a")];
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.contentType, "text/html");
  EXPECT_EQ(a.fileTime, kOctober2015Time);
  EXPECT_EQ(a.location, "");
  EXPECT_EQ(a.Body(), "<p>a</p>");
  // rfind with position 0 can match at the very start only, so this is a prefix test. The reply's
  // bytes begin with the status line, not with the body.
  EXPECT_EQ(Text(a.bytes).rfind("HTTP/1.1 200 ", 0), 0u);
  // The body "<p>a</p>" is 8 bytes long, so the header part has to be everything before it, status
  // line and closing blank line included.
  EXPECT_EQ(static_cast<size_t>(a.headerSize), a.bytes.size() - 8);
  EXPECT_EQ(replies[server.Url("/missing")].status, 404);
  EXPECT_EQ(replies[server.Url("/p0")].fileTime, -1);  // no Last-Modified
  EXPECT_EQ(replies[server.Url("/p0")].contentType, "");

  // Every page went to the network, with the agent and without a condition.
  const auto requests = server.Requests();
  // Fatal, because one request per URL is what the loop below relies on: with an empty list it
  // would check nothing and pass.
  ASSERT_EQ(requests.size(), urls.size());
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.Header("User-Agent"), kAgent);
    EXPECT_EQ(request.Header("If-Modified-Since"), std::nullopt);
  }

  // The pair is in place, the index sorted and one entry per URL.
  EXPECT_FALSE(Exists("web.crawl.cache.tmp"));
  EXPECT_FALSE(Exists("web.crawl.cache.idx.tmp"));
  const auto index = CacheIndex();
  ASSERT_EQ(index.size(), urls.size());
  // The index is keyed by the fingerprint of the URL text. Comparing sets leaves the order out of
  // it, and together with the entry count above it shows that no URL is missing and none is
  // doubled.
  std::set<uint64_t> expected;
  for (const std::string& url : urls) expected.insert(Fingerprint64OfCString(url.c_str()));
  std::set<uint64_t> found;
  for (size_t i = 0; i < index.size(); ++i) {
    if (i > 0) {
      // Equal neighbours are allowed here, since the order only has to be non-decreasing.
      EXPECT_LE(index[i - 1].first, index[i].first);
    }
    found.insert(index[i].first);
  }
  EXPECT_EQ(found, expected);

  // /a's record, field by field.
  const uint64_t fingerprint = Fingerprint64OfCString(server.Url("/a").c_str());
  // Would stay 0 if the fingerprint were absent, and 0 is a possible record position too. The
  // comparison of the two sets above is what reports an absent one.
  uint64_t offset = 0;
  for (const auto& [fp, at] : index) {
    if (fp == fingerprint) offset = at;
  }
  Ref<InputStream> in = dir->OpenInput(u"web.crawl.cache");
  in->Seek(offset);
  // The reads follow the order of the record: status, content type, file time, header size,
  // location, then the whole reply. No field is tagged, so one read out of turn would shift those
  // after it.
  EXPECT_EQ(in->ReadVInt(), 200u);
  std::string field;
  in->ReadByteString(field);
  EXPECT_EQ(field, "text/html");
  EXPECT_EQ(in->ReadVInt(), static_cast<uint32_t>(kOctober2015Time));
  EXPECT_EQ(in->ReadVInt(), static_cast<uint32_t>(a.headerSize));
  in->ReadByteString(field);
  // The location is stored even when the reply was no redirect, as an empty string.
  EXPECT_EQ(field, "");
  in->ReadByteString(field);
  EXPECT_EQ(field, Text(a.bytes));
}

// A page is asked for conditionally only when the caller gives a time
// above 0 and the cache holds the page, so that a 304 always comes with a
// page to read: without the cache, or for a page it lacks, the request
// asks for the page whole.
TEST_F(HTTPTransportTest, AsksConditionallyOnlyForACachedPageAndATimeAboveZero) {
  server.Set("/page", {200, {}, "body"});
  server.Set("/other", {200, {}, "other body"});
  {
    // Commits a cache that holds /page and not /other, which gives the cases below one page of
    // each kind.
    HTTPTransport first;
    ASSERT_TRUE(OpenCrawl(first));
    first.Fetch(server.Url("/page"), 0);
    first.Close(true);
  }
  struct Case {
    // Passed as the first argument of Open, so false runs the case without the cache although its
    // files are in the folder.
    bool cached;
    const char* path;
    int32_t time;
    // The expected If-Modified-Since value; nullopt means that the header must not be sent at all,
    // which differs from an empty one.
    std::optional<std::string> condition;
  };
  // The time is in seconds since 1970: 1000 seconds are 16 minutes and 40 seconds, hence 00:16:40
  // on the first day. 0 and -1 sit on the side of the bound where no condition is sent.
  const Case cases[] = {
      {true, "/page", 0, std::nullopt},
      {true, "/page", -1, std::nullopt},
      {true, "/page", 1000, "Thu, 01 Jan 1970 00:16:40 GMT"},
      {true, "/page", kOctober2015Time, kOctober2015},
      {true, "/other", kOctober2015Time, std::nullopt},
      {false, "/page", kOctober2015Time, std::nullopt},
  };
  for (const Case& c : cases) {
    HTTPTransport transport;
    ASSERT_TRUE(transport.Open(c.cached, dir, kName, "Other Agent/2.0", 20));
    // Drops the requests of the cases before, so that requests[0] is the one made here.
    server.ClearRequests();
    EXPECT_EQ(transport.Fetch(server.Url(c.path), c.time).status, 200);
    // Leaves the first crawl's cache in place for the next case. A commit would replace it with
    // just the page this case fetched.
    transport.Close(false);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("If-Modified-Since"), c.condition) << c.path << " " << c.time;
    EXPECT_EQ(requests[0].Header("User-Agent"), "Other Agent/2.0");
  }
}

// Runs three crawls on one transport, each reading the cache committed by the one before. What the
// server answers is changed between crawls, so the text of a reply tells whether it came from the
// network or from the cache.
TEST_F(HTTPTransportTest, RecrawlAsksForEveryPageAndAnswers304FromTheCache) {
  const std::string lastModified = std::string("Last-Modified: ") + kOctober2015;
  server.Set("/same", {200, {lastModified}, "same text"});
  server.Set("/changed", {200, {lastModified}, "old text"});
  server.Set("/gone", {404, {}, "not here"});
  server.Set("/undated", {200, {}, "undated text"});
  const std::vector<std::string> paths = {"/same", "/changed", "/gone", "/undated"};

  HTTPTransport transport;
  ASSERT_TRUE(OpenCrawl(transport));
  std::map<std::string, HttpReply> first;
  for (const std::string& path : paths) first[path] = transport.Fetch(server.Url(path), 0);
  transport.Close(true);

  // Second crawl: unchanged pages answer 304, the others anew.
  server.Set("/same", {304, {}, ""});
  server.Set("/changed", {200, {"Last-Modified: Thu, 22 Oct 2015 07:28:00 GMT"}, "new text"});
  server.Set("/gone", {304, {}, ""});
  server.Set("/undated", {200, {}, "undated again"});
  // The checks below address requests by position, which works only if the first crawl's requests
  // are gone and the fetches keep their order.
  server.ClearRequests();
  ASSERT_TRUE(OpenCrawl(transport));
  const HttpReply same = transport.Fetch(server.Url("/same"), kOctober2015Time);
  const HttpReply changed = transport.Fetch(server.Url("/changed"), kOctober2015Time);
  const HttpReply gone = transport.Fetch(server.Url("/gone"), 1000);
  const HttpReply undated = transport.Fetch(server.Url("/undated"), -1);
  transport.Close(true);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The caller's time; none when it is not above 0.
  EXPECT_EQ(requests[0].Header("If-Modified-Since"), kOctober2015);
  EXPECT_EQ(requests[1].Header("If-Modified-Since"), kOctober2015);
  EXPECT_EQ(requests[2].Header("If-Modified-Since"), "Thu, 01 Jan 1970 00:16:40 GMT");
  EXPECT_EQ(requests[3].Header("If-Modified-Since"), std::nullopt);

  // A 304 hands out the cached reply whole; a 404 was cached as a 404.
  EXPECT_EQ(same.status, 200);
  // Compares the full bytes, so the status line and headers are those of the first crawl and not
  // of the 304.
  EXPECT_EQ(Text(same.bytes), Text(first["/same"].bytes));
  EXPECT_EQ(same.fileTime, kOctober2015Time);
  EXPECT_EQ(same.headerSize, first["/same"].headerSize);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.Body(), "not here");
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.Body(), "new text");
  EXPECT_EQ(undated.Body(), "undated again");

  // Third crawl: everything 304; the changed pages' records were replaced.
  for (const std::string& path : paths) server.Set(path, {304, {}, ""});
  ASSERT_TRUE(OpenCrawl(transport));
  // The second crawl got only a 304 for this page, yet the third still finds it: a page answered
  // from the cache is written to the new cache as well. The time 0 sends no condition, and the 304
  // is still answered from the cache.
  EXPECT_EQ(transport.Fetch(server.Url("/same"), 0).Body(), "same text");
  EXPECT_EQ(transport.Fetch(server.Url("/changed"), 0).Body(), "new text");
  EXPECT_EQ(transport.Fetch(server.Url("/gone"), 1000).status, 404);
  EXPECT_EQ(transport.Fetch(server.Url("/undated"), 5).Body(), "undated again");
  transport.Close(true);
  // Still four entries after three crawls. A commit replaces the previous cache and does not add
  // to it.
  EXPECT_EQ(CacheIndex().size(), paths.size());
}

TEST_F(HTTPTransportTest, RedirectLocations) {
  struct Case {
    int status;
    std::vector<std::string> headers;
    std::string body;
    std::string location;
  };
  const Case cases[] = {
      // Blanks after the colon are skipped; the value ends at a blank.
      {302, {"Location:  /next page"}, "", "/next"},
      {301, {"Location:\t/tab"}, "", "/tab"},
      {303, {"Location: http://other.example/x"}, "", "http://other.example/x"},
      {307, {"Location: /kept"}, "", "/kept"},
      // Only the exact spelling counts, and only among the headers.
      {301, {"location: /lower"}, "Location: /in-body", ""},
      // Only the redirect statuses carry a location.
      {200, {"Location: /not-a-redirect"}, "", ""},
      {308, {"Location: /permanent"}, "", ""},
      // An empty value does not take the next header's text.
      {302, {"Location:", "X-Other: value"}, "", ""},
  };
  HTTPTransport transport;
  // Runs without the cache, as only the parsing of the reply's headers matters here.
  ASSERT_TRUE(transport.Open(false, dir, kName, kAgent, 20));
  int i = 0;
  for (const Case& c : cases) {
    // A path of its own for each case, /r0, /r1 and so on, keeps the replies apart and names the
    // case in a failure message.
    const std::string path = "/r" + std::to_string(i++);
    server.Set(path, {c.status, c.headers, c.body});
    const HttpReply reply = transport.Fetch(server.Url(path), 0);
    EXPECT_EQ(reply.status, c.status) << path;
    EXPECT_EQ(reply.location, c.location) << path;
  }
  // Redirects are never followed.
  EXPECT_EQ(server.Requests().size(), std::size(cases));
  transport.Close(true);
}

// Provokes one kind of failure per URL and checks it in three places: the reply, the log line with
// its reason number, and the cache files after the close.
TEST_F(HTTPTransportTest, FailedTransfersGiveStatusZeroTellWhetherTheyMayPassAndCacheNothing) {
  std::vector<std::string> manyHeaders;
  // 32 headers of a little over 4096 bytes make more than 128 KiB, at least twice the 64 KiB
  // allowed below. The body is tiny, so it is the headers alone that break the limit.
  for (int i = 0; i < 32; ++i) manyHeaders.push_back("X-Filler-" + std::to_string(i) + ": " + std::string(4096, 'h'));
  server.Set("/huge", {200, manyHeaders, "small"});
  server.Set("/stall", {200, {}, "", true});
  HttpResponder::Reply trickle{200, {}, std::string(1000, 'x')};
  trickle.trickle = std::chrono::milliseconds(100);
  server.Set("/trickle", trickle);
  server.Set("/badgzip", {200, {"Content-Encoding: gzip"}, "this is not gzip at all"});
  HttpResponder::Reply reset;
  reset.reset = true;
  server.Set("/reset", reset);
  HttpResponder::Reply cut{200, {}, std::string(1000, 'x')};
  cut.cutShort = true;
  server.Set("/cut", cut);
  // Whether the failure may pass: a server away for a while, or a way to
  // it broken for a while, yes; a reply too large or a URL of another
  // scheme fails again.
  struct Case {
    std::string url;
    // The number expected in parentheses in the log line.
    int reason;
    bool mayPass;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/", 7, true},  // refused
      {server.Url("/huge"), 23, false},   // headers beyond the limit
      {server.Url("/stall"), 28, true},   // nothing arrives
      {server.Url("/trickle"), 28, true},  // too little arrives
      {server.Url("/badgzip"), 61, false},  // a body that cannot be decoded
      {server.Url("/reset"), 56, true},   // reset by the server
      {server.Url("/cut"), 18, true},     // cut short
      {"file:///etc/hostname", 1, false},  // not http
  };
  TransferLimits limits;
  limits.maxHeaderBytes = 64 * 1024;
  // Short, so that the stalled and the trickling reply fail after about a second instead of
  // holding up the test.
  limits.lowSpeedTime = std::chrono::seconds(1);
  // The first argument is the callback that can stop a crawl; it is left empty here.
  HTTPTransport transport({}, limits);
  ASSERT_TRUE(OpenCrawl(transport));
  for (const Case& c : cases) {
    const HttpReply reply = transport.Fetch(c.url, 0);
    EXPECT_EQ(reply.status, 0) << c.url;
    EXPECT_TRUE(reply.bytes.empty()) << c.url;
    EXPECT_EQ(reply.failureMayPass, c.mayPass) << c.url;
    const std::string prefix = "Fetch of URL <" + c.url + "> Failed.  Reason (" + std::to_string(c.reason) + ") ";
    bool logged = false;
    for (const auto& line : log.Lines()) {
      // The log keeps the lines of earlier cases, but the prefix contains the URL and so picks out
      // this one. The length check demands some text after the reason number.
      if (line.level == 2 && line.text.rfind(prefix, 0) == 0 && line.text.size() > prefix.size()) logged = true;
    }
    EXPECT_TRUE(logged) << prefix;
  }
  // Asks for a commit on purpose: it is the lack of completed pages, not an uncommitted close,
  // that must leave the folder without a cache.
  transport.Close(true);
  // Nothing completed: no cache at all.
  EXPECT_FALSE(Exists("web.crawl.cache"));
  EXPECT_FALSE(Exists("web.crawl.cache.idx"));
  EXPECT_FALSE(Exists("web.crawl.cache.tmp"));
  EXPECT_FALSE(Exists("web.crawl.cache.idx.tmp"));
}

// A body beyond the limit is the page up to it, told at level 1, and
// cached as it was taken.
TEST_F(HTTPTransportTest, ABodyBeyondTheLimitIsTakenUpToIt) {
  // 5004 bytes against a limit of 1000. The different ending would show up if the page were cut
  // from the wrong side.
  server.Set("/large", {200, {"Content-Type: text/plain"}, std::string(5000, 'x') + "tail"});
  // Exactly as long as the limit allows: 1000 bytes still count as fitting, so this page must be
  // neither cut nor logged.
  server.Set("/fits", {200, {}, std::string(1000, 'y')});
  TransferLimits limits;
  limits.maxBodyBytes = 1000;
  HTTPTransport transport({}, limits);
  ASSERT_TRUE(OpenCrawl(transport));
  const HttpReply large = transport.Fetch(server.Url("/large"), 0);
  EXPECT_EQ(large.status, 200);
  EXPECT_EQ(large.contentType, "text/plain");
  EXPECT_EQ(large.Body(), std::string(1000, 'x'));
  EXPECT_TRUE(log.Has(
      1, "Only the first 1000 bytes of the page <" + server.Url("/large") + "> are indexed: the page is larger"));
  const HttpReply fits = transport.Fetch(server.Url("/fits"), 0);
  EXPECT_EQ(fits.Body(), std::string(1000, 'y'));
  // The one line is that of /large; a second would mean that the page of exactly 1000 bytes was
  // reported too.
  EXPECT_EQ(log.Lines().size(), 1u);
  transport.Close(true);
  EXPECT_EQ(CacheIndex().size(), 2u);
}

// The transport asks for gzip and deflate and hands out the decoded body.
TEST_F(HTTPTransportTest, GzipAndDeflateAreAskedForAndDecoded) {
  // The long run of one letter makes the packed form much shorter than the page, so a body handed
  // out undecoded could not be mistaken for it.
  const std::string page = "<html><body>" + std::string(3000, 'z') + " packed words</body></html>";
  server.Set("/gzip", {200, {"Content-Type: text/html", "Content-Encoding: gzip"}, HttpResponder::Compressed(page, true)});
  server.Set("/deflate", {200, {"Content-Type: text/html", "Content-Encoding: deflate"}, HttpResponder::Compressed(page, false)});
  HTTPTransport transport;
  ASSERT_TRUE(OpenCrawl(transport));
  for (const char* path : {"/gzip", "/deflate"}) {
    const HttpReply reply = transport.Fetch(server.Url(path), 0);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.Body(), page) << path;
  }
  transport.Close(true);
  for (const auto& request : server.Requests()) {
    const std::string accepted = request.Header("Accept-Encoding").value_or("");
    EXPECT_NE(accepted.find("gzip"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("deflate"), std::string::npos) << accepted;
  }
}

TEST_F(HTTPTransportTest, StoppingTheCrawlEndsAStalledTransfer) {
  server.Set("/stall", {200, {}, "", true});
  // The crawl is stopped as soon as the server holds the request.
  HTTPTransport transport([&] { return server.Requests().empty(); });
  ASSERT_TRUE(OpenCrawl(transport));
  EXPECT_EQ(transport.Fetch(server.Url("/stall"), 0).status, 0);
  // Exactly one request: the stopped transfer is not tried again.
  EXPECT_EQ(server.Requests().size(), 1u);
  const std::string prefix = "Fetch of URL <" + server.Url("/stall") + "> Failed.  Reason (42) ";
  bool logged = false;
  // Keeps the result of earlier lines, so a match anywhere in the log is enough.
  for (const auto& line : log.Lines()) logged = logged || line.text.rfind(prefix, 0) == 0;
  EXPECT_TRUE(logged);
  transport.Close(true);
}

// Sets environment variables for the lifetime of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<const char*> names, const std::string& value) : names_(names) {
    // The last argument makes setenv overwrite a value that is already there, so the test does not
    // depend on the environment it is started in.
    for (const char* name : names_) ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    for (const char* name : names_) ::unsetenv(name);
  }

 private:
  // Only the pointers are kept, and the destructor reads them again, so the names have to outlive
  // the scope. String literals do.
  std::vector<const char*> names_;
};

TEST_F(HTTPTransportTest, IgnoresTheEnvironmentsProxy) {
  // The proxy named here is a port on which nothing listens. A fetch that went through it would
  // fail with status 0, so the 200 below shows that the server was reached directly.
  ScopedEnvironment proxy({"http_proxy", "all_proxy"}, "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
  server.Set("/direct", {200, {}, "direct"});
  HTTPTransport transport;
  ASSERT_TRUE(transport.Open(false, dir, kName, kAgent, 20));
  const HttpReply reply = transport.Fetch(server.Url("/direct"), 0);
  transport.Close(false);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.Body(), "direct");
}

TEST_F(HTTPTransportTest, TheSameUrlTwiceIsCachedTwiceAndFoundOnce) {
  server.Set("/twice", {200, {}, "first"});
  HTTPTransport transport;
  ASSERT_TRUE(OpenCrawl(transport));
  transport.Fetch(server.Url("/twice"), 0);
  server.Set("/twice", {200, {}, "second"});
  transport.Fetch(server.Url("/twice"), 0);
  transport.Close(true);
  const auto index = CacheIndex();
  // Each fetch appends its own record and index entry; a repeated URL is not merged with the
  // earlier one.
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].first, Fingerprint64OfCString(server.Url("/twice").c_str()));
  EXPECT_EQ(index[1].first, index[0].first);
  // Same fingerprint but different offsets: the entries lead to two separate records.
  EXPECT_NE(index[0].second, index[1].second);

  server.Set("/twice", {304, {}, ""});
  ASSERT_TRUE(OpenCrawl(transport));
  // Copied within the statement, while the temporary reply still exists.
  const std::string body(transport.Fetch(server.Url("/twice"), 0).Body());
  transport.Close(true);
  // Either text is accepted, because entries with equal fingerprints have no promised order and
  // the lookup may meet either one first.
  EXPECT_TRUE(body == "first" || body == "second") << body;
}

// A crawl whose cache must not replace the previous one: the temporaries go,
// the previous files stay byte for byte.
TEST_F(HTTPTransportTest, UncommittedOrEmptyCrawlsKeepThePreviousCache) {
  server.Set("/a", {200, {}, "a"});
  server.Set("/b", {200, {}, "b"});
  // Commits the cache that must survive the cases below; its two files are kept in memory for
  // comparison.
  HTTPTransport first;
  ASSERT_TRUE(OpenCrawl(first));
  first.Fetch(server.Url("/a"), 0);
  first.Close(true);
  const std::string records = FileBytes("web.crawl.cache");
  const std::string index = FileBytes("web.crawl.cache.idx");
  // FileBytes gives an empty string for a missing file, so without this check the comparisons
  // below could pass with no cache on either side.
  ASSERT_FALSE(records.empty());

  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/";
  struct Case {
    const char* what;
    std::vector<std::string> urls;
    bool commit;
  };
  // The first case completes its transfers and is held back only by its close. The other two ask
  // for a commit but have no completed page to put in it.
  const Case cases[] = {
      {"not committed", {server.Url("/b"), server.Url("/a")}, false},
      {"only failed transfers", {refused}, true},
      {"nothing fetched", {}, true},
  };
  for (const Case& c : cases) {
    HTTPTransport transport;
    ASSERT_TRUE(OpenCrawl(transport));
    for (const std::string& url : c.urls) transport.Fetch(url, 0);
    transport.Close(c.commit);
    EXPECT_FALSE(Exists("web.crawl.cache.tmp")) << c.what;
    EXPECT_FALSE(Exists("web.crawl.cache.idx.tmp")) << c.what;
    EXPECT_EQ(FileBytes("web.crawl.cache"), records) << c.what;
    EXPECT_EQ(FileBytes("web.crawl.cache.idx"), index) << c.what;
  }
}

// Commits one cache, lets the next commit fail at a chosen step, then opens a third crawl to see
// whether the first cache can still be read.
TEST_F(HTTPTransportTest, AFailedCommitKeepsThePreviousCache) {
  struct Case {
    Fault fault;
    const char16_t* name;
  };
  // The steps covered are syncing either temporary, writing the new index and deleting the old
  // one. The last comes latest, when the previous files are already being replaced.
  const Case cases[] = {
      {Fault::SyncFile, u"web.crawl.cache.tmp"},
      {Fault::SyncFile, u"web.crawl.cache.idx.tmp"},
      {Fault::Write, u"web.crawl.cache.idx.tmp"},
      {Fault::Delete, u"web.crawl.cache.idx"},
  };
  for (const Case& c : cases) {
    // A new folder per case, so that what one failure leaves behind cannot affect the next.
    TempFolder caseFolder;
    Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeFSDirectory(caseFolder.WidePath(), false));
    server.Set("/old", {200, {}, "old page"});
    HTTPTransport transport;
    ASSERT_TRUE(OpenCrawl(transport, faulty));
    transport.Fetch(server.Url("/old"), 0);
    transport.Close(true);

    server.Set("/new", {200, {}, "new page"});
    ASSERT_TRUE(OpenCrawl(transport, faulty));
    transport.Fetch(server.Url("/new"), 0);
    // Set only after the fetch, so that the fault strikes during Close and not while the crawl is
    // opened or filled.
    faulty->FailAt(c.fault, 1, c.name);
    transport.Close(true);
    // The directory has to work again before the files are checked and the cache is reopened.
    faulty->Heal();
    // Without this a fault that was never reached would let the case pass as an ordinary commit.
    EXPECT_TRUE(faulty->Fired()) << ToUtf8String(c.name);
    EXPECT_FALSE(faulty->FileExists(u"web.crawl.cache.tmp")) << ToUtf8String(c.name);
    EXPECT_FALSE(faulty->FileExists(u"web.crawl.cache.idx.tmp")) << ToUtf8String(c.name);

    // The previous cache still answers.
    server.Set("/old", {304, {}, ""});
    ASSERT_TRUE(OpenCrawl(transport, faulty));
    // The server sends an empty 304, so this text can come only from the cache of the first crawl.
    EXPECT_EQ(transport.Fetch(server.Url("/old"), 0).Body(), "old page") << ToUtf8String(c.name);
    transport.Close(false);
  }
}

}  // namespace
}  // namespace Toveld

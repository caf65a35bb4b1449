// HttpResponder: an in-process HTTP server on 127.0.0.1 (a port of the
// system's choosing) for tests of the web crawler's transport.
//
// Each path answers with its scripted reply: a status, header lines written
// exactly as given, and a body (Content-Length and "Connection: close" are
// added; every connection carries one request). A path without a script
// answers 404. A stalling reply reads the request and then sends nothing
// until the client goes (or the listener's wait ends); a resetting one
// resets the connection; one cut short sends half its body; a trickling
// one sends its body a byte at a time. Every request
// is logged with its header lines before it is answered.
//
//   HttpResponder server;
//   server.Set("/a", {200, {"Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT"}, "<html>a</html>"});
//   ... fetch server.Url("/a") ...
//   EXPECT_EQ(server.Requests()[0].Header("User-Agent"), "Toveld_Spider");
//
// Thread-safe: scripts and the log may be read and changed while requests
// are served.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace Toveld::Testing {

class HttpResponder {
 public:
  struct Reply {
    int status = 200;
    // Whole header lines without their line end ("Location: /b").
    std::vector<std::string> headers;
    std::string body;
    // Read the request, then answer nothing.
    bool stall = false;
    // Read the request, then reset the connection.
    bool reset = false;
    // Send the head and half the body, then close: the reply is cut short.
    bool cutShort = false;
    // Above zero: send the head, then the body one byte at a time with this
    // pause before each, until the client goes.
    std::chrono::milliseconds trickle{0};
  };

  struct Request {
    std::string method;
    std::string path;
    // Header lines split at their first ':', the value without leading
    // blanks.
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header of that name (compared without regard
    // to case); none when the request has no such header.
    std::optional<std::string> Header(std::string_view name) const;
  };

  HttpResponder();

  // `body` compressed as a reply with "Content-Encoding: gzip" (or, with
  // `gzip` false, "deflate") carries it.
  static std::string Compressed(const std::string& body, bool gzip = true);

  int port() const { return listener_.port(); }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const;

  // Scripts the reply of `path`, replacing an earlier one.
  void Set(const std::string& path, Reply reply);
  // The requests received so far, in arrival order.
  std::vector<Request> Requests() const;
  void ClearRequests();

 private:
  void Serve(LoopbackConnection& connection);

  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<Request> requests_;
  // Last: destroyed first, so that no handler outlives the script and log.
  LoopbackListener listener_;
};

// A port of 127.0.0.1 on which nothing listens.
int ClosedLoopbackPort();

}  // namespace Toveld::Testing

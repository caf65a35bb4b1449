// ParsedUrl: a URL read as a browser reads it, alone or against the URL of
// the page that holds it (the basic URL parser of the WHATWG URL Standard),
// and written back in its serialized form.
//
// What the crawl relies on: leading and trailing spaces and control
// characters are dropped, and so is every tab and line break inside; a '\'
// is a '/' in http-like URLs; "//host/x" names another host under the
// base's scheme; "?q" keeps the base's path; ".", ".." and their
// percent-encoded forms are path steps; spaces, '"', '<', '>', '`', '{',
// '}', '^' and control characters are percent-encoded where they stand,
// and '\'' in a query; the host is read by ParseUrlHost and the scheme's
// default port goes. Bytes beyond ASCII stay as written: libcurl sends
// them percent-encoded, as a browser does, and stored crawl states keep the
// URLs they were written with. A '%' stays as written.
//
// The special schemes are read whole: http, https, ws, wss and ftp. A URL
// of another scheme (mailto:, javascript:, data:, file: …) is kept as
// "scheme:" followed by the rest as written; nothing is resolved against
// one.
//
// Thread-safety: values; the parser keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Toveld {

class ParsedUrl {
 public:
  // Reads `input` against `base` (null: none) into `url`. False, with why
  // in `failure` (when given), when it is no URL: a relative reference
  // without a usable base, a special scheme without a host, a host that
  // ParseUrlHost refuses, a port beyond 65535 or with other characters.
  static bool Parse(std::string_view input, const ParsedUrl* base, ParsedUrl& url, std::string* failure = nullptr);

  // The serialized URL without its fragment.
  std::string Href() const;

  // The scheme in small letters, without ':'.
  const std::string& Scheme() const { return scheme_; }
  // Whether the URL has a host (every URL of a special scheme has one).
  bool HasHost() const { return hasHost_; }
  const std::string& Host() const { return host_; }

 private:
  // Removes the path's last segment.
  void ShortenPath();
  // Takes the user, password, host and port of `base`.
  void CopyAuthority(const ParsedUrl& base);
  // Adds the user and password written before a host's '@'.
  void AppendUserinfo(std::string_view userinfo);
  // Ends the path segment that begins at `segmentStart` (after its '/'): a
  // "." or ".." step (in any of their spellings) is taken; `slash` tells
  // that another segment follows.
  void EndSegment(size_t segmentStart, bool slash);

  std::string scheme_;
  bool special_ = false;
  std::string username_;
  std::string password_;
  bool hasHost_ = false;
  std::string host_;
  // -1: none (or the scheme's default).
  int32_t port_ = -1;
  // Each segment with the '/' before it ("/a/b/"); for a scheme read as
  // written, everything after "scheme:".
  std::string path_;
  bool hasQuery_ = false;
  std::string query_;
};

}  // namespace Toveld

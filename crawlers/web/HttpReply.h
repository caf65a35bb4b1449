// HttpReply: one page as the web crawler's transport hands it out, from the
// network or from the page cache.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Toveld {

struct HttpReply {
  // The HTTP status; 0 when the transfer failed.
  int32_t status = 0;
  // Why the transfer failed, in libcurl's words; empty when it did not.
  std::string failure;
  // A failed transfer whose cause may pass (no connection, a time-out, a
  // connection reset, a transfer cut short): the page is worth asking for
  // again.
  bool failureMayPass = false;
  // The Content-Type the server gave; empty when none.
  std::string contentType;
  // The server's Last-Modified time in seconds since 1970; -1 when the
  // server gave none.
  int32_t fileTime = 0;
  // How many bytes of `bytes` are response headers.
  int32_t headerSize = 0;
  // The target of a redirect (301, 302, 303, 307); else empty.
  std::string location;
  // Everything received: the response headers, then the body.
  std::vector<char> bytes;

  // The bytes after the headers.
  std::string_view Body() const {
    const size_t skip = std::min(bytes.size(), static_cast<size_t>(std::max(headerSize, 0)));
    return std::string_view(bytes.data() + skip, bytes.size() - skip);
  }
};

}  // namespace Toveld

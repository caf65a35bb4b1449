// UrlHost: the host of an http-like URL as a browser reads it (the host
// parser of the WHATWG URL Standard): percent escapes decoded, ASCII letters
// lower-cased, an IPv4 address in any of its written forms (decimal, octal,
// hexadecimal, fewer than four parts) turned into its dotted decimal form,
// an IPv6 address in brackets into its shortest form.
//
// Bytes beyond ASCII stay as written: libcurl gives such a name its ASCII
// form (IDNA) when it connects, and stored crawl states keep the names they
// were written with.
//
// Thread-safety: the function keeps no state.
#pragma once

#include <string>
#include <string_view>

namespace Toveld {

// Parses the host `input` (without port) of a URL of a special scheme into
// `host`; false, with why in `failure`, when it is none: empty, holding a
// character no host may hold (a space, '%' after decoding, '<', '^', '|' …),
// an address out of range, or brackets that hold no IPv6 address.
bool ParseUrlHost(std::string_view input, std::string& host, std::string& failure);

}  // namespace Toveld

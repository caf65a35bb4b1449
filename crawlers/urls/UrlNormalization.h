// UrlNormalization: how the crawlers spell URLs, so that one page has one
// spelling and one fingerprint.
//
// The web crawl files every URL under `UrlFingerprint`, so two spellings that
// these functions do not bring together are two pages to it. URLs are 8-bit
// text handled byte by byte; the only case changes are ASCII lower-casing of
// the scheme and the host part (and of the copy that CaseFoldedUrlFingerprint
// takes).
//
// Thread-safety: the functions keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Toveld {

class ParsedUrl;

// The absolute, normalised URL of `link` as written on the page at `base`,
// read as a browser reads it (ParsedUrl.h): a relative link follows the
// base, "//host/x" names another host, tabs and line breaks go, spaces and
// the other characters a URL cannot hold are percent-encoded. The fragment
// is cut and the result normalised. Empty when the link is no URL (a
// relative one against a base that is none, a host that is none), which no
// crawl follows.
std::string ResolveUrl(const std::string& base, const std::string& link);
// The same against a base read once (ParsedUrl::Parse; null when it is no
// URL), as the links of one page are.
std::string ResolveUrl(const ParsedUrl* base, std::string_view link);

// Normalises in place; a normalised URL normalises to itself. With "://":
// the scheme and the host part are lower-cased (`CanonicalizeHost`). Then
// the path (up to its first ';', '?' or '#'; a leading "//" keeps its first
// slash) loses "." segments, ".." segments together with the segment before
// them, repeated slashes and leading "/.." steps; a path left as just "/" or
// "//" is removed, so that a site's root has no trailing slash. A "news:"
// URL only has its part after the '@' lower-cased.
void NormalizeUrl(std::string& url);

// Canonicalises the authority that begins at `hostStart` and returns where
// the path begins. The authority ends at the first '/', '?' or '#' (or the
// end); a user part up to its last '@' is kept as written; the host and port
// are lower-cased, the dots ending the host name are removed, and so is a
// colon without a port or the scheme's default port ("80" for schemes
// beginning with "http", "70" for "gopher", "21" for "ftp").
// REQUIRES: `hostStart` is just after the URL's first "://".
size_t CanonicalizeHost(std::string& url, size_t hostStart);

// The fingerprint of the URL normalised (Fingerprint64OfCString): URLs that
// differ only in the letter case of their path or query are other pages,
// as the web has them; the scheme and host fold.
uint64_t UrlFingerprint(const std::string& url);

// The fingerprint under which crawl states written before URLs kept their
// letter case filed a URL: of the normalised URL lower-cased. Two URLs that
// differ only in case share it, so a record found under it is the URL's
// only when the record names that URL.
uint64_t CaseFoldedUrlFingerprint(const std::string& url);

// Whether the URL begins with "http://", compared without regard to case.
bool IsHttpUrl(std::string_view url);

}  // namespace Toveld

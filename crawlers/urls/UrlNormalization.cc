#include "crawlers/urls/UrlNormalization.h"

#include "crawlers/urls/ParsedUrl.h"
#include "runtime/Fingerprint.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

constexpr size_t npos = std::string::npos;

bool BeginsWith(std::string_view text, size_t at, std::string_view prefix) {
  return at <= text.size() && text.substr(at, prefix.size()) == prefix;
}

void LowerRange(std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) text[i] = AsciiToLower(text[i]);
}

// The end of the site of a URL whose host begins at `hostStart`: its first
// '/', '?' or '#' after the host start, or its end.
size_t SiteEnd(std::string_view url, size_t hostStart) {
  const size_t end = url.find_first_of("/?#", hostStart);
  return end == npos ? url.size() : end;
}

bool IsDefaultPort(std::string_view scheme, std::string_view port) {
  return (port == "80" && scheme.starts_with("http")) || (port == "70" && scheme.starts_with("gopher")) ||
         (port == "21" && scheme.starts_with("ftp"));
}

// Removes ".", ".." and empty segments from the path [pathStart, end),
// looking again at the same slash after every change.
void RemoveDotSegments(std::string& url, size_t pathStart, size_t end) {
  size_t i = url.find('/', pathStart);
  while (i != npos && i < end) {
    const size_t size = url.size();
    if (i + 1 < end && url[i + 1] == '.') {
      if (i + 2 < end && url[i + 2] == '/') {
        url.erase(i + 1, 2);
        end -= 2;
        continue;
      }
      if (i + 2 == size && i != 0) {
        url.erase(i + 1, 1);
        end -= 1;
        continue;
      }
      const bool parentStep = i + 2 < end && url[i + 2] == '.' && (i + 3 == size || (i + 3 < end && url[i + 3] == '/'));
      const size_t previous = (parentStep && i > pathStart) ? url.rfind('/', i - 1) : npos;
      if (previous != npos && previous >= pathStart && url.compare(previous + 1, i - previous - 1, "..") != 0) {
        // "/a/b/.." keeps the slash before "b"; the one after the dots (if
        // any) then follows it and is collapsed when looked at again.
        url.erase(previous + 1, i + 3 - (previous + 1));
        end -= i + 3 - (previous + 1);
        i = previous;
        continue;
      }
    }
    if (i + 1 < end && url[i + 1] == '/') {
      size_t run = i + 1;
      while (run < end && url[run] == '/') ++run;
      url.erase(i + 1, run - (i + 1));
      end -= run - (i + 1);
      continue;
    }
    i = url.find('/', i + 1);
  }
}

}  // namespace

size_t CanonicalizeHost(std::string& url, size_t hostStart) {
  size_t authorityEnd = SiteEnd(url, hostStart);
  const size_t at = std::string_view(url).substr(hostStart, authorityEnd - hostStart).rfind('@');
  const size_t hostPart = at == npos ? hostStart : hostStart + at;
  LowerRange(url, hostPart, authorityEnd);

  size_t colon = url.find(':', hostPart);
  if (colon >= authorityEnd) colon = npos;
  // Every dot that ends the host name goes, so that "h.." and "h." read as
  // "h" at once, not one dot at each pass.
  const size_t hostNameEnd = colon == npos ? authorityEnd : colon;
  size_t dots = 0;
  while (hostNameEnd - dots > hostPart && url[hostNameEnd - dots - 1] == '.') ++dots;
  if (dots > 0) {
    url.erase(hostNameEnd - dots, dots);
    authorityEnd -= dots;
    if (colon != npos) colon -= dots;
  }
  if (colon != npos) {
    const std::string_view scheme = std::string_view(url).substr(0, hostStart - 3);
    const std::string_view port = std::string_view(url).substr(colon + 1, authorityEnd - colon - 1);
    if (port.empty() || IsDefaultPort(scheme, port)) {
      url.erase(colon, authorityEnd - colon);
      authorityEnd = colon;
    }
  }
  return authorityEnd;
}

void NormalizeUrl(std::string& url) {
  if (url.empty()) return;
  size_t pathStart;
  const size_t schemeEnd = url.find("://");
  if (schemeEnd != npos) {
    LowerRange(url, 0, schemeEnd);
    // The first "://" ends the scheme: a later one belongs to the path or to
    // the query (a link that carries another URL) and is left as written.
    pathStart = CanonicalizeHost(url, schemeEnd + 3);
  } else {
    const size_t colonSlash = url.find(":/");
    pathStart = colonSlash == npos ? 0 : colonSlash + 2;
  }

  // A path that begins with "//" keeps its first slash as written; the
  // steps below start at the second.
  size_t walkStart = pathStart;
  if (BeginsWith(url, pathStart, "//")) {
    ++walkStart;
  } else if (BeginsWith(url, pathStart, "news:")) {
    const size_t at = url.find('@', pathStart + 5);
    LowerRange(url, at == npos ? pathStart + 5 : at + 1, url.size());
    return;
  }

  // Only the path is rewritten: parameters, query and fragment stay as
  // written, whichever of them comes first.
  const size_t pathEnd = url.find_first_of(";?#", walkStart);
  RemoveDotSegments(url, walkStart, pathEnd == npos ? url.size() : pathEnd);

  while (BeginsWith(url, walkStart, "/..") && (url.size() == walkStart + 3 || url[walkStart + 3] == '/')) {
    url.erase(walkStart, 3);
  }

  // A site's root has no trailing slash. Tested last, on what the steps
  // above left ("/a/.." and "//" are roots too), so that a normalised URL
  // normalises to itself.
  const std::string_view path = std::string_view(url).substr(pathStart);
  if (path == "/" || path == "//") url.erase(pathStart);
}

std::string ResolveUrl(const std::string& base, const std::string& link) {
  ParsedUrl page;
  const bool hasBase = ParsedUrl::Parse(base, nullptr, page);
  return ResolveUrl(hasBase ? &page : nullptr, link);
}

std::string ResolveUrl(const ParsedUrl* base, std::string_view link) {
  ParsedUrl url;
  if (!ParsedUrl::Parse(link, base, url)) return {};
  std::string href = url.Href();
  NormalizeUrl(href);
  return href;
}

uint64_t UrlFingerprint(const std::string& url) {
  std::string key = url;
  NormalizeUrl(key);
  return Fingerprint64OfCString(key.c_str());
}

uint64_t CaseFoldedUrlFingerprint(const std::string& url) {
  std::string key = url;
  NormalizeUrl(key);
  ToLowerInPlace(key);
  return Fingerprint64OfCString(key.c_str());
}
bool IsHttpUrl(std::string_view url) {
  constexpr std::string_view kHttp = "http://";
  if (url.size() < kHttp.size()) return false;
  for (size_t i = 0; i < kHttp.size(); ++i) {
    if (AsciiToLower(url[i]) != kHttp[i]) return false;
  }
  return true;
}

}  // namespace Toveld

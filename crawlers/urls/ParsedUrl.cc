/*
 * Reads a URL with a state machine that walks the cleaned input one character at a time, then
 * writes it back from its parts. Parse fills the fields of `url` as it goes: scheme, user and
 * password, host, port, path, query. A relative reference takes its missing parts from the base.
 * Path and query text is percent-encoded while it is appended, and dot segments are resolved as
 * each segment ends, so Href only has to join the parts. The fragment ends parsing and is not
 * kept.
 */
#include "crawlers/urls/ParsedUrl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "crawlers/urls/UrlHost.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

// The state says how the next character is read. A state that only decides where to go steps `p`
// back, so that its successor sees the same character.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kPathStart,
  kPath,
  kQuery,
};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The default port of a scheme read whole; -1 for every other scheme.
int32_t DefaultPort(std::string_view scheme) {
  // This list also decides which schemes are special: Parse treats a result of 0 or more as such,
  // so a scheme added here gets host, path and query parsing too.
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool IsControl(char c) {
  // Where plain char is signed, a byte such as 0xC3 would compare below 0x20 and be encoded as a
  // control character.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool InQuerySet(char c) {
  // The sets below build on this one, so a character added here is encoded in paths, queries and
  // user names alike. '%' is in none of them, which keeps an existing "%20" from becoming "%2520".
  return IsControl(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool InSpecialQuerySet(char c) { return InQuerySet(c) || c == '\''; }
bool InPathSet(char c) { return InQuerySet(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}'; }
bool InUserinfoSet(char c) {
  return InPathSet(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
         c == ']' || c == '|';
}

void Append(std::string& out, char c, bool encode) {
  if (!encode) {
    out += c;
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(c);
  out += '%';
  // High half first: '{' is 0x7B and gives "%7B".
  out += kHex[u >> 4];
  out += kHex[u & 0xF];
}

// Appends the characters of `text` up to the first for which `ends` holds
// (or its end), each percent-encoded when `encodes` holds; how many it
// took (at least one: the first is no end).
template <typename Ends, typename Encodes>
std::ptrdiff_t AppendRun(std::string& out, std::string_view text, Ends ends, Encodes encodes) {
  // For the path text "a b/c" this copies "a", writes "%20", copies "b" and stops at '/'. The
  // result is 3, the input characters taken, although 5 were written.
  size_t taken = 0;
  while (taken < text.size() && !ends(text[taken])) {
    size_t plain = taken;
    while (plain < text.size() && !ends(text[plain]) && !encodes(text[plain])) ++plain;
    out.append(text.data() + taken, plain - taken);
    taken = plain;
    if (taken < text.size() && !ends(text[taken])) Append(out, text[taken++], true);
  }
  return static_cast<std::ptrdiff_t>(taken);
}

bool EndsSegment(char c) { return c == '/' || c == '\\' || c == '?' || c == '#'; }
bool EndsQuery(char c) { return c == '#'; }

bool IsEncodedDot(std::string_view text) {
  return text.size() == 3 && text[0] == '%' && text[1] == '2' && (text[2] == 'e' || text[2] == 'E');
}
bool IsSingleDot(std::string_view segment) { return segment == "." || IsEncodedDot(segment); }
bool IsDoubleDot(std::string_view segment) {
  if (segment == "..") return true;
  // The length picks the spelling: 4 characters for ".%2e" or "%2e.", 6 for "%2e%2E".
  if (segment.size() == 4) {
    return (segment[0] == '.' && IsEncodedDot(segment.substr(1))) || (IsEncodedDot(segment.substr(0, 3)) && segment[3] == '.');
  }
  return segment.size() == 6 && IsEncodedDot(segment.substr(0, 3)) && IsEncodedDot(segment.substr(3));
}

// The input without leading and trailing spaces and control characters,
// and without any tab or line break; in `storage` only when it has any.
std::string_view Cleaned(std::string_view input, std::string& storage) {
  size_t begin = 0;
  size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  const std::string_view trimmed = input.substr(begin, end - begin);
  const auto isBreak = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (std::none_of(trimmed.begin(), trimmed.end(), isBreak)) return trimmed;
  storage.reserve(trimmed.size());
  for (const char c : trimmed) {
    if (!isBreak(c)) storage += c;
  }
  // The view points into `storage` here and into `input` otherwise, so both must outlive it.
  return storage;
}

bool Fail(std::string* failure, std::string why) {
  if (failure != nullptr) *failure = std::move(why);
  return false;
}

}  // namespace

void ParsedUrl::ShortenPath() {
  const size_t slash = path_.rfind('/');
  // A path without a slash stays as it is, which is why ".." at the root cannot climb any higher.
  if (slash != std::string::npos) path_.erase(slash);
}

void ParsedUrl::AppendUserinfo(std::string_view userinfo) {
  bool password = false;
  for (const char c : userinfo) {
    // The first ':' ends the user; an '@' before the last one is text,
    // encoded as all the others that a user or password cannot hold.
    if (c == ':' && !password) {
      password = true;
      continue;
    }
    Append(password ? password_ : username_, c, InUserinfoSet(c));
  }
}

void ParsedUrl::EndSegment(size_t segmentStart, bool slash) {
  const std::string_view segment = std::string_view(path_).substr(segmentStart);
  const bool doubleDot = IsDoubleDot(segment);
  if (!doubleDot && !IsSingleDot(segment)) return;
  // Starts one before the segment so that its '/' goes too. For "/a/b/..", segmentStart is 5: the
  // erase leaves "/a/b", ShortenPath leaves "/a", and the line after adds the final '/' to give
  // "/a/". When another segment follows, that segment brings its own '/'.
  path_.erase(segmentStart - 1);
  if (doubleDot) ShortenPath();
  if (!slash) path_ += '/';
}

bool ParsedUrl::Parse(std::string_view input, const ParsedUrl* base, ParsedUrl& url, std::string* failure) {
  // The result is cleared before anything is read, so neither `base` nor `input` may refer to
  // `url`. After a failure it holds whatever parts were read up to then.
  url = ParsedUrl();
  std::string storage;
  const std::string_view in = Cleaned(input, storage);
  const auto n = static_cast<std::ptrdiff_t>(in.size());
  const auto at = [&in](std::ptrdiff_t i) { return in[static_cast<size_t>(i)]; };
  State state = State::kSchemeStart;
  std::ptrdiff_t start = 0;  // where the scheme, authority or host being read began
  std::ptrdiff_t lastAt = -1;
  bool insideBrackets = false;
  int64_t port = 0;
  std::ptrdiff_t portStart = -1;
  bool segmentOpen = false;
  size_t segmentStart = 0;
  std::string why;
  // `p` may step back before the start (-1) to read the first character
  // again in another state.
  for (std::ptrdiff_t p = 0;; ++p) {
    const bool eof = p >= n;
    // '\0' can also occur inside the input, so the states test `eof` wherever the two must be told
    // apart.
    const char c = eof ? '\0' : at(p);
    const bool endsAuthority = eof || c == '/' || c == '?' || c == '#' || c == '\\';
    switch (state) {
      case State::kSchemeStart:
        if (!eof && IsAlpha(c)) {
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;
      case State::kScheme:
        if (!eof && (IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.')) break;
        if (!eof && c == ':') {
          url.scheme_.assign(in.substr(0, static_cast<size_t>(p)));
          for (char& letter : url.scheme_) letter = AsciiToLower(letter);
          url.special_ = DefaultPort(url.scheme_) >= 0;
          if (!url.special_) {
            // Kept as written up to the fragment.
            const std::string_view rest = in.substr(static_cast<size_t>(p) + 1);
            url.path_.assign(rest.substr(0, rest.find('#')));
            return true;
          }
          // With an http base, "http:x" is a relative reference, while "https:x" names the host x.
          state = base != nullptr && base->scheme_ == url.scheme_ ? State::kSpecialRelativeOrAuthority
                                                                 : State::kSpecialAuthoritySlashes;
        } else {
          // No scheme after all: read again from the start.
          state = State::kNoScheme;
          p = -1;
        }
        break;
      case State::kNoScheme:
        if (base == nullptr) return Fail(failure, "it is relative, and there is no URL to resolve it against");
        if (!base->special_) {
          return Fail(failure, "it is relative to a URL of the scheme " + base->scheme_ + ", which is not resolved");
        }
        state = State::kRelative;
        --p;
        break;
      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && p + 1 < n && at(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;
      case State::kRelative:
        url.scheme_ = base->scheme_;
        url.special_ = true;
        if (!eof && (c == '/' || c == '\\')) {
          state = State::kRelativeSlash;
          break;
        }
        url.CopyAuthority(*base);
        url.path_ = base->path_;
        // An empty reference, or a bare fragment, gives the base itself with its query.
        if (eof || c == '#') {
          url.hasQuery_ = base->hasQuery_;
          url.query_ = base->query_;
          return true;
        }
        if (c == '?') {
          url.hasQuery_ = true;
          state = State::kQuery;
        } else {
          // Drops the base's last segment but not the slash before it as text to keep: "/a/b"
          // becomes "/a", and kPath writes the next '/', so "c" resolves to "/a/c".
          url.ShortenPath();
          state = State::kPath;
          --p;
        }
        break;
      case State::kRelativeSlash:
        if (!eof && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else {
          // The slash already read is not stored, since kPath writes one when it opens a segment.
          // The base's path and query are left behind.
          url.CopyAuthority(*base);
          state = State::kPath;
          --p;
        }
        break;
      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && p + 1 < n && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (eof || (c != '/' && c != '\\')) {
          state = State::kAuthority;
          start = p;
          --p;
        }
        break;
      case State::kAuthority:
        // Everything before the authority's last '@' is its user and
        // password.
        if (!eof && c == '@') {
          lastAt = p;
        } else if (endsAuthority) {
          if (lastAt >= 0) {
            if (lastAt + 1 == p) return Fail(failure, "it names a user but no host");
            url.AppendUserinfo(in.substr(static_cast<size_t>(start), static_cast<size_t>(lastAt - start)));
            start = lastAt + 1;
          }
          state = State::kHost;
          p = start - 1;
        }
        break;
      case State::kHost:
        if ((!eof && c == ':' && !insideBrackets) || endsAuthority) {
          if (!ParseUrlHost(in.substr(static_cast<size_t>(start), static_cast<size_t>(p - start)), url.host_, why)) {
            return Fail(failure, why);
          }
          url.hasHost_ = true;
          if (!endsAuthority) {
            state = State::kPort;
            portStart = p + 1;
          } else {
            state = State::kPathStart;
            --p;
          }
        } else if (c == '[') {
          // Inside brackets a ':' belongs to the address: in "[::1]:81" only the last one begins
          // the port.
          insideBrackets = true;
        } else if (c == ']') {
          insideBrackets = false;
        }
        break;
      case State::kPort:
        if (!eof && IsDigit(c)) {
          // Saturates beyond the range, which is refused below.
          port = std::min<int64_t>(port * 10 + (c - '0'), 65536);
        } else if (endsAuthority) {
          // A ':' with no digits after it is accepted and leaves the port unset.
          if (p > portStart) {
            if (port > 65535) {
              return Fail(failure, "its port " + std::string(in.substr(static_cast<size_t>(portStart),
                                                                         static_cast<size_t>(p - portStart))) +
                                       " is beyond 65535");
            }
            url.port_ = port == DefaultPort(url.scheme_) ? -1 : static_cast<int32_t>(port);
          }
          state = State::kPathStart;
          --p;
        } else {
          return Fail(failure, "its port holds a character that is no digit");
        }
        break;
      case State::kPathStart:
        state = State::kPath;
        if (eof || (c != '/' && c != '\\')) --p;
        break;
      case State::kPath:
        if (!segmentOpen) {
          // Also reached at the end of input after a trailing slash, where the new empty segment
          // is what keeps the final '/' of "/a/".
          url.path_ += '/';
          segmentStart = url.path_.size();
          segmentOpen = true;
        }
        if (eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const bool slash = !eof && (c == '/' || c == '\\');
          // Must run before the state changes or parsing returns, or a last "." or ".." would stay
          // in the path as text.
          url.EndSegment(segmentStart, slash);
          segmentOpen = false;
          if (!eof && c == '#') return true;
          if (!eof && c == '?') {
            url.hasQuery_ = true;
            state = State::kQuery;
          }
        } else {
          // One less than the count taken, as the loop's own ++p supplies the last step. The check
          // above has ruled out an ending character, so the count is at least 1 and `p` cannot
          // stall.
          p += AppendRun(url.path_, in.substr(static_cast<size_t>(p)), EndsSegment, InPathSet) - 1;
        }
        break;
      case State::kQuery:
        if (eof || c == '#') return true;
        p += AppendRun(url.query_, in.substr(static_cast<size_t>(p)), EndsQuery, InSpecialQuerySet) - 1;
        break;
    }
    // Reached with `p` at the end once kPath has closed the last segment; the states that still
    // have work to do there step `p` back first.
    if (p >= n) return true;
  }
}

void ParsedUrl::CopyAuthority(const ParsedUrl& base) {
  username_ = base.username_;
  password_ = base.password_;
  hasHost_ = base.hasHost_;
  host_ = base.host_;
  port_ = base.port_;
}

std::string ParsedUrl::Href() const {
  std::string href;
  href.reserve(scheme_.size() + host_.size() + path_.size() + query_.size() + 16);
  href += scheme_;
  href += ':';
  if (!special_) return href + path_;
  href += "//";
  if (!username_.empty() || !password_.empty()) {
    href += username_;
    if (!password_.empty()) {
      href += ':';
      href += password_;
    }
    href += '@';
  }
  href += host_;
  if (port_ >= 0) {
    href += ':';
    href += std::to_string(port_);
  }
  href += path_;
  if (hasQuery_) {
    href += '?';
    href += query_;
  }
  return href;
}

}  // namespace Toveld

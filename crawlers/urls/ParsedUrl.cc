#include "crawlers/urls/ParsedUrl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "crawlers/urls/UrlHost.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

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
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool InQuerySet(char c) {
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
  out += kHex[u >> 4];
  out += kHex[u & 0xF];
}

bool IsEncodedDot(std::string_view text) {
  return text.size() == 3 && text[0] == '%' && text[1] == '2' && (text[2] == 'e' || text[2] == 'E');
}
bool IsSingleDot(std::string_view segment) { return segment == "." || IsEncodedDot(segment); }
bool IsDoubleDot(std::string_view segment) {
  if (segment == "..") return true;
  if (segment.size() == 4) {
    return (segment[0] == '.' && IsEncodedDot(segment.substr(1))) || (IsEncodedDot(segment.substr(0, 3)) && segment[3] == '.');
  }
  return segment.size() == 6 && IsEncodedDot(segment.substr(0, 3)) && IsEncodedDot(segment.substr(3));
}

// The input without leading and trailing spaces and control characters,
// and without any tab or line break.
std::string Cleaned(std::string_view input) {
  size_t begin = 0;
  size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string cleaned;
  cleaned.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  return cleaned;
}

bool Fail(std::string* failure, std::string why) {
  if (failure != nullptr) *failure = std::move(why);
  return false;
}

}  // namespace

void ParsedUrl::ShortenPath() {
  const size_t slash = path_.rfind('/');
  if (slash != std::string::npos) path_.erase(slash);
}

bool ParsedUrl::Parse(std::string_view input, const ParsedUrl* base, ParsedUrl& url, std::string* failure) {
  url = ParsedUrl();
  const std::string in = Cleaned(input);
  const auto n = static_cast<std::ptrdiff_t>(in.size());
  State state = State::kSchemeStart;
  std::string buffer;
  bool atSignSeen = false;
  bool insideBrackets = false;
  bool passwordTokenSeen = false;
  int64_t port = 0;
  std::string portDigits;
  std::string why;
  // `p` may step back before the start (-1) to read the first character
  // again in another state.
  for (std::ptrdiff_t p = 0;; ++p) {
    const bool eof = p >= n;
    const char c = eof ? '\0' : in[static_cast<size_t>(p)];
    const bool endsAuthority = eof || c == '/' || c == '?' || c == '#' || c == '\\';
    switch (state) {
      case State::kSchemeStart:
        if (!eof && IsAlpha(c)) {
          buffer += AsciiToLower(c);
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;
      case State::kScheme:
        if (!eof && (IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.')) {
          buffer += AsciiToLower(c);
        } else if (!eof && c == ':') {
          url.scheme_ = std::move(buffer);
          buffer.clear();
          url.special_ = DefaultPort(url.scheme_) >= 0;
          if (!url.special_) {
            // Kept as written up to the fragment.
            url.path_ = in.substr(static_cast<size_t>(p) + 1);
            url.path_.erase(std::min(url.path_.find('#'), url.path_.size()));
            return true;
          }
          state = base != nullptr && base->scheme_ == url.scheme_ ? State::kSpecialRelativeOrAuthority
                                                                 : State::kSpecialAuthoritySlashes;
        } else {
          // No scheme after all: read again from the start.
          buffer.clear();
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
        if (c == '/' && p + 1 < n && in[static_cast<size_t>(p) + 1] == '/') {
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
        url.username_ = base->username_;
        url.password_ = base->password_;
        url.hasHost_ = base->hasHost_;
        url.host_ = base->host_;
        url.port_ = base->port_;
        url.path_ = base->path_;
        url.hasQuery_ = base->hasQuery_;
        url.query_ = base->query_;
        if (eof || c == '#') return true;
        url.hasQuery_ = false;
        url.query_.clear();
        if (c == '?') {
          url.hasQuery_ = true;
          state = State::kQuery;
        } else {
          url.ShortenPath();
          state = State::kPath;
          --p;
        }
        break;
      case State::kRelativeSlash:
        if (!eof && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else {
          url.username_ = base->username_;
          url.password_ = base->password_;
          url.hasHost_ = base->hasHost_;
          url.host_ = base->host_;
          url.port_ = base->port_;
          state = State::kPath;
          --p;
        }
        break;
      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && p + 1 < n && in[static_cast<size_t>(p) + 1] == '/') {
          ++p;
        } else {
          --p;
        }
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (eof || (c != '/' && c != '\\')) {
          state = State::kAuthority;
          --p;
        }
        break;
      case State::kAuthority:
        if (!eof && c == '@') {
          if (atSignSeen) buffer.insert(0, "%40");
          atSignSeen = true;
          for (const char b : buffer) {
            if (b == ':' && !passwordTokenSeen) {
              passwordTokenSeen = true;
              continue;
            }
            Append(passwordTokenSeen ? url.password_ : url.username_, b, InUserinfoSet(b));
          }
          buffer.clear();
        } else if (endsAuthority) {
          if (atSignSeen && buffer.empty()) return Fail(failure, "it names a user but no host");
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer += c;
        }
        break;
      case State::kHost:
        if ((!eof && c == ':' && !insideBrackets) || endsAuthority) {
          if (!ParseUrlHost(buffer, url.host_, why)) return Fail(failure, why);
          url.hasHost_ = true;
          buffer.clear();
          if (!endsAuthority) {
            state = State::kPort;
          } else {
            state = State::kPathStart;
            --p;
          }
        } else {
          if (c == '[') insideBrackets = true;
          if (c == ']') insideBrackets = false;
          buffer += c;
        }
        break;
      case State::kPort:
        if (!eof && IsDigit(c)) {
          // Saturates beyond the range, which is refused below.
          port = std::min<int64_t>(port * 10 + (c - '0'), 65536);
          portDigits += c;
        } else if (endsAuthority) {
          if (!portDigits.empty()) {
            if (port > 65535) return Fail(failure, "its port " + portDigits + " is beyond 65535");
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
        if (eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const bool slash = !eof && (c == '/' || c == '\\');
          if (IsDoubleDot(buffer)) {
            url.ShortenPath();
            if (!slash) url.path_ += '/';
          } else if (IsSingleDot(buffer)) {
            if (!slash) url.path_ += '/';
          } else {
            url.path_ += '/';
            url.path_ += buffer;
          }
          buffer.clear();
          if (!eof && c == '#') return true;
          if (!eof && c == '?') {
            url.hasQuery_ = true;
            state = State::kQuery;
          }
        } else {
          Append(buffer, c, InPathSet(c));
        }
        break;
      case State::kQuery:
        if (eof || c == '#') return true;
        Append(url.query_, c, InSpecialQuerySet(c));
        break;
    }
    if (p >= n) return true;
  }
}

std::string ParsedUrl::Href() const {
  std::string href = scheme_;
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

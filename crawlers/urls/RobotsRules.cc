#include "crawlers/urls/RobotsRules.h"

#include <string_view>

#include "crawlers/urls/UrlNormalization.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipWhiteSpace(const char* p) {
  while (IsWhiteSpace(*p)) ++p;
  return p;
}

// Skips comment lines and the white space after each; never passes the
// terminating 0.
const char* SkipRobotsComments(const char* p) {
  while (*p == '#') {
    while (*p != 0 && *p != '\n') ++p;
    p = SkipWhiteSpace(p);
  }
  return p;
}

bool BeginsWithNoCase(const char* p, std::string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (p[i] == 0 || AsciiToLower(p[i]) != prefix[i]) return false;
  }
  return true;
}

// The value of a "Name:" line at `p`: after the colon and the blanks that
// follow it, up to (not including) the first character for which `ends`
// holds. Moves `p` past the value, the white space and the comment lines
// after it.
template <typename Ends>
std::string ReadValue(const char*& p, size_t nameLength, Ends ends) {
  p += nameLength;
  while (IsBlank(*p)) ++p;
  const char* start = p;
  while (*p != 0 && !ends(*p)) ++p;
  std::string value(start, p);
  p = SkipRobotsComments(SkipWhiteSpace(p));
  return value;
}

constexpr std::string_view kUserAgent = "user-agent:";
constexpr std::string_view kDisallow = "disallow:";

}  // namespace

void RobotsRules::Parse(const std::string& agent, const std::string& rootUrl, const char* text) {
  agent_ = agent;
  rules_.clear();
  disallowedPrefixes_.clear();
  if (text == nullptr) return;
  ParseRecords(SkipRobotsComments(SkipWhiteSpace(text)));
  for (const std::string& rule : rules_) disallowedPrefixes_.push_back(ResolveUrl(rootUrl, rule));
}

void RobotsRules::ParseRecords(const char* p) {
  bool star = false;        // a "*" record applied
  bool agentNamed = false;  // a record naming the agent or "*" applied
  bool collecting = false;  // the current record applies
  while (BeginsWithNoCase(p, kUserAgent)) {
    // A record's agent lines; blanks inside and after the value belong to it.
    while (BeginsWithNoCase(p, kUserAgent)) {
      const std::string value =
          ReadValue(p, kUserAgent.size(), [](char c) { return c == '\r' || c == '\n' || c == '#'; });
      if (value == "*" && !agentNamed) {
        star = true;
        collecting = true;
      }
      if (value == agent_ || value == "*") {
        agentNamed = true;
        collecting = true;
        if (star) rules_.clear();
      }
    }
    while (BeginsWithNoCase(p, kDisallow)) {
      std::string value = ReadValue(p, kDisallow.size(), [](char c) { return IsWhiteSpace(c) || c == '#'; });
      if (collecting && !value.empty()) rules_.push_back(std::move(value));
    }
    collecting = false;
  }
}

bool RobotsRules::IsDisallowed(const std::string& url) const {
  for (const std::string& prefix : disallowedPrefixes_) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace Toveld

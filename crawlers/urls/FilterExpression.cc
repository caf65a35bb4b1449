#include "crawlers/urls/FilterExpression.h"

namespace Toveld {
namespace {

bool IsAsciiAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Escaped, these stand for themselves: punctuation but "\<", "\>", "\`"
// and "\'", which are assertions in Perl syntax.
bool IsEscapedLiteral(char c) {
  return c > ' ' && c < 0x7f && !IsAsciiAlphanumeric(c) && std::string_view("<>`'").find(c) == std::string_view::npos;
}

}  // namespace

FilterExpression::FilterExpression(const std::string& expression) : wildcard_(ParseWildcard(expression)) {
  // Perl syntax, case-sensitive; an invalid expression raises.
  if (!wildcard_) regex_.emplace(expression, boost::regex::perl);
}

bool FilterExpression::Matches(const std::string& text) const {
  if (wildcard_) return MatchWildcard(*wildcard_, text);
  return regex_ && boost::regex_match(text, *regex_);
}

std::optional<FilterExpression::Wildcard> FilterExpression::ParseWildcard(std::string_view expression) {
  Wildcard wildcard;
  for (size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if (c == '\\') {
      // An escaped letter or digit is a class, an assertion or a back
      // reference.
      if (i + 1 == expression.size() || !IsEscapedLiteral(expression[i + 1])) return std::nullopt;
      wildcard.push_back(static_cast<uint8_t>(expression[++i]));
    } else if (c == '.') {
      const bool run = i + 1 < expression.size() && expression[i + 1] == '*';
      // ".*?" and ".*+" change how ".*" repeats; "." before any other
      // quantifier is no wildcard.
      const size_t next = run ? i + 2 : i + 1;
      if (next < expression.size() && std::string_view("*+?{").find(expression[next]) != std::string_view::npos) {
        return std::nullopt;
      }
      wildcard.push_back(run ? kAnyRun : kAnyChar);
      i = next - 1;
    } else if (std::string_view("^$|?*+()[]{}").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else {
      wildcard.push_back(static_cast<uint8_t>(c));
    }
  }
  return wildcard;
}

// The greedy wildcard match: on a mismatch, the latest run takes one more
// character and matching resumes after it. Runs never need to give back
// characters to an earlier run, so this finds a match whenever one exists.
bool FilterExpression::MatchWildcard(const Wildcard& wildcard, std::string_view text) {
  size_t t = 0;
  size_t w = 0;
  size_t runItem = std::string::npos;
  size_t runEnd = 0;
  while (t < text.size()) {
    if (w < wildcard.size() && wildcard[w] == kAnyRun) {
      runItem = w++;
      runEnd = t;
    } else if (w < wildcard.size() &&
               (wildcard[w] == kAnyChar || wildcard[w] == static_cast<uint8_t>(text[t]))) {
      ++w;
      ++t;
    } else if (runItem != std::string::npos) {
      w = runItem + 1;
      t = ++runEnd;
    } else {
      return false;
    }
  }
  while (w < wildcard.size() && wildcard[w] == kAnyRun) ++w;
  return w == wildcard.size();
}

}  // namespace Toveld

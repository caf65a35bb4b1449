// FilterExpression: a filter rule's regular expression (Perl syntax,
// case-sensitive), compiled for matching whole URLs or paths.
//
// Most rules are plain wildcards: their expressions are made only of literal
// characters (escaped or not), "." and ".*". Those are matched by a wildcard
// matcher with exactly the regular expression's answers, in time close to
// linear; a crawl tests every link against every rule in turn, and the
// backtracking engine spends far longer on ".*" chains. Any other expression
// is compiled with Boost.Regex and matched by it.
//
// Errors: the constructor raises boost::regex_error for an invalid
// expression. `Matches` on a Boost expression can raise std::runtime_error
// when a match exceeds the engine's complexity bound.
//
// Thread-safety: matching keeps no state; one expression may be matched from
// several threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/regex.hpp>

namespace Toveld {

class FilterExpression {
 public:
  // Matches nothing.
  FilterExpression() = default;
  explicit FilterExpression(const std::string& expression);

  // Whether the whole text matches.
  bool Matches(const std::string& text) const;

  // Whether the expression is matched without Boost.Regex.
  bool IsWildcard() const { return wildcard_.has_value(); }

 private:
  // A wildcard is a sequence of items: a byte (0-255), kAnyChar or kAnyRun.
  static constexpr int16_t kAnyChar = -1;
  static constexpr int16_t kAnyRun = -2;
  using Wildcard = std::vector<int16_t>;

  // The wildcard form of the expression, or none when it uses any other
  // regular-expression syntax.
  static std::optional<Wildcard> ParseWildcard(std::string_view expression);
  static bool MatchWildcard(const Wildcard& wildcard, std::string_view text);

  std::optional<Wildcard> wildcard_;
  std::optional<boost::regex> regex_;
};

}  // namespace Toveld

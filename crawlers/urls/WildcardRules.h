// WildcardRules: the regular expressions (Perl syntax) behind the URL and
// path filter rules.
//
// A rule is a wildcard text: '*' stands for any run of characters, '?' for
// any one character, '.' for itself; a backslash before '*' or '?' keeps it
// literal. Every other character passes to the expression unchanged, so a
// configured rule may also use regular-expression syntax of its own.
#pragma once

#include <string>
#include <string_view>

namespace Toveld {

// The expression of a wildcard rule: '.' is always escaped; '*' becomes ".*"
// and '?' becomes '.' unless a backslash precedes them; a backslash after a
// backslash is doubled and ends the escape (the pair stays an escaped
// backslash); anything else, a lone backslash included, is copied. With
// `appendAnyTail`, ".*" is appended.
std::string WildcardToExpression(std::string_view rule, bool appendAnyTail);

// An expression matching exactly `text`: its metacharacters are escaped.
std::string LiteralExpression(std::string_view text);

}  // namespace Toveld

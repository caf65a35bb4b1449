/*
 * Both functions build a Perl-syntax expression in one pass over the text; the wildcard form
 * remembers just the previous character, the literal form nothing.
 */
#include "crawlers/urls/WildcardRules.h"

namespace Toveld {

std::string WildcardToExpression(std::string_view rule, bool appendAnyTail) {
  std::string expression;
  expression.reserve(rule.size() + rule.size() / 2 + 2);
  char previous = 0;
  for (const char c : rule) {
    switch (c) {
      case '.':
        expression += "\\.";
        break;
      case '*':
        expression += previous == '\\' ? "*" : ".*";
        break;
      case '?':
        expression += previous == '\\' ? '?' : '.';
        break;
      case '\\':
        expression += '\\';
        // Forgetting the pair keeps its second backslash from escaping what follows: \\* becomes
        // \\.*, a literal backslash and then any run, whereas \* stays a literal star.
        if (previous == '\\') {
          previous = 0;
          continue;
        }
        break;
      default:
        expression += c;
        break;
    }
    previous = c;
  }
  if (appendAnyTail) expression += ".*";
  return expression;
}

std::string LiteralExpression(std::string_view text) {
  std::string expression;
  expression.reserve(text.size() * 2);
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) expression += '\\';
    expression += c;
  }
  return expression;
}

}  // namespace Toveld

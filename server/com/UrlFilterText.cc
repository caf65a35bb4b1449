/*
 * Joins filter rules into one text and cuts such text back into rules.
 */
#include "server/com/UrlFilterText.h"

namespace Toveld {

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string JoinUrlFilters(const std::vector<std::string>& rules) {
  std::string text;
  for (size_t i = 0; i < rules.size(); ++i) {
    if (i > 0) text += ';';
    text += rules[i];
  }
  return text;
}

std::vector<std::string> SplitUrlFilterText(std::string_view text) {
  std::vector<std::string> rules;
  size_t at = 0;
  while (true) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) break;
    const size_t end = text.find(';', at);
    // For " a ;;b; " the passes give "a ", then "" and then "b"; the last blank is skipped and the
    // loop ends at the size test above.
    rules.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return rules;
}

}  // namespace Toveld

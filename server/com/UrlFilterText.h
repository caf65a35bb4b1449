// UrlFilterText: a crawler's URL filter rules as the one text COM shows,
// in which ";" separates the rules.
//
// JoinUrlFilters puts one ";" between two rules (none before the first or
// after the last); no rule gives "".
//
// SplitUrlFilterText: white space (space, \t, \n, \v, \f, \r) before a
// rule is dropped, white space inside and at the end of a rule (before its
// ";") stays; ";;" gives an empty rule between them; a final ";" (alone or
// followed by white space) adds no rule; "" or white space only gives no
// rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Toveld {

std::string JoinUrlFilters(const std::vector<std::string>& rules);
std::vector<std::string> SplitUrlFilterText(std::string_view text);

}  // namespace Toveld

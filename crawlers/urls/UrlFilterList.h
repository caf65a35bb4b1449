// UrlFilterList: the ordered filter rules by which a crawl decides which
// URLs (web crawl) or paths (directory crawl) it takes.
//
// The first rule whose expression matches the whole text decides; a text that
// no rule matches is refused (`kFilterDisallow`) and reported as refused by
// the fixed rule "No Allow Filter Found". Rules come from wildcard texts
// (see WildcardRules.h); rule strings carry a prefix naming their kind:
// "disallow:", "allow:", "NoIndex:" or "NoFollow:", compared without regard
// to case; a string with none of them is ignored.
//
// The web crawler's four optional rule groups come first, in this order:
// FrontPage folders, Lotus Domino actions, CGI programs, URLs with a query.
//
// Errors: a rule that does not compile (a configured rule may hold '(' or
// '[') raises boost::regex_error out of the builder that adds it; the list
// keeps the rules added before it. A match that the expression engine gives
// up on does not raise (see `Match`).
//
// Thread-safety: a list belongs to one crawl thread; it is built at the
// start of a crawl and only matched against afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crawlers/urls/FilterKind.h"
#include "crawlers/urls/WebFilterRule.h"

namespace Toveld {

class UrlFilterList {
 public:
  // Appends a rule of `kind` whose pattern is `rule` and whose expression is
  // the wildcard conversion of `rule` from index `skip` on, with ".*"
  // appended when `appendAnyTail` is set.
  void AddFilter(FilterKind kind, const std::string& rule, bool appendAnyTail, int skip);

  // The web crawler's list when it has no rule strings: the groups whose flag
  // is set, then an allow rule for the root's site. The site is the root up
  // to the first '/' after its "://"; its rule allows the URLs of that host.
  // A root beginning with "http://www." (any case) allows instead every host
  // whose name ends with the rest of the name from its dot on (pattern
  // "http://*.example.com"), but not that rest alone. Either host may be
  // followed by a port, then by a path, query or fragment. A root without
  // "://" adds no allow rule, so nothing passes but what the groups allow.
  void AddDefaultFilters(const std::string& rootUrl, bool cgi, bool query, bool frontPage, bool domino);

  // The web crawler's list when it has rule strings: the groups whose flag is
  // set, then each rule string in order. No rule allows the site itself.
  void AddConfiguredFilters(const std::vector<std::string>& rules, bool cgi, bool query, bool frontPage,
                            bool domino);

  // The directory crawler's list: each rule string in order, then a rule that
  // allows everything.
  void AddFilterStrings(const std::vector<std::string>& rules);

  // The kind of the first rule matching the whole `url`; a Disallow rule is
  // remembered as the refusing rule. No match: kFilterDisallow, and the
  // refusing rule becomes "No Allow Filter Found". An empty list answers
  // kFilterDisallow and remembers nothing. A match that the expression
  // engine gives up on (a configured pattern too costly for this URL) counts
  // as a refusal by that rule and is logged at level 2.
  FilterKind Match(const std::string& url);

  // The rule that refused the last refused URL, or the fixed rule
  // "No Allow Filter Found".
  const WebFilterRule& GetMatchedFilter() const;
  // After a Match that refused: whether no rule matched at all (the fixed
  // rule refused).
  bool NoRuleMatched() const { return refusingRule_ < 0; }

 private:
  void AddRule(FilterKind kind, std::string pattern, const std::string& expression);
  // Adds a prefixed rule string; ignores one without a known prefix.
  void AddRuleString(std::string_view rule);
  void AddGroups(bool cgi, bool query, bool frontPage, bool domino);
  void AddSiteRule(const std::string& rootUrl);

  std::vector<WebFilterRule> rules_;
  int refusingRule_ = -1;
};

}  // namespace Toveld

/*
 * Builds one ordered list of compiled rules and answers a URL with the kind of the first rule that
 * matches it. Rules enter the list through AddRule alone, which appends, so the order of calls is
 * the order of priority: the groups go in before the site's or the configured rules, and an allow
 * rule there cannot undo a group's refusal. No method empties the list. Match leaves the index of
 * the refusing rule in refusingRule_, and GetMatchedFilter turns it into a rule for the caller.
 */
#include "crawlers/urls/UrlFilterList.h"

#include <algorithm>
#include <stdexcept>

#include "crawlers/urls/WildcardRules.h"
#include "runtime/Log.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

constexpr const char* kFrontPageGroup[] = {
    "disallow:http*://*/_vti_*",      "disallow:http*://*/_derived/*", "disallow:http*://*/_overlay/*",
    "disallow:http*://*/_borders/*",  "disallow:http*://*/_themes/*",  "disallow:http*://*/_fpclass/*",
    "disallow:http*://*/_private/*",
};

// The view names as the whole end of a URL are NoIndex (their links are
// followed); followed by anything they fall to the disallow rules after them.
constexpr const char* kDominoGroup[] = {
    "disallow:http*://*/*CreateDocument*",
    "disallow:http*://*/*DeleteDocument*",
    "disallow:http*://*/*EditDocument*",
    "disallow:http*://*/*Navigate*",
    "disallow:http*://*/*Open/*",
    "disallow:http*://*/*OpenAbout*",
    "disallow:http*://*/*OpenAgent*",
    "disallow:http*://*/*OpenDocument*Collapse*",
    "disallow:http*://*/*OpenDocument*Expand=*",
    "disallow:http*://*/*OpenElement*",
    "disallow:http*://*/*OpenForm*",
    "disallow:http*://*/*OpenHelp*",
    "disallow:http*://*/*OpenIcon*",
    "disallow:http*://*/*SaveDocument*",
    "disallow:http*://*/*SearchSite*",
    "disallow:http*://*/*SearchView*",
    "disallow:http*://*/*login*",
    "NoIndex:http*://*/*OpenDatabase",
    "NoIndex:http*://*/*OpenDatabase*ExpandView*",
    "NoIndex:http*://*/*OpenNavigator",
    "NoIndex:http*://*/*OpenNavigator*ExpandView*",
    "NoIndex:http*://*/*OpenView",
    "NoIndex:http*://*/*OpenView*ExpandView*",
    "disallow:http*://*/*OpenDatabase*",
    "disallow:http*://*/*OpenNavigator*",
    "disallow:http*://*/*OpenView*",
};

constexpr const char* kCgiGroup[] = {"disallow:http://*/cgi-bin/*", "disallow:http://*/*.cgi*"};

// The backslash keeps the '?' literal: any URL with a '?' after a '/'.
constexpr const char* kQueryGroup[] = {"disallow:http://*/*\\?*"};

struct RulePrefix {
  std::string_view text;
  FilterKind kind;
};

// The comparison starts at the first character, so "allow:" does not match a "disallow:" rule and
// the order of the entries does not matter.
constexpr RulePrefix kRulePrefixes[] = {
    {"disallow:", kFilterDisallow},
    {"allow:", kFilterAllow},
    {"NoIndex:", kFilterNoIndex},
    {"NoFollow:", kFilterNoFollow},
};

bool BeginsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiToLower(text[i]) != AsciiToLower(prefix[i])) return false;
  }
  return true;
}

// What may follow an allowed host: a port unless the rule names one, then a
// path, query or fragment, or nothing.
std::string HostTail(std::string_view authority) {
  const size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  const std::string port = host.find(':') == std::string_view::npos ? "(?::[0-9]+)?" : "";
  // Text after the host must open with '/', '?' or '#', so a rule for "example.com" does not match
  // "example.community".
  return port + "(?:[/?#].*)?";
}

const WebFilterRule& NoAllowFilterFound() {
  static const WebFilterRule rule{"No Allow Filter Found", kFilterDisallow, FilterExpression()};
  return rule;
}

}  // namespace

void UrlFilterList::AddRule(FilterKind kind, std::string pattern, const std::string& expression) {
  // Compiled before the append, so a pattern that throws leaves rules_ as it was.
  FilterExpression compiled(expression);
  rules_.push_back(WebFilterRule{std::move(pattern), kind, std::move(compiled)});
}

void UrlFilterList::AddFilter(FilterKind kind, const std::string& rule, bool appendAnyTail, int skip) {
  // A negative skip counts as 0 and one past the end as the rule's length, which keeps substr from
  // throwing.
  const size_t from = skip < 0 ? 0 : std::min(static_cast<size_t>(skip), rule.size());
  AddRule(kind, rule, WildcardToExpression(std::string_view(rule).substr(from), appendAnyTail));
}

void UrlFilterList::AddRuleString(std::string_view rule) {
  for (const RulePrefix& prefix : kRulePrefixes) {
    if (BeginsWithNoCase(rule, prefix.text)) {
      AddFilter(prefix.kind, std::string(rule), false, static_cast<int>(prefix.text.size()));
      return;
    }
  }
}

void UrlFilterList::AddGroups(bool cgi, bool query, bool frontPage, bool domino) {
  if (frontPage) {
    for (const char* rule : kFrontPageGroup) AddRuleString(rule);
  }
  if (domino) {
    for (const char* rule : kDominoGroup) AddRuleString(rule);
  }
  if (cgi) {
    for (const char* rule : kCgiGroup) AddRuleString(rule);
  }
  if (query) {
    for (const char* rule : kQueryGroup) AddRuleString(rule);
  }
}

void UrlFilterList::AddSiteRule(const std::string& rootUrl) {
  const size_t schemeEnd = rootUrl.find("://");
  if (schemeEnd == std::string::npos) return;
  const std::string site = rootUrl.substr(0, rootUrl.find('/', schemeEnd + 3));
  const std::string_view kWww = "http://www.";
  // The host is matched whole, never as the beginning of a longer name or as
  // text further on in the URL, so that the crawl keeps to the site.
  if (BeginsWithNoCase(site, kWww)) {
    const std::string rest = site.substr(kWww.size() - 1);
    AddRule(kFilterAllow, "http://*" + rest,
            "http://(?:[^/?#@]*@)?[^/?#@:]+" + LiteralExpression(rest) + HostTail(rest));
  } else {
    // Only the part after "://" goes to HostTail, which would otherwise take the scheme's colon
    // for a port.
    AddRule(kFilterAllow, site, LiteralExpression(site) + HostTail(std::string_view(site).substr(schemeEnd + 3)));
  }
}

void UrlFilterList::AddDefaultFilters(const std::string& rootUrl, bool cgi, bool query, bool frontPage,
                                      bool domino) {
  AddGroups(cgi, query, frontPage, domino);
  AddSiteRule(rootUrl);
}

void UrlFilterList::AddConfiguredFilters(const std::vector<std::string>& rules, bool cgi, bool query,
                                         bool frontPage, bool domino) {
  AddGroups(cgi, query, frontPage, domino);
  for (const std::string& rule : rules) AddRuleString(rule);
}

void UrlFilterList::AddFilterStrings(const std::vector<std::string>& rules) {
  for (const std::string& rule : rules) AddRuleString(rule);
  // An empty rule with the tail is ".*"; being last, it decides only for paths that no rule string
  // matched.
  AddFilter(kFilterAllow, std::string(), true, 0);
}

FilterKind UrlFilterList::Match(const std::string& url) {
  if (rules_.empty()) return kFilterDisallow;
  for (size_t i = 0; i < rules_.size(); ++i) {
    const WebFilterRule& rule = rules_[i];
    bool matched;
    try {
      matched = rule.expression.Matches(url);
    } catch (const std::runtime_error&) {
      // The engine gave up (too complex for this URL); one such URL must not
      // end the crawl that asked.
      refusingRule_ = static_cast<int>(i);
      OutputToLog(2, "Refused <%s>: matching it against the filter rule %s is too complex", url, rule.pattern);
      return kFilterDisallow;
    }
    if (!matched) continue;
    // Other kinds leave refusingRule_ alone, so after an accepted URL it still names an earlier
    // refusal.
    if (rule.kind == kFilterDisallow) refusingRule_ = static_cast<int>(i);
    return rule.kind;
  }
  refusingRule_ = -1;
  return kFilterDisallow;
}

// The reference may point into rules_, so adding a rule can invalidate it.
const WebFilterRule& UrlFilterList::GetMatchedFilter() const {
  return refusingRule_ < 0 ? NoAllowFilterFound() : rules_[static_cast<size_t>(refusingRule_)];
}

}  // namespace Toveld

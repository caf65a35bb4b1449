// The filter list: rule prefixes, the order of the rule groups, the default
// list's site rule, and what a bad or costly pattern does.
#include "crawlers/urls/UrlFilterList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Log.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld {
namespace {

// Builds filter lists through their three builders, for plain strings, configured rules and a
// root's default rules, and checks how each classifies URLs. Rules are tried in order and the
// first that matches the whole URL decides. The builders differ in what happens when none does:
// plain strings end in an allow for everything, while the other two refuse and report the text
// below instead of a rule. Match comes before GetMatchedFilter, which takes no URL and tells of
// the match just made.
constexpr const char* kNoAllowFilterFound = "No Allow Filter Found";

struct MatchCase {
  const char* url;
  FilterKind kind;
  // Holds the rule as it was written, prefix included, or kNoAllowFilterFound; rows that are not
  // refused leave it null, and it is not read for them.
  const char* refusedBy;  // the reported rule when refused
};

void ExpectMatches(UrlFilterList& list, const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    EXPECT_EQ(list.Match(c.url), c.kind) << c.url;
    // The null refusedBy of the other kinds must not reach the comparison.
    if (c.kind == kFilterDisallow) {
      EXPECT_EQ(list.GetMatchedFilter().pattern, c.refusedBy) << c.url;
    }
  }
}

// Each rule is placed behind "disallow:*.tmp". "xyz" misses that one and so shows what the second
// rule does, while "xyz.tmp" is matched by both and shows that the earlier one wins, even over
// "allow:x*".
TEST(UrlFilterList, RulePrefixes) {
  struct Case {
    const char* rule;
    FilterKind kind;  // for "xyz"
  };
  const Case cases[] = {
      {"disallow:x*", kFilterDisallow},
      {"DisAllow:x*", kFilterDisallow},
      {"allow:x*", kFilterAllow},
      {"ALLOW:x*", kFilterAllow},
      {"noindex:x*", kFilterNoIndex},
      {"NoIndex:x*", kFilterNoIndex},
      {"NOFOLLOW:x*", kFilterNoFollow},
      {"nofollow:x*", kFilterNoFollow},
      // Without a whole prefix the string is ignored; the final rule allows.
      {"disallow;x*", kFilterAllow},
      {"x*", kFilterAllow},
      {"disallow", kFilterAllow},
  };
  for (const Case& c : cases) {
    UrlFilterList list;
    list.AddFilterStrings({"disallow:*.tmp", c.rule});
    EXPECT_EQ(list.Match("xyz"), c.kind) << c.rule;
    if (c.kind == kFilterDisallow) {
      // The reported pattern keeps the letter case of the rule, as in "DisAllow:x*", although the
      // prefix is recognised in any case.
      EXPECT_EQ(list.GetMatchedFilter().pattern, c.rule);
    }
    // The first matching rule decides; rules never get ".*" appended.
    EXPECT_EQ(list.Match("xyz.tmp"), kFilterDisallow) << c.rule;
    EXPECT_EQ(list.GetMatchedFilter().pattern, "disallow:*.tmp");
  }
}

TEST(UrlFilterList, FilterStringsEndWithCatchAllAllow) {
  UrlFilterList list;
  list.AddFilterStrings({"disallow:private/*"});
  // The pattern has to cover the whole URL: "private" lacks the slash, and "docs/private/a.txt"
  // does not begin with it. Both fall through to the closing allow, as does the empty URL.
  ExpectMatches(list, {{"private/a.txt", kFilterDisallow, "disallow:private/*"},
                       {"private", kFilterAllow, nullptr},
                       {"docs/private/a.txt", kFilterAllow, nullptr},
                       {"", kFilterAllow, nullptr}});

  UrlFilterList empty;
  // Even with no strings the closing allow is added, unlike a list on which no builder was called,
  // which refuses.
  empty.AddFilterStrings({});
  EXPECT_EQ(empty.Match("anything"), kFilterAllow);
}

TEST(UrlFilterList, ConfiguredListRefusesWhatNothingAllows) {
  UrlFilterList list;
  list.AddConfiguredFilters({"disallow:*private*", "NoFollow:http://x.com/*"}, false, false, false, false);
  ExpectMatches(list, {{"http://x.com/private", kFilterDisallow, "disallow:*private*"},
                       {"http://x.com/a", kFilterNoFollow, nullptr},
                       {"http://y.com/a", kFilterDisallow, kNoAllowFilterFound},
                       {"http://x.com", kFilterDisallow, kNoAllowFilterFound}});

  // A list with no rules refuses without naming any rule.
  UrlFilterList none;
  EXPECT_EQ(none.Match("http://x.com"), kFilterDisallow);
  EXPECT_EQ(none.GetMatchedFilter().pattern, kNoAllowFilterFound);
}

TEST(UrlFilterList, GroupsComeFirstInTheirOrder) {
  UrlFilterList list;
  // Several URLs fit more than one rule, and the expected one shows the order. "/run.cgi?a" fits
  // both the .cgi rule and the query rule and is refused by the former; "Main?OpenView" has a
  // query too, yet ends as NoIndex.
  list.AddDefaultFilters("http://x.com/start.html", true, true, true, true);
  ExpectMatches(
      list, {// Domino views: NoIndex as the whole end of the URL, disallowed
             // when anything follows, even before the query group.
             {"http://x.com/db.nsf/Main?OpenView", kFilterNoIndex, nullptr},
             {"http://x.com/db.nsf/Main?OpenView&ExpandView=3", kFilterNoIndex, nullptr},
             {"http://x.com/db.nsf/Main?OpenViewx", kFilterDisallow, "disallow:http*://*/*OpenView*"},
             {"http://x.com/db.nsf/Main?OpenDocument&Collapse=1", kFilterDisallow,
              "disallow:http*://*/*OpenDocument*Collapse*"},
             {"http://x.com/_vti_bin/shtml.dll", kFilterDisallow, "disallow:http*://*/_vti_*"},
             {"http://x.com/cgi-bin/run", kFilterDisallow, "disallow:http://*/cgi-bin/*"},
             {"http://x.com/run.cgi?a", kFilterDisallow, "disallow:http://*/*.cgi*"},
             {"http://x.com/page?a", kFilterDisallow, R"(disallow:http://*/*\?*)"},
             {"http://x.com/page.html", kFilterAllow, nullptr},
             {"http://y.com/page.html", kFilterDisallow, kNoAllowFilterFound}});

  // The same URLs pass when their groups are off.
  UrlFilterList plain;
  plain.AddDefaultFilters("http://x.com/start.html", false, false, false, false);
  ExpectMatches(plain, {{"http://x.com/db.nsf/Main?OpenViewx", kFilterAllow, nullptr},
                        {"http://x.com/cgi-bin/run", kFilterAllow, nullptr},
                        {"http://x.com/page?a", kFilterAllow, nullptr}});
}

TEST(UrlFilterList, DefaultListKeepsToTheRootsSite) {
  UrlFilterList site;
  site.AddDefaultFilters("http://x.com/start/index.html", false, false, false, false);
  ExpectMatches(site, {{"http://x.com", kFilterAllow, nullptr},
                       {"http://x.com/a/b.html", kFilterAllow, nullptr},
                       {"http://x.com:8080/a", kFilterAllow, nullptr},
                       {"http://x.com?q=1", kFilterAllow, nullptr},
                       {"http://x.com.evil.org/", kFilterDisallow, kNoAllowFilterFound},
                       {"http://x.community.net/", kFilterDisallow, kNoAllowFilterFound},
                       {"http://x.com@evil.org/", kFilterDisallow, kNoAllowFilterFound},
                       {"http://www.x.com/", kFilterDisallow, kNoAllowFilterFound},
                       {"http://evil.org/http://x.com", kFilterDisallow, kNoAllowFilterFound}});

  UrlFilterList siblings;
  siblings.AddDefaultFilters("http://WWW.x.com/", false, false, false, false);
  ExpectMatches(siblings, {{"http://www.x.com/a", kFilterAllow, nullptr},
                           {"http://news.x.com", kFilterAllow, nullptr},
                           {"http://a.b.x.com:81/p?q", kFilterAllow, nullptr},
                           {"http://user@a.x.com/", kFilterAllow, nullptr},
                           {"http://x.com/", kFilterDisallow, kNoAllowFilterFound},
                           {"http://evil.org/a.x.com", kFilterDisallow, kNoAllowFilterFound},
                           {"http://evil.org?a.x.com", kFilterDisallow, kNoAllowFilterFound},
                           {"http://www.x.com.evil.org/", kFilterDisallow, kNoAllowFilterFound},
                           {"http://evilx.com/", kFilterDisallow, kNoAllowFilterFound},
                           {"http://a.x.community.net/", kFilterDisallow, kNoAllowFilterFound},
                           {"http://a.x.com@evil.org/", kFilterDisallow, kNoAllowFilterFound}});

  // A root with a port keeps to that port.
  UrlFilterList port;
  // The port must be matched to its end: 80801 begins with 8080 but is another port.
  port.AddDefaultFilters("http://x.com:8080/", false, false, false, false);
  ExpectMatches(port, {{"http://x.com:8080/a", kFilterAllow, nullptr},
                       {"http://x.com/a", kFilterDisallow, kNoAllowFilterFound},
                       {"http://x.com:80801/a", kFilterDisallow, kNoAllowFilterFound}});

  // Without "://" there is no site to allow.
  UrlFilterList noSite;
  noSite.AddDefaultFilters("x.com/a", true, false, false, false);
  ExpectMatches(noSite, {{"x.com/a", kFilterDisallow, kNoAllowFilterFound},
                         {"http://x.com/a", kFilterDisallow, kNoAllowFilterFound}});
}

TEST(UrlFilterList, UnbalancedPatternRaisesOutOfTheBuilder) {
  for (const char* rule : {"disallow:http://*/(a", "allow:[a-", "NoIndex:a)"}) {
    UrlFilterList configured;
    // The error comes while the rules are being added, not at the first Match, and the valid rule
    // ahead of the broken one is already in the list.
    EXPECT_THROW(configured.AddConfiguredFilters({"allow:http://x.com/*", rule}, false, false, false, false),
                 boost::regex_error)
        << rule;
    // The rules added before it stand.
    EXPECT_EQ(configured.Match("http://x.com/a"), kFilterAllow);

    UrlFilterList strings;
    EXPECT_THROW(strings.AddFilterStrings({rule}), boost::regex_error) << rule;
  }
}

TEST(UrlFilterList, TooCostlyMatchRefusesAndLogs) {
  CapturingLogSink log;
  // Declared after the sink and so destroyed before it: the scope never outlives the object it
  // points to.
  LogSinkScope scope(&log);
  UrlFilterList list;
  // Forty x with no y make this pattern costly, since the nested repeats can divide the run in
  // exponentially many ways before failing. The closing allow would accept the URL, so a refusal
  // shows that giving up on a rule does not pass on to the next.
  list.AddFilterStrings({"disallow:(x+x+)+y"});
  const std::string url(40, 'x');
  EXPECT_EQ(list.Match(url), kFilterDisallow);
  EXPECT_EQ(list.GetMatchedFilter().pattern, "disallow:(x+x+)+y");
  EXPECT_TRUE(log.Has(2, "Refused <" + url + ">: matching it against the filter rule disallow:(x+x+)+y is too complex"));
  // The list goes on answering.
  EXPECT_EQ(list.Match("abc"), kFilterAllow);
  // Here the same rule matches quickly, one x for each inner repeat and then the y, so the earlier
  // failure has not disabled it.
  EXPECT_EQ(list.Match("xxy"), kFilterDisallow);
}

}  // namespace
}  // namespace Toveld

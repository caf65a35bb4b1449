// Which robots.txt records apply to the crawler's agent, and how their rules
// refuse URLs.
#include "crawlers/urls/RobotsRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Toveld {
namespace {

constexpr const char* kAgent = "Toveld_Spider";
constexpr const char* kRoot = "http://x.com/start.html";

TEST(RobotsRules, RecordsThatApply) {
  struct Case {
    const char* text;
    std::vector<std::string> rules;
  };
  const Case cases[] = {
      // A record for the agent replaces the rules of a "*" record before it...
      {"User-agent: *\nDisallow: /private\n\nUser-agent: Toveld_Spider\nDisallow: /tmp\n", {"/tmp"}},
      // ...a later "*" record replaces them again...
      {"User-agent: *\nDisallow: /a\nUser-agent: Toveld_Spider\nDisallow: /b\nUser-agent: *\nDisallow: /c\n",
       {"/c"}},
      // ...and one after the agent's record with no "*" record before adds.
      {"User-agent: Toveld_Spider\nDisallow: /a\nUser-agent: *\nDisallow: /b\n", {"/a", "/b"}},
      // Other agents' records, and the agent's name in another case, do not
      // apply; one of a record's several agent lines is enough.
      {"User-agent: Other\nDisallow: /o\nUser-agent: toveld_spider\nDisallow: /t\n", {}},
      {"User-agent: Other\nUser-agent: Toveld_Spider\nDisallow: /x\n", {"/x"}},
      // A blank after the star belongs to the value: not "*".
      {"User-agent: * \nDisallow: /private\n", {}},
      // An empty value adds nothing and does not take the next line's text.
      {"User-agent: *\nDisallow:\nDisallow: /a\n", {"/a"}},
      {"User-agent: *\nDisallow:\n/next\n", {}},
      // Any other line ends the reading; the rules so far stand.
      {"User-agent: *\nDisallow: /a\nAllow: /a/b\nDisallow: /c\n", {"/a"}},
      // Text that does not begin with a user-agent line gives no rules.
      {"Disallow: /a\nUser-agent: *\nDisallow: /b\n", {}},
      {"<html><body>Not found</body></html>", {}},
      {"", {}},
      // Comment lines, CR LF, comments after values, prefixes in any case.
      {"# robots\r\n# more\r\n\r\nUser-Agent: Toveld_Spider#us\r\n# rules\r\nDisallow: /a # old\r\nDISALLOW:/b\r\n",
       {"/a", "/b"}},
  };
  for (const Case& c : cases) {
    RobotsRules robots;
    robots.Parse(kAgent, kRoot, c.text);
    EXPECT_EQ(robots.Rules(), c.rules) << c.text;
  }
}

TEST(RobotsRules, RulesArePrefixesOfAbsoluteUrls) {
  RobotsRules robots;
  robots.Parse(kAgent, kRoot,
               "User-agent: *\nDisallow: /tmp\nDisallow: /a/./b/../c\nDisallow: http://other.com/x\n"
               "Disallow: /*.gif\n");
  struct Case {
    const char* url;
    bool disallowed;
  };
  const Case cases[] = {
      {"http://x.com/tmp", true},
      {"http://x.com/tmp/a.html", true},
      {"http://x.com/tmpfile", true},
      {"http://x.com/a/c/d", true},
      {"http://other.com/x/y", true},
      // Literal prefixes: no wildcards, case-sensitive, from the start.
      {"http://x.com/a.gif", false},
      {"http://x.com/*.gif", true},
      {"http://x.com/TMP", false},
      {"http://x.com/docs/tmp", false},
      {"http://y.com/tmp", false},
      {"http://x.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(robots.IsDisallowed(c.url), c.disallowed) << c.url;
}

TEST(RobotsRules, NoTextOrNoRulesDisallowNothing) {
  RobotsRules robots;
  robots.Parse(kAgent, kRoot, "User-agent: *\nDisallow: /\n");
  EXPECT_TRUE(robots.IsDisallowed("http://x.com/a"));
  // A new parse replaces the rules; a null text leaves none.
  robots.Parse(kAgent, kRoot, nullptr);
  EXPECT_EQ(robots.Agent(), kAgent);
  EXPECT_TRUE(robots.Rules().empty());
  EXPECT_FALSE(robots.IsDisallowed("http://x.com/a"));
}

}  // namespace
}  // namespace Toveld

// The crawler's filter file: its exact text, reading it back, and when the
// crawler reads it again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>

#include "tests/crawlers/base/TestCrawler.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {
namespace {

class CrawlerFilterFileTest : public ::testing::Test {
 protected:
  std::string ReadConf() {
    std::ifstream in(folder.Child("web.conf"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Replaces the file and dates it later than any write of this test.
  void WriteConf(const std::string& text) {
    std::ofstream(folder.Child("web.conf"), std::ios::binary) << text;
    Touch();
  }
  void Touch() {
    const utimbuf later{time(nullptr) + 100 + ++touches, time(nullptr) + 100 + touches};
    ASSERT_EQ(utime(folder.Child("web.conf").c_str(), &later), 0);
  }

  ScopedServerTree server;
  TempFolder folder;
  TestCrawlerCollection collection{folder.WidePath()};
  Ref<TestCrawler> crawler = TestCrawler::Create(collection, u"web");
  int touches = 0;
};

TEST_F(CrawlerFilterFileTest, WritesEachRuleAsItsElementWithCrLf) {
  // Two of them the setter refuses; kept from an earlier version.
  crawler->ReplaceFilterRules({"NoFollow:A&B<C", "allow:*.html", "other:x", "DISALLOW:a]]>b\x01", "noindex:"});
  EXPECT_EQ(ReadConf(),
            "<Filters>\r\n"
            "<nofollow>A&amp;B&lt;C</nofollow>\r\n"
            "<allow>*.html</allow>\r\n"
            "<disallow>a]]&gt;b\xEF\xBF\xBD</disallow>\r\n"
            "<noindex></noindex>\r\n"
            "</Filters>\r\n");
  // The rules in memory are kept as given until the file is read again.
  EXPECT_EQ(crawler->GetURLFilters().size(), 5u);
  crawler->ReloadFilters();
  EXPECT_EQ(crawler->GetURLFilters().size(), 5u);

  Touch();
  {
    LogSinkScope sink(&collection.log);
    crawler->ReloadFilters();
  }
  EXPECT_EQ(crawler->GetURLFilters(),
            (std::vector<std::string>{"nofollow:a&b<c", "allow:*.html", "disallow:a]]>b\xEF\xBF\xBD", "noindex:"}));
  EXPECT_TRUE(collection.log.Has(2, "Added Filter nofollow:a&b<c"));
}

TEST_F(CrawlerFilterFileTest, ReadsRulesAndKeepsThoseBeforeAnError) {
  struct Case {
    const char* text;
    std::vector<std::string> rules;
  };
  const Case cases[] = {
      {"<Filters>\r\n<allow/>\r\n<Allow>x</Allow>\r\n<deny>y</deny>\r\n</Filters>\r\n<HtmlParserControl/>\r\n",
       {"allow:"}},
      {"<Filters><disallow>A</disallow><noindex>B</noindex><allow>C", {"disallow:a", "noindex:b", "allow:c"}},
      {"<Filters><disallow>A</disallow><bad <allow>C</allow>", {"disallow:a"}},
      {"<Other/>", {}},
  };
  for (const Case& c : cases) {
    WriteConf(c.text);
    crawler->ReloadFilters();
    EXPECT_EQ(crawler->GetURLFilters(), c.rules) << c.text;
  }
}

TEST_F(CrawlerFilterFileTest, RulesGivenAtCreationSurviveALoad) {
  CrawlerSettings settings(u"site");
  settings.filterRules = {"disallow:*.cgi"};
  // Saving the ".crawler" file, as the crawler types' factories do.
  TestCrawler::Create(collection, settings)->SetDefaultLanguage(1);
  EXPECT_EQ(TestCrawler::Load(collection, u"site")->GetURLFilters(), settings.filterRules);
}

}  // namespace
}  // namespace Toveld::Testing

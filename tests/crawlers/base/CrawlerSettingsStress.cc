// Getters of a crawler's settings and rules racing their setters: each get
// sees an old or a new value whole.
#include <gtest/gtest.h>

#include <thread>

#include "tests/crawlers/base/TestCrawler.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {
namespace {

// One thread replaces the rules and the language and reloads the filters 40 times, while the main
// thread keeps reading them and counts values that no setter ever wrote.
TEST(CrawlerSettingsStress, GettersSeeWholeValuesWhileSettersReplaceThem) {
  ScopedServerTree server;
  TempFolder folder;
  TestCrawlerCollection collection{folder.WidePath()};
  Ref<TestCrawler> crawler = TestCrawler::Create(collection, u"web");
  const std::vector<std::string> one = {"allow:*.html", "disallow:*.cgi"};
  const std::vector<std::string> other = {"nofollow:a long pattern that needs its own buffer *"};
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; i < 40; ++i) {
      // The lists differ in length and text, so a mixture of both would equal neither.
      crawler->SetURLFilters(i % 2 ? one : other);
      crawler->SetDefaultLanguage(i % 8);
      crawler->ReloadFilters();
    }
    done = true;
  });
  int bad = 0;
  while (!done) {
    const std::vector<std::string> rules = crawler->GetURLFilters();
    // An empty list is accepted because the reader may run before the first set.
    if (rules != one && rules != other && !rules.empty()) ++bad;
    if (crawler->GetDefaultLanguage() < 0) ++bad;
    crawler->GetName();
  }
  // The thread must be joined before its object is destroyed, or the program terminates.
  setter.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace Toveld::Testing

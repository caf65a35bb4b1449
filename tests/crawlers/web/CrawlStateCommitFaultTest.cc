// Putting a crawl's state files in place: whichever step of the commit
// fails, and wherever a crash cuts it short, the crawler finds the previous
// crawl's state, this crawl's, or (records without an index) none, and
// never an index over other records.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crawlers/web/CrawlState.h"
#include "runtime/RAMDirectory.h"
#include "tests/crawlers/web/ScriptedCrawl.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::Fault;
using Testing::FaultyDirectory;
using Testing::ReadCommittedState;
using Testing::RunCrawl;
using Testing::ScriptedPage;
using Testing::ScriptedSite;

const std::string kSite = "http://site.example";
const WString kCrawlerName = u"web";

ScriptedPage PageOf(uint64_t content, std::vector<std::string> links = {}) {
  ScriptedPage page;
  page.content = content;
  page.links = std::move(links);
  return page;
}

// The first crawl records the root, /a and /b; the second the root, /g and
// /h, while /a and /b, which no link reaches any more, are gone.
ScriptedSite OldSite() {
  return {{kSite, PageOf(1, {"/a", "/b"})}, {kSite + "/a", PageOf(2)}, {kSite + "/b", PageOf(3)}};
}
ScriptedSite NewSite() {
  return {{kSite, PageOf(10, {"/g", "/h"})}, {kSite + "/g", PageOf(11)}, {kSite + "/h", PageOf(12)}};
}

class CrawlStateCommitFaultTest : public testing::Test {
 protected:
  void SetUp() override { filters.AddDefaultFilters(kSite, false, false, false, false); }

  // A directory holding the first crawl's state, and the second crawl run
  // to its end but not committed. With `loseUnsyncedWrites`, a crash from
  // then on loses what was not synced.
  std::unique_ptr<CrawlState> Prepare(bool loseUnsyncedWrites) {
    inner = MakeRef<RAMDirectory>();
    dir = MakeRef<FaultyDirectory>(inner);
    working = MakeRef<RAMDirectory>();
    {
      std::unique_ptr<CrawlState> first = Start();
      RunCrawl(*first, OldSite());
      first->Commit();
    }
    if (loseUnsyncedWrites) dir->LoseUnsyncedWrites();
    std::unique_ptr<CrawlState> second = Start();
    RunCrawl(*second, NewSite());
    return second;
  }

  std::unique_ptr<CrawlState> Start() {
    return std::make_unique<CrawlState>(dir, working, kCrawlerName, kSite, &robots, &filters);
  }

  // "old", "new" or "none" for the state the crawler would find now; any
  // other answer describes a mix.
  std::string Generation() {
    std::string fault;
    const std::map<std::string, CrawlRecord> records = ReadCommittedState(inner, kCrawlerName, &fault);
    if (!fault.empty()) return fault;
    std::set<std::string> urls;
    for (const auto& [url, record] : records) urls.insert(url);
    if (urls.empty()) return "none";
    if (urls == std::set<std::string>{kSite, kSite + "/a", kSite + "/b"}) return "old";
    if (urls == std::set<std::string>{kSite, kSite + "/g", kSite + "/h"}) return "new";
    return "mixed records";
  }

  std::vector<WString> Temporaries() {
    std::vector<WString> found;
    for (const WString& name : SortedFileNames(*inner)) {
      if (name.ends_with(u".tmp")) found.push_back(name);
    }
    return found;
  }

  RobotsRules robots;
  UrlFilterList filters;
  Ref<RAMDirectory> inner;
  Ref<FaultyDirectory> dir;
  Ref<Directory> working;
};

TEST_F(CrawlStateCommitFaultTest, EveryFailingStepLeavesOneWholeState) {
  const Fault kinds[] = {Fault::Create, Fault::Write, Fault::SyncFile, Fault::Delete, Fault::SyncFolder,
                         Fault::Rename};
  std::vector<int> counts;
  {
    std::unique_ptr<CrawlState> state = Prepare(false);
    dir->ResetCounts();
    state->Commit();
    for (Fault kind : kinds) counts.push_back(dir->Count(kind));
    EXPECT_EQ(Generation(), "new");
  }
  std::set<std::string> seen;
  for (size_t k = 0; k < std::size(kinds); ++k) {
    ASSERT_GT(counts[k], 0) << k;
    for (int n = 1; n <= counts[k]; ++n) {
      SCOPED_TRACE(testing::Message() << "fault kind " << k << ", step " << n);
      std::unique_ptr<CrawlState> state = Prepare(false);
      dir->ResetCounts();
      dir->FailAt(kinds[k], n);
      EXPECT_NE(ErrorCodeOf([&] { state->Commit(); }), Testing::kNoError);
      EXPECT_TRUE(dir->Fired());
      // A second commit, as the crawler makes after an error, does nothing.
      EXPECT_EQ(ErrorCodeOf([&] { state->Commit(); }), Testing::kNoError);
      state.reset();
      dir->Heal();
      const std::string generation = Generation();
      EXPECT_TRUE(generation == "old" || generation == "new" || generation == "none") << generation;
      EXPECT_EQ(Temporaries(), std::vector<WString>{});
      seen.insert(generation);
    }
  }
  // Failures before the previous index goes keep the previous state.
  EXPECT_TRUE(seen.contains("old"));
}

TEST_F(CrawlStateCommitFaultTest, ACrashAtAnySyncLeavesOneWholeState) {
  int syncs = 0;
  {
    std::unique_ptr<CrawlState> state = Prepare(true);
    dir->Clock().Restart();
    state->Commit();
    syncs = dir->Clock().Syncs();
  }
  ASSERT_GT(syncs, 0);
  for (int n = 1; n <= syncs + 1; ++n) {
    SCOPED_TRACE(testing::Message() << "crash before sync " << n << " of " << syncs);
    std::unique_ptr<CrawlState> state = Prepare(true);
    dir->Clock().CrashBeforeSync(n);
    ErrorCodeOf([&] { state->Commit(); });
    state.reset();
    dir->SimulateCrash();
    const std::string generation = Generation();
    if (n > syncs) {
      EXPECT_EQ(generation, "new");
    } else {
      EXPECT_TRUE(generation == "old" || generation == "new" || generation == "none") << generation;
    }
  }
}

}  // namespace
}  // namespace Toveld

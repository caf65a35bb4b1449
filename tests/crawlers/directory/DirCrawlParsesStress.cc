// The directory crawler's parses on the shared pool: whatever order the
// parses end in, a crawl adds, removes, counts and logs exactly what it
// does when the crawl thread parses every file itself, and a stop or a
// pause in the middle of a crawl leaves what the crawl had handled and
// nothing of the parses begun ahead of it.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/SharedPoolScope.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/directory/DirCrawlerFixture.h"

namespace Toveld::Testing {
namespace {

enum { kStartTime = 0, kEndTime = 1, kNew = 2, kUnchanged = 3, kChanged = 4, kDeleted = 5, kProcessed = 6, kSeen = 7,
       kDuplicates = 8, kParseErrors = 9, kFolders = 11 };

// A pool for the crawls of one test: it counts the threads it starts, or,
// made without threads, starts none, so that every parse handed to it is
// dropped and the crawl thread parses the file itself.
class CrawlPool {
 public:
  explicit CrawlPool(bool threads)
      : pool_(0, 0, 8, 2, 1000, 5, [this, threads](std::function<void()> body) {
          if (!threads) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
          ++started;
          return std::thread(std::move(body));
        }) {}
  SharedThreadPool& Pool() { return pool_; }

  std::atomic<int> started{0};

 private:
  SharedThreadPool pool_;
};

// What one crawl did, as far as it can be seen from outside.
struct CrawlRun {
  std::vector<std::string> calls;
  std::vector<std::string> lines;
  std::vector<int32_t> statistics;
  std::vector<WString> keys;

  bool operator==(const CrawlRun&) const = default;
};

void PrintTo(const CrawlRun& record, std::ostream* out) {
  for (const std::string& call : record.calls) *out << "\n  " << call;
  for (const std::string& line : record.lines) *out << "\n  " << line;
  for (int32_t statistic : record.statistics) *out << " " << statistic;
}

class DirCrawlParsesStress : public DirCrawlerFixture {
 protected:
  // A crawler of the tree in a collection of its own.
  struct Crawler {
    Crawler(Ref<CollectionImpl> made, DirCrawlParsesStress& test)
        : collection(std::move(made)), observed(*collection), crawler(test.MakeCrawler(u"docs", observed)) {}
    ~Crawler() {
      crawler = nullptr;
      collection = nullptr;
    }

    Ref<CollectionImpl> collection;
    ObservedCollection observed;
    Ref<DirCrawlerImpl> crawler;
  };

  // Runs a crawl with `pool` as the process's pool (the crawl's parses go
  // there; the collection keeps the fixture's for its index jobs).
  CrawlRun Run(Crawler& crawl, CrawlPool& pool, bool smartRecrawl) {
    crawl.observed.Clear();
    {
      const SharedPoolScope scope(pool.Pool());
      DirCrawlerFixture::Crawl(*crawl.crawler, crawl.observed, smartRecrawl);
    }
    CrawlRun record;
    record.calls = crawl.observed.calls;
    record.lines = LinesStarting(crawl.observed.log, "");
    record.statistics = Statistics(*crawl.crawler);
    // The start and end times are the clock's.
    record.statistics[kStartTime] = record.statistics[kEndTime] = 0;
    record.keys = KeysOf(*crawl.collection);
    return record;
  }

  // Files of all kinds, the largest first in walk order, so that the
  // parses begun after it end before it.
  void WriteTree() {
    std::string large;
    for (int i = 0; large.size() < 1 << 20; ++i) large += "word" + std::to_string(i) + " and more words ";
    WriteTreeFile("0large.txt", large);
    for (char c = 'a'; c <= 'p'; ++c) WriteTreeFile(std::string(1, c) + ".txt", std::string("file ") + c + " text");
    WriteTreeFile("copy1.txt", "the same text twice");
    WriteTreeFile("empty.txt", "");
    WriteTreeFile("data.bin", "no parser takes this");
    WriteTreeFile("sub/page.html", "<html><head><title>Page</title></head><body>a page</body></html>");
    WriteTreeFile("sub/deep/q.txt", "deep down");
    WriteTreeFile("sub.txt", "after the folder");
  }
};

TEST_F(DirCrawlParsesStress, ParsesOnThePoolAddWhatTheCrawlThreadAloneAdds) {
  WriteTree();
  CrawlPool threads(true);
  CrawlPool none(false);
  Crawler onPool(collection, *this);
  Crawler alone(Open(u"Alone", 2), *this);

  struct Round {
    const char* name;
    std::function<void()> change;
    bool smartRecrawl;
  };
  const Round rounds[] = {
      {"first crawl", [] {}, true},
      {"changed, vanished and new files",
       [this] {
         Touch("b.txt", 10);
         Touch("sub/deep/q.txt", -10);
         std::filesystem::remove(tree.Child("c.txt"));
         std::filesystem::remove(tree.Child("sub/page.html"));
         std::filesystem::remove(tree.Child("sub.txt"));
         WriteTreeFile("c2.txt", "a new file");
         WriteTreeFile("empty.txt", "no longer empty");
         // The first copy is indexed (and optimized) by now, whatever the
         // timing of the index jobs.
         WriteTreeFile("copy2.txt", "the same text twice");
       },
       true},
      {"unchanged tree", [] {}, true},
      {"full crawl", [this] { std::filesystem::remove(tree.Child("copy2.txt")); }, false},
  };
  std::vector<CrawlRun> records;
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    round.change();
    const CrawlRun parallel = Run(onPool, threads, round.smartRecrawl);
    EXPECT_EQ(parallel, Run(alone, none, round.smartRecrawl));
    records.push_back(parallel);
  }
  EXPECT_GT(threads.started, 0) << "the parses went to the pool";
  EXPECT_EQ(none.started, 0);

  // The rounds saw what they were made to see.
  const std::vector<int32_t>& first = records[0].statistics;
  EXPECT_EQ(first[kNew], 21);
  EXPECT_EQ(first[kParseErrors], 2);  // the empty file and the one no parser takes
  EXPECT_EQ(first[kFolders], 2);
  // The round of changes made the calls the walk order gives: each old
  // value goes right before the file after it in that order is handed
  // over, those past the last file at the end; then the copy, refused
  // before documents went, is offered again and refused again.
  const auto keyOf = [&records](const std::string& path) {
    std::string part = path;
    std::replace(part.begin(), part.end(), '/', '\x01');
    for (const WString& key : records[0].keys) {
      const std::string text = ToUtf8String(key);
      if (text.find('\x01' + part + '\x01') != std::string::npos) return text;
    }
    return std::string("no key of ") + path;
  };
  const auto add = [this](const std::string& path, int result) {
    return "add " + tree.Child(path) + " " + std::to_string(result);
  };
  EXPECT_EQ(records[1].calls,
            (std::vector<std::string>{"remove " + keyOf("b.txt"), add("b.txt", 0), "remove " + keyOf("c.txt"),
                                      add("c2.txt", 0), add("copy2.txt", 1), add("empty.txt", 0),
                                      "remove " + keyOf("sub/deep/q.txt"), add("sub/deep/q.txt", 0),
                                      "remove " + keyOf("sub/page.html"), "remove " + keyOf("sub.txt"),
                                      add("copy2.txt", 1)}));
  const std::vector<int32_t>& changed = records[1].statistics;
  EXPECT_EQ(changed[kChanged], 2);
  EXPECT_EQ(changed[kDeleted], 3);
  EXPECT_EQ(changed[kNew], 2);  // the new file and the one no longer empty
  EXPECT_EQ(changed[kDuplicates], 1);
  EXPECT_EQ(records[2].statistics[kUnchanged], 20);
  EXPECT_EQ(records[3].statistics[kNew], 20);
}

TEST_F(DirCrawlParsesStress, AStopAddsNothingParsedAheadAndCountsOnlyWhatWasHandled) {
  WriteTreeFile("0.txt", "zero");
  WriteTreeFile("1.txt", "one");
  WriteTreeFile("sub/2.txt", "two");
  WriteTreeFile("sub/3.txt", "three");
  WriteTreeFile("z.txt", "zulu");
  CrawlPool threads(true);
  Crawler crawl(collection, *this);
  crawl.observed.afterAdd = [&crawl] { crawl.crawler->Stop(); };
  const CrawlRun record = Run(crawl, threads, true);
  crawl.observed.afterAdd = nullptr;

  EXPECT_EQ(record.calls, std::vector<std::string>{"add " + tree.Child("0.txt") + " 0"});
  EXPECT_EQ(crawl.observed.optimizes, 0);
  EXPECT_EQ(crawl.observed.flushes, 1);
  EXPECT_EQ(crawl.crawler->GetStatus(), CRAWLER_STOPPED);
  // The root's four names were seen; the sub-folder, listed by the walk
  // ahead, was never reached.
  EXPECT_EQ(record.statistics[kSeen], 4);
  EXPECT_EQ(record.statistics[kProcessed], 1);
  EXPECT_EQ(record.statistics[kNew], 1);
  EXPECT_EQ(record.statistics[kFolders], 0);
  EXPECT_EQ(record.statistics[kParseErrors], 0);
}

TEST_F(DirCrawlParsesStress, APauseHoldsTheCrawlAndAResumedCrawlEndsAsAnUninterruptedOne) {
  WriteTree();
  CrawlPool threads(true);
  CrawlPool none(false);
  Crawler paused(collection, *this);
  Crawler uninterrupted(Open(u"Whole", 2), *this);

  std::atomic<bool> pausedOnce{false};
  paused.observed.afterAdd = [&] {
    if (!pausedOnce.exchange(true)) paused.crawler->Pause();
  };
  paused.observed.Clear();
  {
    const SharedPoolScope scope(threads.Pool());
    paused.crawler->Start(true);
    while (!pausedOnce || paused.crawler->GetStatus() != CRAWLER_PAUSED) std::this_thread::yield();
    // The parses begun ahead end on the pool; the crawl thread hands none
    // of them on while the crawl is paused.
    threads.Pool().WaitIdle(kInfinite);
    pool.WaitIdle(kInfinite);
    {
      std::lock_guard guard(paused.observed.mutex);
      EXPECT_EQ(paused.observed.calls, std::vector<std::string>{"add " + tree.Child("0large.txt") + " 0"});
    }
    EXPECT_EQ(paused.crawler->GetStatus(), CRAWLER_PAUSED);
    paused.crawler->Resume();
    paused.observed.WaitForRelease();
  }
  paused.observed.afterAdd = nullptr;

  CrawlRun resumed;
  resumed.calls = paused.observed.calls;
  resumed.lines = LinesStarting(paused.observed.log, "");
  CrawlRun whole = Run(uninterrupted, none, true);
  EXPECT_EQ(resumed.calls, whole.calls);
  EXPECT_EQ(resumed.lines, whole.lines);
  std::vector<int32_t> statistics = Statistics(*paused.crawler);
  statistics[kStartTime] = statistics[kEndTime] = 0;
  EXPECT_EQ(statistics, whole.statistics);
  EXPECT_EQ(paused.observed.optimizes, 1);
}

}  // namespace
}  // namespace Toveld::Testing

// LastCrawlTimeRule: the one rule every crawler type keeps for its last
// crawl time, run as a table of steps against one crawler of a type:
// it is the start of the last crawl that ran to its end; a stopped or a
// failed crawl keeps the earlier value; reloading the crawler from its
// files, as a restart does, reads the same value.
//
//   CrawlerSteps steps;
//   steps.crawlToEnd = [&] { ... };   // and the others
//   ExpectTheLastCrawlTimeRule(steps);
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace Toveld::Testing {

struct CrawlerSteps {
  // The crawler's last crawl time as it answers now.
  std::function<int32_t()> lastCrawlTime;
  // The start and end time of its last crawl, from its statistics.
  std::function<std::pair<int32_t, int32_t>()> lastCrawl;
  // Runs a crawl that reads everything; one stopped after its first
  // document; one that fails (a root or connection that cannot be
  // reached), leaving the crawler as it was for the next step.
  std::function<void()> crawlToEnd;
  std::function<void()> crawlStopped;
  std::function<void()> crawlFailed;
  // Replaces the crawler by the one its files give.
  std::function<void()> reload;
  // The last crawl time of a complete crawl is its start exactly; else it
  // lies within the crawl (the time the database crawler's statement began).
  bool exactStart = true;
};

inline void ExpectTheLastCrawlTimeRule(const CrawlerSteps& steps) {
  enum class Step { kComplete, kStopped, kFailed, kReload };
  const struct {
    Step step;
    const char* name;
  } table[] = {
      // A new crawler's first crawls do not end: nothing moves it from 0.
      {Step::kStopped, "stopped first"},
      {Step::kReload, "reloaded after a stop"},
      {Step::kFailed, "failed first"},
      {Step::kReload, "reloaded after a failure"},
      {Step::kComplete, "complete"},
      {Step::kReload, "reloaded after the complete crawl"},
      {Step::kStopped, "stopped after the complete crawl"},
      {Step::kFailed, "failed after the complete crawl"},
      {Step::kReload, "reloaded after the stop and the failure"},
      {Step::kComplete, "complete again"},
      {Step::kReload, "reloaded after the second complete crawl"},
  };
  int32_t expected = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    switch (row.step) {
      case Step::kComplete: {
        steps.crawlToEnd();
        const auto [start, end] = steps.lastCrawl();
        const int32_t time = steps.lastCrawlTime();
        if (steps.exactStart) {
          EXPECT_EQ(time, start);
        } else {
          EXPECT_GE(time, start);
          EXPECT_LE(time, end);
        }
        expected = time;
        break;
      }
      case Step::kStopped:
        steps.crawlStopped();
        break;
      case Step::kFailed:
        steps.crawlFailed();
        break;
      case Step::kReload:
        steps.reload();
        break;
    }
    EXPECT_EQ(steps.lastCrawlTime(), expected);
  }
}

}  // namespace Toveld::Testing

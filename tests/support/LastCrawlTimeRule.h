// LastCrawlTimeRule: the one rule every crawler type keeps for its last
// crawl time, run as a table of steps against one crawler of a type:
// it is the start of the last crawl that ran to its end; a stopped or a
// failed crawl keeps the earlier value, and so does one that read
// everything but whose documents the index could not write (a full disk),
// which counts an error and names the cause in the general log; reloading
// the crawler from its files, as a restart does, reads the same value.
//
//   CrawlerSteps steps;
//   steps.crawlToEnd = [&] { ... };   // and the others
//   ExpectTheLastCrawlTimeRule(steps);
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {

// What a collection's flush or optimize raises when its disk is full.
inline ServerRuntimeError IndexWriteFailure() {
  return ServerRuntimeError::FromSystem(ENOSPC, {}, kErrorWriteBytes, uint32_t{1024}, uint64_t{0},
                                        WString(u"/collections/full/en9.frq"));
}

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
  // Runs a crawl that reads everything while the collection's flush and
  // optimize raise IndexWriteFailure.
  std::function<void()> crawlIndexFails;
  // The errors its statistics count for the last crawl; the general log.
  std::function<int32_t()> errors;
  std::function<std::string()> generalLog;
  // Replaces the crawler by the one its files give.
  std::function<void()> reload;
  // The last crawl time of a complete crawl is its start exactly; else it
  // lies within the crawl (the time the database crawler's statement began).
  bool exactStart = true;
};

inline void ExpectTheLastCrawlTimeRule(const CrawlerSteps& steps) {
  enum class Step { kComplete, kStopped, kFailed, kIndexFails, kReload };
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
      {Step::kIndexFails, "complete but the index cannot write"},
      {Step::kReload, "reloaded after the crawl the index could not write"},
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
      case Step::kIndexFails: {
        const size_t logged = steps.generalLog().size();
        steps.crawlIndexFails();
        EXPECT_EQ(steps.errors(), 1);
        // The message's text comes from the catalogue, which not every test
        // loads; the system's cause is there whatever the catalogue.
        const std::string lines = steps.generalLog().substr(logged);
        const size_t line = lines.find(" could not write the documents it added to the index: ");
        EXPECT_NE(line, std::string::npos) << lines;
        EXPECT_NE(lines.find(": No space left on device\n", line), std::string::npos) << lines;
        break;
      }
      case Step::kReload:
        steps.reload();
        break;
    }
    EXPECT_EQ(steps.lastCrawlTime(), expected);
  }
}

}  // namespace Toveld::Testing

// A process that adds and flushes documents through the index manager is
// killed (SIGKILL) at a random moment; the index it leaves opens, holds
// every document flushed before the kill, and reads and merges without
// error.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "index/partition/IndexManager.h"
#include "tests/support/IndexManagerFixture.h"

namespace Toveld {
namespace {

using namespace Testing;

class IndexCrashTest : public IndexManagerFixture {
 protected:
  // Runs in the child: adds documents first, first + 1, ... in batches,
  // flushes after each batch and then reports the count flushed so far on
  // `report`. Never returns.
  [[noreturn]] void AddUntilKilled(int first, int report) {
    SharedThreadPool childPool(4, 1, 8, 4, 1000, 5);
    childPool.Start();
    IndexManager child(&settings, childPool);
    child.OpenPartitions(PartitionPaths(2));
    for (int next = first;; next += kBatch) {
      for (int i = next; i < next + kBatch; ++i) child.AddDocument(NewTestDocument(i));
      child.Flush(false);
      const int32_t flushed = next + kBatch;
      if (write(report, &flushed, sizeof flushed) != sizeof flushed) _exit(2);
    }
  }

  // Starts a child that adds from `first`, kills it `delay` after its first
  // flush (so that a slow machine still gets past the start-up), and
  // returns the last count it reported (`first` when none).
  int RunAndKill(int first, std::chrono::milliseconds delay) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      AddUntilKilled(first, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    int32_t flushed = first;
    pollfd started{pipeEnds[0], POLLIN, 0};
    if (poll(&started, 1, kStartTimeoutMs) > 0) {
      int32_t value;
      if (read(pipeEnds[0], &value, sizeof value) == sizeof value) flushed = value;
    }
    const auto killAt = std::chrono::steady_clock::now() + delay;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd ready{pipeEnds[0], POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left)) > 0) {
        int32_t value;
        if (read(pipeEnds[0], &value, sizeof value) != sizeof value) break;
        flushed = value;
      }
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Counts written just before the kill.
    int32_t value;
    while (read(pipeEnds[0], &value, sizeof value) == sizeof value) flushed = value;
    close(pipeEnds[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << status;
    return flushed;
  }

  static constexpr int kBatch = 7;
  static constexpr int kStartTimeoutMs = 30000;
};

TEST_F(IndexCrashTest, AnIndexKilledWhileAddingAndFlushingKeepsEveryFlushedDocument) {
  std::mt19937 random(1234);
  // Each round adds its own documents: round r from r * 10000 on.
  std::vector<std::pair<int, int>> flushedRanges;
  int flushedTotal = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const int first = round * 10000;
    const auto delay = std::chrono::milliseconds(100 + random() % 400);
    const int end = RunAndKill(first, delay);
    flushedRanges.emplace_back(first, end);
    flushedTotal += end - first;

    OpenManager(2);
    Ref<IIndex> index = manager->GetIndexReader();
    ASSERT_TRUE(index || flushedTotal == 0);
    for (const auto& [from, to] : flushedRanges) EXPECT_EQ(CountIndexed(index, from, to - from), to - from) << from;
    // What the index holds reads back whole: every live document is found
    // through the postings, and a full merge goes through.
    const int live = index ? index->GetNumberOfDocuments() : 0;
    EXPECT_GE(live, flushedTotal);
    EXPECT_EQ(CountHolding(u"common"), live);
    manager->Optimize(false);
    EXPECT_EQ(CountHolding(u"common"), live);
    manager.reset();
  }
  EXPECT_GT(flushedTotal, 0);
}

}  // namespace
}  // namespace Toveld

// The kept marks of a dictionary's intervals: built once per interval, a
// failed build keeps nothing, racing builders share one result.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "index/segment/TermIntervalMarks.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

// Every mark carries the same location and number, so the term bytes alone tell which builder made
// a result.
std::vector<TermMark> OneMark(const char* term) { return {TermMark{term, TermInfo{1, 2, 3}, 4}}; }

TEST(TermIntervalMarksTest, EachIntervalIsBuiltOnceAndAFailedBuildKeepsNothing) {
  TermIntervalMarks marks(3);
  int builds = 0;
  const std::vector<TermMark>& first = marks.Get(1, [&] {
    ++builds;
    return OneMark("b");
  });
  // This builder gives "x" where the first gave "b", so a second build would show in the count,
  // the address and the bytes.
  const std::vector<TermMark>& again = marks.Get(1, [&] {
    ++builds;
    return OneMark("x");
  });
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(builds, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].termBytes, "b");

  // The exception passes through Get to the caller, and the next Get for interval 2 runs its own
  // builder and returns "c".
  EXPECT_THROW(marks.Get(2, []() -> std::vector<TermMark> { throw std::runtime_error("damaged"); }),
               std::runtime_error);
  EXPECT_EQ(marks.Get(2, [] { return OneMark("c"); })[0].termBytes, "c");
  EXPECT_TRUE(marks.Get(0, [] { return std::vector<TermMark>{}; }).empty());
}

TEST(TermIntervalMarksStress, RacingBuildersShareOneResult) {
  TermIntervalMarks marks(1);
  std::atomic<int> ready{0};
  // Each thread writes only its own slot, and the slots are read after the waits below, so they
  // need no lock.
  std::vector<const std::vector<TermMark>*> seen(4);
  std::vector<std::unique_ptr<TestThread>> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.push_back(std::make_unique<TestThread>([&, t] {
      // Each thread counts itself in and yields until all four have, so that the Get calls start
      // close together.
      ++ready;
      while (ready < 4) std::this_thread::yield();
      seen[t] = &marks.Get(0, [] { return OneMark("a"); });
    }));
  }
  for (auto& thread : threads) EXPECT_TRUE(thread->WaitDone());
  for (const std::vector<TermMark>* result : seen) EXPECT_EQ(result, seen[0]);
  EXPECT_EQ((*seen[0])[0].termBytes, "a");
}

}  // namespace
}  // namespace Toveld

// Eight searching threads while the limit of searches at once is lowered
// and raised: every waiter goes by the limit as it is now, so raising it
// lets the waiting searches in at once, without waiting for the search
// ahead of them to end. Each search holds its place until the test lets it
// go, so what runs and waits at each step is known, not timed.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <semaphore>
#include <thread>
#include <vector>

#include "search/SearchAdmission.h"
#include "tests/support/Reaches.h"

namespace Toveld {
namespace {

using Testing::Reaches;

constexpr int kSearchers = 8;

class Searchers {
 public:
  explicit Searchers(SearchAdmission& admission) : admission_(admission) {
    for (int i = 0; i < kSearchers; ++i) {
      threads_.emplace_back([this, i] {
        for (int round = 0; round < kRounds; ++round) {
          const SearchAdmission::Ticket ticket = admission_.Enter([this] { return limit.load(); });
          const int running = ++inside_;
          int highest = highestInside.load();
          while (running > highest && !highestInside.compare_exchange_weak(highest, running)) {
          }
          ++admissions;
          gates_[i].acquire();
          --inside_;
        }
      });
    }
  }
  ~Searchers() {
    for (auto& gate : gates_) gate.release(kRounds);
    for (std::thread& thread : threads_) thread.join();
  }

  // Lets every search that runs now, and the next one of each thread, go.
  void ReleaseAll() {
    for (auto& gate : gates_) gate.release();
  }

  static constexpr int kRounds = 3;
  std::atomic<int32_t> limit{kSearchers};
  std::atomic<int> admissions{0};
  std::atomic<int> highestInside{0};

 private:
  SearchAdmission& admission_;
  std::atomic<int> inside_{0};
  std::array<std::counting_semaphore<>, kSearchers> gates_{
      std::counting_semaphore<>(0), std::counting_semaphore<>(0), std::counting_semaphore<>(0),
      std::counting_semaphore<>(0), std::counting_semaphore<>(0), std::counting_semaphore<>(0),
      std::counting_semaphore<>(0), std::counting_semaphore<>(0)};
  std::vector<std::thread> threads_;
};

TEST(SearchAdmissionStress, ALoweredAndRaisedLimitHoldsForTheSearchesWaitingNow) {
  SearchAdmission admission;
  Searchers searchers(admission);
  const auto state = [&](int running, int waiting, int admissions) {
    return [&admission, &searchers, running, waiting, admissions] {
      return admission.Running() == running && admission.Waiting() == waiting && searchers.admissions == admissions;
    };
  };
  ASSERT_TRUE(Reaches(state(kSearchers, 0, kSearchers)));

  // Lowered to 1: the eight searches end and come back, and one at a time
  // runs while the other seven wait.
  searchers.limit = 1;
  admission.LimitChanged();
  searchers.ReleaseAll();
  ASSERT_TRUE(Reaches(state(1, kSearchers - 1, kSearchers + 1)));

  // Raised to 8 while that one still runs: the seven waiting searches go
  // in at once, with no search ending first.
  searchers.limit = kSearchers;
  admission.LimitChanged();
  ASSERT_TRUE(Reaches(state(kSearchers, 0, 2 * kSearchers)))
      << admission.Running() << " running, " << admission.Waiting() << " waiting";

  // Lowered to 2 while eight run: of the next searches two run and six
  // wait, and never more than two ran at once since.
  searchers.limit = 2;
  searchers.highestInside = 0;
  searchers.ReleaseAll();
  ASSERT_TRUE(Reaches(state(2, kSearchers - 2, 2 * kSearchers + 2)));
  EXPECT_TRUE(Reaches([&] { return searchers.highestInside == 2; }));
}

}  // namespace
}  // namespace Toveld

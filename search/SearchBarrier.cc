#include "search/SearchBarrier.h"

#include <chrono>
#include <exception>
#include <vector>

namespace Toveld {
namespace {

// How long a thread at the barrier spins before it blocks: about what a
// futex wake-up costs on a busy machine.
constexpr auto kSpinTime = std::chrono::microseconds(30);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until `done` holds or kSpinTime has passed; true when it holds.
template <typename Done>
bool SpinUntil(Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (uint32_t round = 1;; ++round) {
    if (done()) return true;
    Pause();
    if (round % 64 == 0 && std::chrono::steady_clock::now() >= until) return done();
  }
}

}  // namespace

void SearchBarrier::BeginPass() {
  std::lock_guard lock(mutex_);
  left_ = 0;
  present_.store(0, std::memory_order_relaxed);
}

uint32_t SearchBarrier::Arrive(const SearchParameters& p) {
  // Read before arriving: the meeting cannot end before this arrival.
  const uint32_t generation = generation_.load(std::memory_order_acquire);
  bool last;
  {
    std::lock_guard lock(mutex_);
    last = present_.fetch_add(1, std::memory_order_release) + 1 == p.partitionCount - 1;
  }
  if (last) arrived_.notify_one();
  return generation;
}

void SearchBarrier::WaitAndRelease(SearchParameters& p, const std::function<void()>& merge) {
  const int32_t partners = p.partitionCount - 1;
  const auto allPresent = [&] { return present_.load(std::memory_order_acquire) == partners; };
  if (!SpinUntil(allPresent)) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, allPresent);
  }
  std::exception_ptr failure;
  try {
    merge();
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    // Those that left are present at every later meeting of the pass.
    present_.store(left_, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  released_.notify_all();
  ++p.barriersPassed;
  if (failure) std::rethrow_exception(failure);
}

void SearchBarrier::Meet(SearchParameters& p, const std::function<void()>& merge) {
  if (p.partitionNumber == 0) {
    WaitAndRelease(p, merge);
    return;
  }
  const uint32_t generation = Arrive(p);
  const auto released = [&] { return generation_.load(std::memory_order_acquire) != generation; };
  if (!SpinUntil(released)) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, released);
  }
  ++p.barriersPassed;
}

void SearchBarrier::MeetLast(SearchParameters& p, const std::function<void()>& merge) {
  if (p.partitionNumber == 0) {
    WaitAndRelease(p, merge);
    return;
  }
  // Counted first: the merge may write the record from the arrival on.
  ++p.barriersPassed;
  Arrive(p);
}

void SearchBarrier::Leave(SearchParameters& p) {
  p.failed = true;
  p.hitCount = 0;
  p.candidates = 0;
  std::vector<int32_t>().swap(p.cooccurrenceCounts);
  p.largestProximity = 0.0;
  p.largestBestSentenceScore = 0.0;
  p.largestPassageScore = 0.0;
  p.largestTermScore = 0.0;
  p.allWordsCount = 0;
  bool last;
  {
    std::lock_guard lock(mutex_);
    ++left_;
    last = present_.fetch_add(1, std::memory_order_release) + 1 == p.partitionCount - 1;
  }
  if (last) arrived_.notify_one();
}

}  // namespace Toveld

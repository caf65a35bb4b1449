/*
 * Keeps one lazily built list of marks per interval and publishes it without a lock. A slot starts
 * null and changes at most once, so a returned reference stays good until the destructor frees the
 * lists.
 */
#include "index/segment/TermIntervalMarks.h"

namespace Toveld {

TermIntervalMarks::TermIntervalMarks(size_t intervalCount)
    : count_(intervalCount), slots_(std::make_unique<std::atomic<const std::vector<TermMark>*>[]>(intervalCount)) {}

TermIntervalMarks::~TermIntervalMarks() {
  for (size_t i = 0; i < count_; ++i) delete slots_[i].load(std::memory_order_acquire);
}

const std::vector<TermMark>& TermIntervalMarks::Get(size_t interval,
                                                    const std::function<std::vector<TermMark>()>& build) {
  std::atomic<const std::vector<TermMark>*>& slot = slots_[interval];
  if (const std::vector<TermMark>* kept = slot.load(std::memory_order_acquire)) return *kept;
  auto built = std::make_unique<const std::vector<TermMark>>(build());
  const std::vector<TermMark>* expected = nullptr;
  // When another thread was first, `expected` receives its list, and `built` still owns this one
  // and frees it on return.
  if (slot.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return *built.release();
  return *expected;
}

}  // namespace Toveld

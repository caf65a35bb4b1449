/*
 * Buffers values from a sorted iterator in a queue: Read fills it on demand, Pop drops its front,
 * and the lookups search it without consuming anything, so the front stays available for the
 * merge.
 */
#include "crawlers/directory/CrawlKeyRange.h"

#include <utility>

namespace Toveld {

CrawlKeyRange::CrawlKeyRange(AttributeValueIterator begin, AttributeValueIterator end, WString prefix)
    : cursor_(std::move(begin)), end_(std::move(end)), prefix_(std::move(prefix)) {}

void CrawlKeyRange::Pop() {
  values_.pop_front();
  // Indexes shift down by one with the front gone; a look-ahead at 0 stays on the new front.
  if (look_ > 0) --look_;
}

bool CrawlKeyRange::Holds(WStringView key) {
  while (Read(look_) && values_[look_] < key) ++look_;
  return Read(look_) && values_[look_] == key;
}

bool CrawlKeyRange::HoldsEither(WStringView legacy, WStringView key) {
  while (Read(look_) && values_[look_] < legacy) ++look_;
  if (!Read(look_)) return false;
  const WStringView value = values_[look_];
  // The value's length tells which of the two keys it could equal, so one comparison settles it.
  return value.size() == legacy.size() ? value == legacy : value == key;
}

bool CrawlKeyRange::HoldsPrefix(WStringView prefix) {
  for (size_t i = 0; Read(i); ++i) {
    const WStringView value = values_[i];
    if (value.substr(0, prefix.size()) == prefix) return true;
    // A value above the prefix that does not begin with it sorts after all that do: with "b" read,
    // no "ab..." can follow.
    if (value > prefix) return false;
  }
  return false;
}

bool CrawlKeyRange::Read(size_t index) {
  while (values_.size() <= index) {
    if (cursor_ == end_) return false;
    WString value = *cursor_;
    if (value.compare(0, prefix_.size(), prefix_) != 0) {
      // Past the range: nothing after it belongs to it either.
      cursor_ = end_ = AttributeValueIterator();
      return false;
    }
    values_.push_back(std::move(value));
    ++cursor_;
  }
  return true;
}

}  // namespace Toveld

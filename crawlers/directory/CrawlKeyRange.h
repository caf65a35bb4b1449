// CrawlKeyRange: the keys a crawler indexed, read once in ascending order
// off a value iterator, as one crawl merges them with the keys of its walk,
// with a look-ahead that tells whether a key further on is among them.
//
// The range holds the iterator's values from its current one on, up to the
// first value that does not begin with the range's prefix (or the
// iterator's end). Values are read off the iterator as the front or the
// look-ahead needs them and kept until popped, so the iterator is read
// once and each value is met once.
//
// Thread-safety: none; one crawl thread uses it.
#pragma once

#include <cstddef>
#include <deque>

#include "index/terms/AttributeValueIterator.h"
#include "runtime/Text.h"

namespace Toveld {

class CrawlKeyRange {
 public:
  // The empty range.
  CrawlKeyRange() = default;
  // The values of `begin` (up to `end`) that begin with `prefix`.
  CrawlKeyRange(AttributeValueIterator begin, AttributeValueIterator end, WString prefix);

  bool Empty() { return !Read(0); }
  // REQUIRES: !Empty().
  const WString& Front() { return values_.front(); }
  // Drops the front value. REQUIRES: !Empty().
  void Pop();

  // Whether `key` is one of the values not yet popped. The look-ahead goes
  // forward from the first value at or above the key asked about last (or
  // the front, when that one has been popped since), so the answer holds
  // when the keys are asked in ascending order; asked out of order it may
  // miss a value behind the look-ahead.
  bool Holds(WStringView key);
  // Holds(legacy) || Holds(key), where `legacy` begins `key`, with the
  // comparisons of one.
  bool HoldsEither(WStringView legacy, WStringView key);
  // Whether a value not yet popped begins with `prefix`, looked for from
  // the front: the values before it are read (and kept) on the way, so it
  // serves a prefix close to the front.
  bool HoldsPrefix(WStringView prefix);

 private:
  // Whether a value stands at `index` from the front, reading as needed.
  bool Read(size_t index);

  AttributeValueIterator cursor_;
  AttributeValueIterator end_;
  WString prefix_;
  // Read and not yet popped, in order.
  std::deque<WString> values_;
  // The index in values_ where the look-ahead stands.
  size_t look_ = 0;
};

}  // namespace Toveld

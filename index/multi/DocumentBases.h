// DocumentBases: the document-number space of an index made of parts
// numbered one after the other. Part k's document d is document
// Base(k) + d of the whole; Base(0) is 0 and each base is the sum of the
// document-number bounds of the parts before it.
//
// Parts are added in order and never change afterwards; after that the
// object is only read, by any number of threads. Only parts that hold
// document numbers are added, so the bases increase strictly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Toveld {

class DocumentBases {
 public:
  DocumentBases() : bases_{0} {}

  // REQUIRES: 0 < maxDocument, and the total stays within int32.
  void Add(int32_t maxDocument) { bases_.push_back(bases_.back() + maxDocument); }

  int32_t PartCount() const { return static_cast<int32_t>(bases_.size()) - 1; }
  int32_t Total() const { return bases_.back(); }
  // REQUIRES: 0 <= part <= PartCount() (the last gives the total).
  int32_t Base(int32_t part) const { return bases_[static_cast<size_t>(part)]; }
  // The part holding `document`, -1 for a number outside [0, Total()).
  // The search takes as many steps whatever the number, with no branch on
  // the comparisons: callers ask for numbers that move between parts from
  // one call to the next, which a branching search mispredicts.
  int32_t PartOf(int32_t document) const {
    if (document < 0 || document >= Total()) return -1;
    // The last part whose base is at most `document` lies in [first, first + count).
    const int32_t* bases = bases_.data();
    size_t first = 0;
    for (size_t count = bases_.size() - 1; count > 1;) {
      const size_t half = count / 2;
      first = bases[first + half] <= document ? first + half : first;
      count -= half;
    }
    return static_cast<int32_t>(first);
  }
  // Each part's base, then the total.
  const std::vector<int32_t>& Bases() const { return bases_; }

 private:
  std::vector<int32_t> bases_;
};

}  // namespace Toveld

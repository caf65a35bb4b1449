// DocumentBases: the document-number space of an index made of parts
// numbered one after the other. Part k's document d is document
// Base(k) + d of the whole; Base(0) is 0 and each base is the sum of the
// document-number bounds of the parts before it.
//
// Parts are added in order and never change afterwards; after that the
// object is only read, by any number of threads. Only parts that hold
// document numbers are added, so the bases increase strictly.
#pragma once

#include <algorithm>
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
  int32_t PartOf(int32_t document) const {
    if (document < 0 || document >= Total()) return -1;
    return static_cast<int32_t>(std::upper_bound(bases_.begin(), bases_.end(), document) - bases_.begin()) - 1;
  }
  // Each part's base, then the total.
  const std::vector<int32_t>& Bases() const { return bases_; }

 private:
  std::vector<int32_t> bases_;
};

}  // namespace Toveld

// TermInfo: where a term's postings live, as the term dictionary records it
// and the postings readers are handed it.
#pragma once

#include <cstdint>

namespace Toveld {

struct TermInfo {
  // Number of documents in the term's postings.
  int32_t docFreq = 0;
  // Offset of the term's data in ".prx".
  uint64_t prxOffset = 0;
  // Offset of the term's data in ".frq".
  uint64_t frqOffset = 0;

  friend bool operator==(const TermInfo&, const TermInfo&) = default;
};

}  // namespace Toveld

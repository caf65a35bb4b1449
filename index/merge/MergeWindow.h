// MergeWindow: which documents of an ordered list of source segments one
// merge takes, and the number each one gets in the new segment.
//
// The window starts at document firstDocument of source firstSource and
// takes live documents in source order and, within a source, in increasing
// number, until it holds maxDocuments. Documents below firstDocument of the
// first source are passed over whatever their state; deleted documents are
// dropped. The k-th document taken (from 0) becomes document k of the new
// segment. Once the window is full it ends at the next live document, so a
// window never stops in front of nothing but deleted documents.
//
// The document states are read once, here: every file family of the new
// segment (stored data, fingerprints, postings, dimension data) numbers its
// documents from this one plan, so a deletion made while the merge runs can
// never make them disagree.
//
// A plan is a plain value owned by its merger; it only reads the sources.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "index/DocumentStates.h"

namespace Toveld {

// The documents one source gives to the window.
struct MergeSourceWindow {
  // The source's index in the merger's list.
  int32_t source = 0;
  // The documents considered: [first, limit). Outside it nothing is taken.
  int32_t first = 0;
  int32_t limit = 0;
  // Documents taken from the sources before this one.
  int32_t base = 0;
  // Documents taken from this source.
  int32_t taken = 0;
  // Empty when every document of [first, limit) is taken; otherwise, for
  // document first + i, its rank among the documents taken from this source
  // or -1 when it is dropped.
  std::vector<int32_t> ranks{};

  // The document's number in the new segment, or -1 when it is not taken.
  int32_t NewNumber(int32_t document) const {
    if (document < first || document >= limit) return -1;
    const int32_t i = document - first;
    if (ranks.empty()) return base + i;
    const int32_t rank = ranks[static_cast<size_t>(i)];
    return rank < 0 ? -1 : base + rank;
  }
};

struct MergeWindow {
  // The sources that give at least one document, in list order.
  std::vector<MergeSourceWindow> sources;
  // The source in which the window ended, and in it the first document not
  // taken because the window was full; when every source was used up, the
  // number of sources and the last source's document count.
  int32_t sourceReached = 0;
  int32_t documentReached = 0;
  // Documents taken in all (the new segment's document count).
  int32_t documentsWritten = 0;
  // Documents taken from source firstSource.
  int32_t keptFromFirst = 0;
};

// Plans the window over `sources` (document states of each source, in list
// order). A negative firstSource or firstDocument counts as 0, a negative
// maxDocuments as 0.
MergeWindow PlanMergeWindow(std::span<IDocumentStates* const> sources, int32_t firstSource, int32_t firstDocument,
                            int32_t maxDocuments);

}  // namespace Toveld

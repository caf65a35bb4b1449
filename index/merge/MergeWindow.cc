/*
 * Walks the sources once, giving consecutive new numbers to live documents until the window is
 * full. A source without deletions in its range stores no ranks, so its numbers follow from its
 * base alone. The end position is preset for a walk that uses up the sources and replaced when the
 * window fills.
 */
#include "index/merge/MergeWindow.h"

#include <algorithm>

namespace Toveld {

MergeWindow PlanMergeWindow(std::span<IDocumentStates* const> sources, int32_t firstSource, int32_t firstDocument,
                            int32_t maxDocuments) {
  MergeWindow window;
  const int32_t sourceCount = static_cast<int32_t>(sources.size());
  firstSource = std::max(firstSource, 0);
  maxDocuments = std::max(maxDocuments, 0);
  window.sourceReached = std::max(firstSource, sourceCount);
  window.documentReached = sourceCount > 0 ? sources.back()->GetMaxDocument() : 0;

  for (int32_t s = firstSource; s < sourceCount; ++s) {
    IDocumentStates& source = *sources[static_cast<size_t>(s)];
    const int32_t maxDocument = source.GetMaxDocument();
    const int32_t first = s == firstSource ? std::clamp(firstDocument, 0, maxDocument) : 0;
    MergeSourceWindow taken{.source = s, .first = first, .limit = first, .base = window.documentsWritten};
    bool dropped = false;
    bool full = false;
    int32_t d = first;
    for (; d < maxDocument; ++d) {
      if (source.GetDocumentState(d) == kDocumentDeleted) {
        if (!dropped) {
          // Ranks are needed from the first gap on; the documents before it
          // were all taken.
          dropped = true;
          // With first 10 and the first gap at 13, this stores 0, 1, 2; -1 follows, and a live
          // document 14 gets rank 3.
          taken.ranks.resize(static_cast<size_t>(d - first));
          for (int32_t i = 0; i < d - first; ++i) taken.ranks[static_cast<size_t>(i)] = i;
        }
        taken.ranks.push_back(-1);
        continue;
      }
      if (window.documentsWritten == maxDocuments) {
        full = true;
        break;
      }
      if (dropped) taken.ranks.push_back(taken.taken);
      ++taken.taken;
      ++window.documentsWritten;
    }
    taken.limit = d;
    if (s == firstSource) window.keptFromFirst = taken.taken;
    if (taken.taken > 0) window.sources.push_back(std::move(taken));
    // If source 0 fills the window exactly and source 1 has a live document, the window ends at
    // that document, though source 1 gives nothing and is not listed.
    if (full) {
      window.sourceReached = s;
      window.documentReached = d;
      break;
    }
  }
  return window;
}

}  // namespace Toveld

// ISearchFilter: an outside component that narrows a search, a filter
// instance borrowed by one search at a time.
//
// The search tells it the request's filter context once, before its
// partitions run, and then asks it about each candidate document from the
// partition threads at once, without a lock (AllowDocument must allow
// that). Instances come from the process's SearchFilterSource
// (SearchFilterSource.h).
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Ref.h"

namespace Toveld {

class ISearchFilter : public Interface {
 public:
  // Called once per search, before its partitions run. An error it raises
  // fails the search.
  virtual void SetQueryContext(int32_t context) = 0;
  // True keeps the document (given by its stored context number), false
  // drops it from the results.
  virtual bool AllowDocument(int32_t document) = 0;
};

// Shares a new filter; the last user's release calls its Release.
// REQUIRES: filter not null and not owned elsewhere.
inline std::shared_ptr<ISearchFilter> ShareSearchFilter(ISearchFilter* filter) {
  return std::shared_ptr<ISearchFilter>(filter, [](ISearchFilter* f) { f->Release(); });
}

}  // namespace Toveld

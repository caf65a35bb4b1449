// SearchFilter: the outside components that narrow a search, and the
// process-wide place the search asks for them.
//
// ISearchFilter: a filter instance borrowed by one search at a time. The
// search tells it the request's filter context once, before its partitions
// run, and then asks it about each candidate document from the partition
// threads at once, without a lock (AllowDocument must allow that).
//
// SearchFilterSource: where filters come from (the server's filter
// registry, a fake in tests). One source is installed for the process; the
// search asks it through GetSearchFilter, which gives an empty pointer
// while none is installed. The source is not owned; it must stay installed
// and alive while any search may ask it, and it hands out each instance to
// one search at a time (the shared pointer's use count tells it when an
// instance is free again).
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Ref.h"

namespace Toveld {

class ISearchFilter : public Interface {
 public:
  // Called once per search, before its partitions run.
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

class SearchFilterSource {
 public:
  virtual ~SearchFilterSource() = default;
  // A filter instance for `id`, free for the caller's search; empty when
  // the id is unknown. Raises (ServerRuntimeError) when the id's filter
  // cannot be made; the search then fails with that error. Called from any
  // thread.
  virtual std::shared_ptr<ISearchFilter> GetFilter(int32_t id) = 0;
};

// Installs `source` (not owned; null for none) for the whole process and
// returns the one installed before. Install before searches start; remove
// only once no search can ask any more.
SearchFilterSource* SetSearchFilterSource(SearchFilterSource* source);

// The installed source's filter for `id`; empty when no source is
// installed or the id is unknown.
std::shared_ptr<ISearchFilter> GetSearchFilter(int32_t id);

}  // namespace Toveld

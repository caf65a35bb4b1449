// SearchFilterSource: where a search's filters (SearchFilter.h) come from:
// the server's filter registry, a fake in tests.
//
// One source is installed for the process; the search asks it through
// GetSearchFilter, which gives an empty pointer while none is installed.
// The source is not owned; it must stay installed and alive while any
// search may ask it, and it hands out each instance to one search at a time
// (the shared pointer's use count tells it when an instance is free again).
#pragma once

#include <cstdint>
#include <memory>

#include "search/records/SearchFilter.h"

namespace Toveld {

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

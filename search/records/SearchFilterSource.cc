/*
 * Keeps the process's one filter source in an atomic pointer, so lookups need no mutex.
 */
#include "search/records/SearchFilterSource.h"

#include <atomic>

namespace Toveld {

namespace {

std::atomic<SearchFilterSource*> installedSource{nullptr};

}  // namespace

SearchFilterSource* SetSearchFilterSource(SearchFilterSource* source) {
  return installedSource.exchange(source, std::memory_order_acq_rel);
}

std::shared_ptr<ISearchFilter> GetSearchFilter(int32_t id) {
  // Loaded once, so a concurrent swap cannot change the pointer between the null test and the
  // call.
  SearchFilterSource* source = installedSource.load(std::memory_order_acquire);
  return source != nullptr ? source->GetFilter(id) : nullptr;
}

}  // namespace Toveld

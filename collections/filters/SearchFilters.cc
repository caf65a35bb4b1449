/*
 * Keeps the configured filters by id and lends out pooled instances of them. Instance loads the
 * file on first use; LoadFilters fills the registry and, when a Java VM runs, sorts its Java
 * filters into pooled first instances and unavailable ones. GetFilter then consults the registry,
 * the unavailable list and the pool, in that order. A search returns an instance simply by
 * dropping its pointer, since the reference count alone tells whether it is free.
 */
#include "collections/filters/SearchFilters.h"

#include "collections/filters/DotNetSearchFilter.h"
#include "collections/filters/JavaSearchFilter.h"
#include "runtime/FileSystem.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JavaVirtualMachine.h"

namespace Toveld {
namespace {

ProcessWide<SearchFilters> instance;

// The two kinds fail differently: the Java constructor throws, while the .NET one logs and yields
// a filter that refuses every document, which is then pooled like a working one.
ISearchFilter* MakeFilter(int32_t id, const FilterInfo& filter) {
  if (filter.java) return new JavaSearchFilter(id, filter.location, filter.className);
  return new DotNetSearchFilter(id, filter.location, filter.className);
}

}  // namespace

SearchFilters& SearchFilters::Instance() {
  SearchFilters& filters = instance.Get();
  filters.EnsureLoaded();
  return filters;
}

void SearchFilters::Destroy() { instance.Destroy(); }

SearchFilters::SearchFilters() = default;

SearchFilters::~SearchFilters() = default;

void SearchFilters::EnsureLoaded() {
  MutexGuard guard(registryLock_);
  if (!loaded_) LoadFilters();
}

void SearchFilters::LoadFilters() {
  // Set first: a file that fails to read is not read again before Reload.
  loaded_ = true;
  const WString path = ServerDirectories::Instance().GetConfDir() + u"filters.xml";
  if (!FileExists(NativePath(path))) {
    OutputToGeneralLog("No search filters found.");
    return;
  }
  // Assigning through the index lets a later entry win: of two filters with id 7, the second one's
  // record remains.
  FiltersFile::Read(path, [this](int32_t id, const FilterInfo& filter) { registry_[id] = filter; });
  // Java filters are tried as the crawler types are: with a VM to tell, one
  // whose object cannot be made is not offered. The object made is the
  // first instance of the pool.
  if (g_javaVM.load() == nullptr) return;
  MutexGuard poolGuard(poolLock_);
  for (const auto& [id, filter] : registry_) {
    if (!filter.java) continue;
    WString whyNot;
    if (ISearchFilter* made = JavaSearchFilter::TryMake(id, filter.location, filter.className, whyNot)) {
      // The pool's reference is now the only one, so the first GetFilter for this id hands out
      // this very instance.
      pool_.emplace(id, ShareSearchFilter(made));
      continue;
    }
    OutputToGeneralLog("Search filter %ls (id %d) is not available", filter.name, id);
    // Keeps the logged cause, which GetFilter raises with error 83 on each request for this id.
    unavailable_.emplace(id, whyNot);
  }
}

std::shared_ptr<ISearchFilter> SearchFilters::GetFilter(int32_t id) {
  MutexGuard registryGuard(registryLock_);
  const auto found = registry_.find(id);
  if (found == registry_.end()) return nullptr;
  if (const auto failed = unavailable_.find(id); failed != unavailable_.end()) {
    throw ServerRuntimeError(kErrorSearchFilterUnavailable, id, failed->second);
  }
  MutexGuard poolGuard(poolLock_);
  const auto [first, last] = pool_.equal_range(id);
  for (auto entry = first; entry != last; ++entry) {
    // Only the pool holds it: no search is using it.
    if (entry->second.use_count() == 1) return entry->second;
  }
  std::shared_ptr<ISearchFilter> filter = ShareSearchFilter(MakeFilter(id, found->second));
  // Hinting at the end of the id's range keeps its instances in the order they were made.
  pool_.emplace_hint(last, id, filter);
  return filter;
}

void SearchFilters::Reload() {
  MutexGuard registryGuard(registryLock_);
  registry_.clear();
  unavailable_.clear();
  MutexGuard poolGuard(poolLock_);
  pool_.clear();
  LoadFilters();
}

void SearchFilters::GetAvailableSearchFilters(std::vector<SearchFilterInfo>& filters) {
  filters.clear();
  MutexGuard guard(registryLock_);
  for (const auto& [id, filter] : registry_) {
    if (!unavailable_.contains(id)) filters.push_back({id, filter.name, filter.description});
  }
}

void SearchFilters::ResetForTesting() {
  MutexGuard registryGuard(registryLock_);
  registry_.clear();
  unavailable_.clear();
  MutexGuard poolGuard(poolLock_);
  pool_.clear();
  // GetFilter does not load by itself, so a caller still holding the reference sees an empty
  // registry until Instance is called again.
  loaded_ = false;
}

}  // namespace Toveld

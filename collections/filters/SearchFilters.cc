#include "collections/filters/SearchFilters.h"

#include "collections/filters/DotNetSearchFilter.h"
#include "collections/filters/JavaSearchFilter.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"

namespace Toveld {
namespace {

ProcessWide<SearchFilters> instance;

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
  FiltersFile::Read(path, [this](int32_t id, const FilterInfo& filter) { registry_[id] = filter; });
}

std::shared_ptr<ISearchFilter> SearchFilters::GetFilter(int32_t id) {
  MutexGuard registryGuard(registryLock_);
  const auto found = registry_.find(id);
  if (found == registry_.end()) return nullptr;
  MutexGuard poolGuard(poolLock_);
  const auto [first, last] = pool_.equal_range(id);
  for (auto entry = first; entry != last; ++entry) {
    // Only the pool holds it: no search is using it.
    if (entry->second.use_count() == 1) return entry->second;
  }
  std::shared_ptr<ISearchFilter> filter = ShareSearchFilter(MakeFilter(id, found->second));
  pool_.emplace_hint(last, id, filter);
  return filter;
}

void SearchFilters::Reload() {
  MutexGuard registryGuard(registryLock_);
  registry_.clear();
  MutexGuard poolGuard(poolLock_);
  pool_.clear();
  LoadFilters();
}

void SearchFilters::GetAvailableSearchFilters(std::vector<SearchFilterInfo>& filters) {
  filters.clear();
  MutexGuard guard(registryLock_);
  for (const auto& [id, filter] : registry_) filters.push_back({id, filter.name, filter.description});
}

void SearchFilters::ResetForTesting() {
  MutexGuard registryGuard(registryLock_);
  registry_.clear();
  MutexGuard poolGuard(poolLock_);
  pool_.clear();
  loaded_ = false;
}

}  // namespace Toveld

// SearchFilters: the server's registry of configured search filters and
// the pool of filter instances that searches borrow.
//
// filters.xml (in the configuration folder, FiltersFile) maps filter ids to
// a Java class in a jar of the filters folder or to a .NET class; a later
// filter with the same id replaces an earlier one. When a Java VM runs as
// the file is read, the first instance of each Java filter is made then:
// one that cannot be made (a missing or damaged jar, a class that cannot be
// loaded or made or is no SearchFilter) is logged, "Search filter <name>
// (id <id>) is not available" after the cause, and is not offered, as a
// crawler type that cannot be made is not; asking for it raises its error
// again. Without a VM every filter is offered. Instances are made on
// demand and pooled per id: GetFilter hands out the first instance of the
// id that nobody else holds (the pool's own reference is the only one), and
// makes a new one when all are in use. A search holds its instance until it
// drops the pointer. Instances live until Reload or process exit; one that
// a search still holds across a Reload lives on until the search drops it.
//
// Process-wide: created, and filters.xml first read, by the first
// Instance; destroyed, with every pooled instance, only by Destroy, which
// the server's stop sequence calls once the collections are gone (a Java
// filter's object goes while the VM still runs). Nothing goes at exit
// (ProcessWide.h). The collection manager installs it as the process's
// search filter source.
//
// Thread-safety: every operation may be called from any thread. Lock
// order: the registry lock, then the pool lock; GetFilter holds both while
// it makes an instance, so a filter's first instance (and the .NET
// runtime's first start) is made on one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "collections/filters/FiltersFile.h"
#include "runtime/Mutex.h"
#include "runtime/ProcessWide.h"
#include "runtime/Text.h"
#include "runtime/XMLPlatformScope.h"
#include "search/records/SearchFilter.h"
#include "search/records/SearchFilterSource.h"

namespace Toveld {

// One configured filter as the server lists it.
struct SearchFilterInfo {
  int32_t filterId;
  WString name;
  WString description;

  bool operator==(const SearchFilterInfo&) const = default;
};

class SearchFilters final : public SearchFilterSource {
 public:
  static SearchFilters& Instance();
  // Destroys the registry and its pool; the next Instance makes a new one.
  // REQUIRES: no search uses a filter and none starts.
  static void Destroy();

  // A free instance of filter `id`; empty when no filter has that id.
  // Raises what making a new instance raises, or raised when the file was
  // read (a Java filter whose object cannot be made: 83); nothing is pooled
  // then.
  std::shared_ptr<ISearchFilter> GetFilter(int32_t id) override;
  // Forgets every filter and drops every pooled instance, then reads
  // filters.xml again (with the folders ServerDirectories gives now).
  void Reload();
  // Replaces `filters` with one entry per configured filter that is
  // available, ascending by id.
  void GetAvailableSearchFilters(std::vector<SearchFilterInfo>& filters);

  // Forgets the filters and drops the pool, so that the next Instance
  // reads filters.xml again. For tests.
  void ResetForTesting();

  ~SearchFilters() override;
  SearchFilters(const SearchFilters&) = delete;
  SearchFilters& operator=(const SearchFilters&) = delete;

 private:
  friend class ProcessWide<SearchFilters>;

  SearchFilters();

  // Reads filters.xml into the registry. REQUIRES: registryLock_ held.
  void LoadFilters();
  // Reads filters.xml when it has not been read yet.
  void EnsureLoaded();

  // Keeps the XML library up for the registry's life; destroyed last.
  XMLPlatformScope xml_;
  Mutex registryLock_;
  bool loaded_ = false;                      // guarded by registryLock_
  std::map<int32_t, FilterInfo> registry_;  // guarded by registryLock_
  // The filters of the registry that cannot be made, with why. Guarded by
  // registryLock_.
  std::map<int32_t, WString> unavailable_;
  Mutex poolLock_;
  // Instances per id, in the order they were made. Guarded by poolLock_.
  std::multimap<int32_t, std::shared_ptr<ISearchFilter>> pool_;
};

}  // namespace Toveld

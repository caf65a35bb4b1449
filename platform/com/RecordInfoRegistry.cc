/*
 * Keeps one process-wide list of record descriptions, keyed by library GUID, version and record
 * GUID. Registering appends or replaces an entry, unregistering erases it, and lookup scans the
 * list, all under one mutex. The list owns one reference per entry, and references it gives up are
 * released after the lock is dropped.
 */
#include "platform/com/RecordInfoRegistry.h"

#include <mutex>
#include <new>
#include <vector>

namespace Toveld {
namespace {

struct Entry {
  GUID libid;
  uint16_t major;
  uint16_t minor;
  GUID record;
  IRecordInfo* info;  // one reference, held until unregistered
};

struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
};

Registry& TheRegistry() {
  // Never deleted, so calls made while static destructors run still find a live mutex and list.
  static Registry* registry = new Registry;  // lives to the end of the process
  return *registry;
}

bool SameLibrary(const Entry& entry, REFGUID libid, uint16_t major, uint16_t minor) {
  return entry.libid == libid && entry.major == major && entry.minor == minor;
}

}  // namespace

HRESULT RegisterRecordInfo(REFGUID libid, uint16_t major, uint16_t minor, IRecordInfo* info) {
  if (info == nullptr) return E_POINTER;
  GUID record;
  const HRESULT named = info->GetGuid(&record);
  if (FAILED(named)) return named;
  IRecordInfo* replaced = nullptr;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Entry* existing = nullptr;
    for (Entry& entry : registry.entries) {
      if (SameLibrary(entry, libid, major, minor) && entry.record == record) existing = &entry;
    }
    if (existing != nullptr) {
      replaced = existing->info;
      existing->info = info;
    } else {
      try {
        registry.entries.push_back({libid, major, minor, record, info});
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    // Follows push_back so that a failed allocation leaves no extra reference. Re-registering the
    // same object is harmless: this AddRef precedes the Release below.
    info->AddRef();
  }
  // Done outside the lock because a last Release may run a destructor that calls back into the
  // registry, and std::mutex is not recursive.
  if (replaced != nullptr) replaced->Release();
  return S_OK;
}

HRESULT UnregisterRecordInfo(REFGUID libid, uint16_t major, uint16_t minor, REFGUID record) {
  IRecordInfo* removed = nullptr;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.entries.begin(); it != registry.entries.end(); ++it) {
      if (SameLibrary(*it, libid, major, minor) && it->record == record) {
        removed = it->info;
        registry.entries.erase(it);
        break;
      }
    }
  }
  if (removed == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  removed->Release();
  return S_OK;
}

HRESULT GetRecordInfoFromGuids(REFGUID libid, uint16_t major, uint16_t minor, LCID, REFGUID record,
                               IRecordInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  bool libraryKnown = false;
  for (const Entry& entry : registry.entries) {
    if (!SameLibrary(entry, libid, major, minor)) continue;
    libraryKnown = true;
    if (entry.record == record) {
      // Added under the lock, or a concurrent unregister could drop the last reference first.
      entry.info->AddRef();
      *info = entry.info;
      return S_OK;
    }
  }
  // Unregistering a library's last record changes the answer to TYPE_E_LIBNOTREGISTERED.
  return libraryKnown ? TYPE_E_ELEMENTNOTFOUND : TYPE_E_LIBNOTREGISTERED;
}

}  // namespace Toveld

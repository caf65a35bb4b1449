/*
 * Holds URL prefix pairs in a vector under a lock; Set searches it linearly, and CopyTo hands out
 * copies, so callers read them without the lock.
 */
#include "collections/UrlMappingTable.h"

#include <algorithm>

namespace Toveld {

void UrlMappingTable::Set(const WString& prefix, const WString& replacement) {
  MutexGuard guard(lock_);
  const auto found = std::find_if(mappings_.begin(), mappings_.end(),
                                  [&](const UrlMapping& mapping) { return EqualsNoCase(mapping.prefix, prefix); });
  if (found == mappings_.end()) {
    mappings_.push_back({prefix, replacement});
  } else if (replacement.empty()) {
    mappings_.erase(found);
  } else {
    // Only the replacement changes; the stored prefix keeps the letter case it was first given.
    found->replacement = replacement;
  }
}

void UrlMappingTable::CopyTo(std::vector<UrlMapping>& mappings) {
  MutexGuard guard(lock_);
  mappings.insert(mappings.end(), mappings_.begin(), mappings_.end());
}

}  // namespace Toveld

// UrlMappingTable: a collection's URL mapping, the (prefix, replacement)
// pairs that results show in place of the URLs that begin with the prefix.
// Kept in memory only: the directory crawler enters its pair when it loads.
//
// Thread-safety: every operation runs under the table's own lock.
#pragma once

#include <vector>

#include "runtime/Mutex.h"
#include "runtime/Text.h"
#include "search/records/SearchHost.h"

namespace Toveld {

class UrlMappingTable {
 public:
  // The first pair whose prefix equals `prefix` without regard to ASCII
  // case takes the replacement, or goes when it is empty; without such a
  // pair, (prefix, replacement) is appended, even with an empty
  // replacement.
  void Set(const WString& prefix, const WString& replacement);
  // Appends a copy of the pairs, in order.
  void CopyTo(std::vector<UrlMapping>& mappings);

 private:
  Mutex lock_;
  std::vector<UrlMapping> mappings_;
};

}  // namespace Toveld

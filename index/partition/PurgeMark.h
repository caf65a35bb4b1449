// PurgeMark: the file "Purge.Lock" in a collection's index folder (the
// first partition's) while the index is being purged. A purge empties the
// partitions one after the other; a crash between two of them would leave
// some emptied and others whole, which is neither the index before the
// purge nor the one after. From the moment the mark is durable the index
// counts as purged: the next opening that finds it purges every partition
// it opens before anything reads them, then clears it
// (IndexManager::OpenPartitions). The mark stands only for a purge under
// way: it is cleared once every open partition was purged, each with
// success or not, so that it never empties documents added after a purge.
//
// Stateless functions over the folder; callers serialize purges and
// openings of one index (the index manager's purge and partition locks).
#pragma once

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {

class PurgeMark {
 public:
  static constexpr WStringView kName = u"Purge.Lock";

  // Makes the mark durable in `folder`; raises 14, leaving no mark, when
  // it cannot.
  static void Set(Directory& folder);
  static bool IsSet(Directory& folder);
  // Deletes the mark durably; raises 14 when it is still there or its
  // deletion cannot be made durable (a crash could bring it back).
  static void Clear(Directory& folder);
};

}  // namespace Toveld

// CollectionSettings: the settings of a local collection that its settings
// file holds beside the partitions, crawlers, attributes and tags.
//
// The collection owns the record; the index manager reads `Index` through
// a pointer, the search and the log read the rest while the collection's
// setters change it, so the numbers are atomic. `Description` is guarded
// by the collection's settings lock. Defaults are those of a new
// collection.
#pragma once

#include <atomic>
#include <cstdint>

#include "index/IndexSettings.h"
#include "runtime/Text.h"

namespace Toveld {

struct CollectionSettings {
  // Searches admitted at once.
  std::atomic<int32_t> MaxSearchThreads{1};
  std::atomic<bool> AutoRelatedFeedback{true};
  // Days; documents older are removed by RemoveExpiredDocuments; 0 keeps
  // them.
  std::atomic<int32_t> MaxDocumentAge{0};
  // Collection log lines up to this level are written.
  std::atomic<int32_t> LogLevel{0};
  std::atomic<int32_t> MinPassageLength{50};
  std::atomic<int32_t> MaxPassageLength{300};
  // Seconds since 1970 of the last purge; 0 when never purged.
  std::atomic<int32_t> LastPurgeTime{0};
  std::atomic<bool> AllowEstimatedResultCount{true};
  WString Description;
  IndexSettings Index;
};

}  // namespace Toveld

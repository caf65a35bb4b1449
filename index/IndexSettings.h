// IndexSettings: a collection's index options.
//
// The collection owns the record for its whole life, stores it with its
// settings and changes its fields through its setters; the index manager,
// the partitions, the one-document writer and the segments read it through
// a pointer and never free it. The collection may change a field while
// index jobs read it, so the fields are atomic; a task that needs one value
// throughout (a writer and its payload size) reads the field once. The
// pointers are set when the record is made and stay.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/SystemServices.h"

namespace Toveld {

class AttributeAndFieldManager;

struct IndexSettings {
  // The one-document writer stores related-words data (".drs").
  std::atomic<bool> WantRelatedWords{true};
  // Payload bytes stored with each word position.
  std::atomic<int32_t> ExtraDataSize{0};
  // Stop words are indexed.
  std::atomic<bool> IndexNoiseWords{true};
  // Sentence data is written (".dsn").
  std::atomic<bool> UsesSentences{true};
  // Passed to every segment when it changes; segments opened later start
  // writable.
  std::atomic<bool> ReadOnly{false};
  // The one-document writer stores no content fingerprints.
  std::atomic<bool> AllowDuplicateDocuments{false};
  // Removals are journalled for delta packages.
  std::atomic<bool> SaveDeltaInformation{false};
  // The collection's attribute definitions, set when the record is made;
  // handed to every segment. Not owned.
  AttributeAndFieldManager* AttributeManager = nullptr;
  // How the index opens its partitions' folders and reads the time; the
  // file system and the system clock unless a test puts its own in place.
  // Not owned; outlives the index.
  SystemServices* System = &SystemServices::Default();
};

}  // namespace Toveld

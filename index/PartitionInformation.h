// PartitionInformation: what a client learns of one partition of a
// collection (the index manager fills one per partition, in key order).
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

struct PartitionInformation {
  // The status of a partition whose folder could not be opened.
  static constexpr int32_t kFailedToOpen = 10;

  int32_t partitionId = 0;
  // The partition's folder.
  WString location;
  int32_t numberOfDocuments = 0;
  // Segments on disk.
  int32_t numberOfSegments = 0;
  // One-document segments still in memory.
  int32_t numberCached = 0;
  // The bytes of its index's files on disk (its segments and their list).
  uint64_t indexBytes = 0;
  // The partition's status bits 0x01 (an index is cached for searches), 0x02
  // (optimizing) and 0x04 (flushing); kFailedToOpen.
  int32_t status = 0;
};

}  // namespace Toveld

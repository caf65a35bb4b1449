// PartitionChangeEvent: what a partition tells its listener (the index
// manager): an add job of the partition has ended, or a merge replaced the
// partition's segment list. A plain value.
#pragma once

#include <cstdint>

namespace Toveld {

// An add job of the partition has ended, whether the add succeeded or not.
inline constexpr int32_t kPartitionAddEnded = 0;
// A merge replaced the partition's segment list: its searchable content
// changed.
inline constexpr int32_t kPartitionSegmentsMerged = 1;

class PartitionChangeEvent {
 public:
  PartitionChangeEvent(int32_t change, int32_t partitionId, uint64_t searchablePlaces = 0)
      : change_(change), partitionId_(partitionId), searchablePlaces_(searchablePlaces) {}

  int32_t GetChange() const { return change_; }
  int32_t GetPartitionId() const { return partitionId_; }
  // For a merge: every add place below this number has ended, and what its
  // document left is on disk now (PartitionManager::ReserveAddPlace).
  uint64_t GetSearchablePlaces() const { return searchablePlaces_; }

 private:
  int32_t change_;
  int32_t partitionId_;
  uint64_t searchablePlaces_;
};

}  // namespace Toveld

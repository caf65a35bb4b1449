// SmallSettingsFile: the bytes of a small collection settings file of
// version 18 (one crawler "web", the definitions "color", a dimension, and
// "t", a sortable string, a description, one tag pair, the values "red" and
// "blue" of dimension 1 with one id list of both, and two value entries),
// with one of its counts given another value, as a damaged file would hold
// it, for tests of readers that must refuse such a count before anything is
// sized by it.
#pragma once

#include <cstdint>
#include <string>

namespace Toveld::Testing {

enum class SettingsFileCount {
  kNone,
  kPartitions,
  kCrawlers,
  kDefinitions,
  kOwners,
  kTagPairs,
  kDimensionCounter,
  kDimensionValues,
  kIdLists,
  kIdListElements,
  kValueEntries,
};

// The file whole when `damaged` is kNone; otherwise that count (the
// owners and the elements: of the first definition and list) is `value`.
std::string SmallSettingsFile(SettingsFileCount damaged = SettingsFileCount::kNone, uint32_t value = 0);

}  // namespace Toveld::Testing

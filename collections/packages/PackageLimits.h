// PackageLimits: how much a delta package being applied may unpack to.
//
// The sizes a package declares come from outside. Applying one unpacks it
// into the receiving collection's folder, so it may take no more than its
// limit, nor more than the collection's disk holds free less the margin,
// which stays for the index that then takes the package in. A plain value;
// copied freely.
#pragma once

#include <cstdint>

namespace Toveld {

struct PackageLimits {
  // What one package may unpack to, all its entries together.
  static constexpr uint64_t kDefaultMaxPackageBytes = uint64_t{16} << 30;
  // The free space a package must leave on the collection's disk.
  static constexpr uint64_t kDefaultFreeSpaceMargin = uint64_t{512} << 20;

  uint64_t maxPackageBytes = kDefaultMaxPackageBytes;
  uint64_t freeSpaceMargin = kDefaultFreeSpaceMargin;
};

}  // namespace Toveld

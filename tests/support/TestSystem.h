// TestSystem: the system services of index tests: a clock that stands still
// at the time the test sets, folders opened by a function the test may set
// (folders of the file system otherwise), and the free disk space the test
// sets (the file system's otherwise).
//
//   TestSystem system;
//   settings.System = &system;
//   system.now = 1000;                                     // the index's "now"
//   system.openDirectory = [&](const WString& path) { ... };  // its folders
//   system.freeBytes = 1 << 20;                            // its disk
//
// The index reads them from its job threads: the clock and the free space
// may be set at any time, the function only while no index is opening a
// folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "runtime/SystemServices.h"

namespace Toveld::Testing {

class TestSystem : public SystemServices {
 public:
  // 2023-11-14 22:13:20 UTC: a fixed moment well inside 32 bits.
  static constexpr int32_t kStartTime = 1'700'000'000;

  Ref<Directory> OpenDirectory(const WString& path) override;
  int32_t Now() override { return now; }
  uint64_t FreeBytes(const WString& path) override;

  // The value of `freeBytes` that leaves FreeBytes to the file system.
  static constexpr uint64_t kFileSystemSpace = UINT64_MAX;

  std::atomic<int32_t> now{kStartTime};
  std::atomic<uint64_t> freeBytes{kFileSystemSpace};
  // When set, opens every folder in place of the file system.
  std::function<Ref<Directory>(const WString& path)> openDirectory;
};

}  // namespace Toveld::Testing

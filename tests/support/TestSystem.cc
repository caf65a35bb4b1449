/*
 * Each override answers from the test's setting when there is one and from SystemServices
 * otherwise.
 */
#include "tests/support/TestSystem.h"

namespace Toveld::Testing {

Ref<Directory> TestSystem::OpenDirectory(const WString& path) {
  return openDirectory ? openDirectory(path) : SystemServices::OpenDirectory(path);
}

uint64_t TestSystem::FreeBytes(const WString& path) {
  // Read once, so that the comparison and the answer use one value even if the test changes it
  // meanwhile.
  const uint64_t set = freeBytes;
  return set == kFileSystemSpace ? SystemServices::FreeBytes(path) : set;
}

}  // namespace Toveld::Testing

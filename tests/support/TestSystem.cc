#include "tests/support/TestSystem.h"

namespace Toveld::Testing {

Ref<Directory> TestSystem::OpenDirectory(const WString& path) {
  return openDirectory ? openDirectory(path) : SystemServices::OpenDirectory(path);
}

}  // namespace Toveld::Testing

#include "runtime/SystemServices.h"

#include <ctime>

#include "runtime/FSDirectory.h"

namespace Toveld {

Ref<Directory> SystemServices::OpenDirectory(const WString& path) { return MakeFSDirectory(path, false); }

int32_t SystemServices::Now() { return static_cast<int32_t>(std::time(nullptr)); }

SystemServices& SystemServices::Default() {
  static SystemServices services;
  return services;
}

}  // namespace Toveld

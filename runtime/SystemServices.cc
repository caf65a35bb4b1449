#include "runtime/SystemServices.h"

#include <ctime>

#include "runtime/FSDirectory.h"

namespace Toveld {

Ref<Directory> SystemServices::OpenDirectory(const WString& path) { return MakeFSDirectory(path, false); }

int32_t SystemServices::Now() { return static_cast<int32_t>(std::time(nullptr)); }

SystemServices& SystemServices::Default() {
  // Never destroyed: objects that end at exit may still read the clock.
  static SystemServices* const services = new SystemServices;
  return *services;
}

}  // namespace Toveld

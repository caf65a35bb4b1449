#include "runtime/SystemServices.h"

#include <sys/statvfs.h>

#include <ctime>

#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"

namespace Toveld {

Ref<Directory> SystemServices::OpenDirectory(const WString& path) { return MakeFSDirectory(path, false); }

int32_t SystemServices::Now() { return static_cast<int32_t>(std::time(nullptr)); }

uint64_t SystemServices::FreeBytes(const WString& path) {
  struct statvfs disk {};
  if (statvfs(NativePath(path).c_str(), &disk) != 0) return 0;
  return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
}

SystemServices& SystemServices::Default() {
  // Never destroyed: objects that end at exit may still read the clock.
  static SystemServices* const services = new SystemServices;
  return *services;
}

}  // namespace Toveld

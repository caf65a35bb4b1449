/*
 * Tries each candidate file name with the dynamic loader and keeps the first handle it gets, which
 * Find and Unload then use.
 */
#include "parsers/fennick/LoadedLibrary.h"

#include <dlfcn.h>

#include "runtime/FileSystem.h"
#include "runtime/LibraryFileNames.h"

namespace Toveld {

bool LoadedLibrary::Load(const std::string& folder, const WString& dllName) {
  error_.clear();
  for (const WString& name : LibraryFileNames(dllName)) {
    // RTLD_NOW makes a library with unresolved symbols fail here, not at a later call.
    handle_ = ::dlopen((folder + NativePath(name)).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) return true;
    const char* error = ::dlerror();
    error_ = error ? error : "";
  }
  return false;
}

void LoadedLibrary::Unload() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

void* LoadedLibrary::Find(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace Toveld

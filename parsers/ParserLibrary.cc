#include "parsers/ParserLibrary.h"

#include <dlfcn.h>

#include "parsers/HostCallbackTable.h"
#include "runtime/FileSystem.h"
#include "runtime/LibraryFileNames.h"

namespace Toveld {

std::shared_ptr<ParserLibrary> ParserLibrary::Load(const WString& folder, const WString& dllName, Mutex& registryLock) {
  for (const WString& name : LibraryFileNames(dllName)) {
    if (void* handle = ::dlopen(NativePath(folder + name).c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return std::shared_ptr<ParserLibrary>(new ParserLibrary(handle, registryLock));
    }
  }
  return nullptr;
}

ParserLibrary::~ParserLibrary() {
  MutexGuard guard(registryLock_);
  if (initialized_) {
    if (auto unload = reinterpret_cast<UnloadDLLFunction>(Find(kUnloadDLLExport))) {
      try {
        unload();
      } catch (...) {
        // The library goes anyway; nothing is left to report to.
      }
    }
  }
  ::dlclose(handle_);
}

void* ParserLibrary::Find(const char* name) const { return ::dlsym(handle_, name); }

void ParserLibrary::Initialize(ToveldInitializeDLLFunction toveldInitialize) {
  initialized_ = true;
  const HostCallbacks callbacks = MakeHostCallbacks();
  try {
    toveldInitialize(&callbacks);
    if (auto initialize = reinterpret_cast<InitializeDLLFunction>(Find(kInitializeDLLExport))) initialize();
  } catch (...) {
    // A library that fails to set itself up reports it through the host's
    // log functions; its parses then decide what they can do.
  }
}

}  // namespace Toveld

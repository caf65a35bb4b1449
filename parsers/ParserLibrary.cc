#include "parsers/ParserLibrary.h"

#include <dlfcn.h>

#include <vector>

#include "parsers/HostCallbackTable.h"
#include "runtime/FileSystem.h"

namespace Toveld {
namespace {

// The paths to try for `dllName`: as written, then without a ".dll" ending
// (any case) followed by ".so", then that with "lib" before its file name.
// Backslashes in the name separate folders, as '/' does.
std::vector<WString> CandidatePaths(const WString& folder, WString dllName) {
  for (WChar& c : dllName) {
    if (c == u'\\') c = u'/';
  }
  WString stem = dllName;
  if (stem.size() > 4 && EqualsNoCase(WStringView(stem).substr(stem.size() - 4), u".dll")) stem.resize(stem.size() - 4);
  const size_t slash = stem.rfind(u'/');
  const size_t fileStart = slash == WString::npos ? 0 : slash + 1;
  return {folder + dllName, folder + stem + u".so", folder + stem.substr(0, fileStart) + u"lib" + stem.substr(fileStart) + u".so"};
}

}  // namespace

std::shared_ptr<ParserLibrary> ParserLibrary::Load(const WString& folder, const WString& dllName, Mutex& registryLock) {
  for (const WString& path : CandidatePaths(folder, dllName)) {
    if (void* handle = ::dlopen(NativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL)) {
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

// ParserLibrary: one load of a parser plug-in library, from its dlopen to
// its UnloadDLL and dlclose.
//
// A library named "X.dll" is loaded, in turn, as the name as written,
// "X.so" and "libX.so", each by its absolute path in the parsers folder;
// the current directory is never used or changed: a plug-in finds the
// libraries it needs through its own run path.
//
// Each load is matched by exactly one release: once the library has been
// initialised (ToveldInitializeDLL and InitializeDLL), the release calls
// UnloadDLL when exported before dlclose. The registry and every parse that
// runs in the library share ownership of the load (std::shared_ptr), so the
// library is released when the last of them lets go: a reload or an unload
// never pulls a library from under a running parse. The release takes the
// registry's lock, under which the library's life-cycle exports always run.
//
// Thread-safety: the exports are called under the registry lock; Find may
// be called from any thread.
#pragma once

#include <memory>

#include "parsers/ParserContract.h"
#include "runtime/Mutex.h"
#include "runtime/Text.h"

namespace Toveld {

class ParserLibrary {
 public:
  // Loads `dllName` from `folder` (ending with '/'); null when none of its
  // names loads. `registryLock` must outlive the load.
  static std::shared_ptr<ParserLibrary> Load(const WString& folder, const WString& dllName, Mutex& registryLock);

  ~ParserLibrary();
  ParserLibrary(const ParserLibrary&) = delete;
  ParserLibrary& operator=(const ParserLibrary&) = delete;

  // The export `name`; null when the library lacks it.
  void* Find(const char* name) const;

  // Calls ToveldInitializeDLL (REQUIRES: exported) with the host's table,
  // then InitializeDLL when exported. An exception out of either is
  // ignored. From here on the release calls UnloadDLL.
  void Initialize(ToveldInitializeDLLFunction toveldInitialize);

 private:
  ParserLibrary(void* handle, Mutex& registryLock) : handle_(handle), registryLock_(registryLock) {}

  void* handle_;
  Mutex& registryLock_;
  bool initialized_ = false;
};

}  // namespace Toveld

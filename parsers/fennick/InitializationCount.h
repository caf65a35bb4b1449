// InitializationCount: how many loads of this library the host has
// initialised and not yet unloaded.
//
// The host loads the library once per MIME type that names it, and the one
// copy in memory sees an InitializeDLL for each load and an UnloadDLL before
// each release. State that the library's parsers share must therefore be
// set up by the first InitializeDLL and torn down only by the last
// UnloadDLL, never under the parses of another load.
//
// Thread-safety: any thread.
#pragma once

#include <mutex>

namespace Toveld {

class InitializationCount {
 public:
  // Counts one initialisation; true when it is the first (shared state is
  // to be set up now).
  bool Enter() {
    std::lock_guard guard(mutex_);
    return count_++ == 0;
  }
  // Counts one unload; true when it ends the last initialisation (shared
  // state is to be torn down now). An unload with none left counts nothing
  // and is false.
  bool Leave() {
    std::lock_guard guard(mutex_);
    if (count_ == 0) return false;
    return --count_ == 0;
  }

 private:
  std::mutex mutex_;
  int count_ = 0;
};

}  // namespace Toveld

// LoadedLibrary: one library this plug-in loads for its parsers (the
// filter libraries), from a folder it knows, under the names of the
// library name rule (LibraryFileNames), and released when the object goes.
//
// Thread-safety: none; the plug-in's set-up and shut-down use it, one at a
// time. Find may be called by any thread while the library stays loaded.
#pragma once

#include <string>

#include "runtime/Text.h"

namespace Toveld {

class LoadedLibrary {
 public:
  LoadedLibrary() = default;
  ~LoadedLibrary() { Unload(); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Loads `dllName` from `folder` (8-bit, ending with '/'), trying each name
  // in turn. False when none loads; Error() then tells why the last name
  // failed. REQUIRES: nothing loaded.
  bool Load(const std::string& folder, const WString& dllName);
  // Releases the library; harmless when none is loaded.
  void Unload();

  bool IsLoaded() const { return handle_ != nullptr; }
  // The export `name`; null when the library lacks it or none is loaded.
  void* Find(const char* name) const;
  // The loader's text for the last failed Load.
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace Toveld

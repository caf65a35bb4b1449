// IFilterLibrary: the system's document-filter library ("query.dll",
// loaded from this plug-in's own folder) and its entry points, shared by
// every IFilterParser.
//
// Load reports to the general log: "IFilter DLL loaded", then
// "BindIFilterFromStorage not found" and "LoadIFilter not found" for each
// entry point the library lacks; when it cannot be loaded, "IFilter DLL
// load faild (%S)" with the loader's text, and no entry point is
// available. The library's StgOpenStorage, which opens a file as a
// structured storage, is used when exported and not reported when missing.
//
// Thread-safety: Load and Unload are called by the plug-in's set-up and
// shut-down, one at a time, never while a parse runs; the entry points may
// be read by any thread.
#pragma once

#include <atomic>
#include <string>

#include "parsers/fennick/LoadedLibrary.h"
#include "platform/filtering/FilterLibrary.h"

namespace Toveld {

class IFilterLibrary {
 public:
  IFilterLibrary() = default;
  IFilterLibrary(const IFilterLibrary&) = delete;
  IFilterLibrary& operator=(const IFilterLibrary&) = delete;

  // Loads the library from `folder` (ending with '/') unless it is loaded.
  void Load(const std::string& folder);
  // Releases the library when it is loaded; its entry points become null.
  void Unload();

  // Null when not available.
  LoadIFilterFunction LoadIFilter() const { return loadIFilter_.load(); }
  BindIFilterFromStorageFunction BindIFilterFromStorage() const { return bindIFilterFromStorage_.load(); }
  StgOpenStorageFunction StgOpenStorage() const { return stgOpenStorage_.load(); }

 private:
  LoadedLibrary library_;
  std::atomic<LoadIFilterFunction> loadIFilter_{nullptr};
  std::atomic<BindIFilterFromStorageFunction> bindIFilterFromStorage_{nullptr};
  std::atomic<StgOpenStorageFunction> stgOpenStorage_{nullptr};
};

}  // namespace Toveld

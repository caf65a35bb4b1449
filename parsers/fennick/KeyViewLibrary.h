// KeyViewLibrary: the KeyView filter kit as this plug-in uses it: the
// kit's library ("kvfilter.dll", from the folder "filters" beside the
// plug-in), its table of entry points, and the pool of at most three
// workers that filter files with it, each with a context of its own.
//
// LoadKeyViewFilter sets it all up unless it is ready; a failure is
// reported in the general log ("Can't load kvfilter.!\n", "Can't get
// KeyView interface function!\n", "Can't get Filter interface
// functions!\n") and leaves it not ready. UnloadKeyViewFilter stops the
// pool, completes queued files without a document, waits for the files in
// progress and for every worker to release its context, then releases the
// kit.
//
// Filter queues a file and waits for its worker; at most three files are
// filtered at once, the rest wait in the queue. Not ready: no document.
//
// Thread-safety: LoadKeyViewFilter and UnloadKeyViewFilter are called by
// the plug-in's set-up and shut-down, one at a time; Filter by any number
// of parsing threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "index/DocumentInterfaces.h"
#include "parsers/fennick/KeyViewThread.h"
#include "parsers/fennick/LoadedLibrary.h"
#include "platform/filtering/KeyViewInterface.h"

namespace Toveld {

class KeyViewLibrary {
 public:
  KeyViewLibrary() = default;
  KeyViewLibrary(const KeyViewLibrary&) = delete;
  KeyViewLibrary& operator=(const KeyViewLibrary&) = delete;

  // `pluginFolder`: the plug-in's own folder, ending with '/'.
  void LoadKeyViewFilter(const std::string& pluginFolder);
  void UnloadKeyViewFilter();

  // The document of the file at the 8-bit `path`; null when not ready or
  // the file gives none.
  IDocument* Filter(const std::string& path);

  // For the workers, while the pool runs: the kit's table and folder.
  const KeyViewInterface& Interface() const { return interface_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::mutex mutex_;  // guards ready_ and pool_
  bool ready_ = false;
  std::shared_ptr<KeyViewPool> pool_;
  std::string folder_;
  LoadedLibrary library_;
  KeyViewInterface interface_{};
};

}  // namespace Toveld

/*
 * Gives each package operation its own numbered directory, and empties and removes it through the
 * same Directory object on destruction.
 */
#include "collections/packages/DeltaWorkingFolder.h"

#include <atomic>
#include <cstdint>

#include "runtime/FSDirectory.h"
#include "runtime/Format.h"

namespace Toveld {
namespace {

std::atomic<int32_t> lastFolderNumber{0};

WString FolderPath(const WString& collectionFolder) {
  WString path = collectionFolder;
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path + FormatWide(u"delta%d", ++lastFolderNumber) + u'/';
}

}  // namespace

// path_ is declared before directory_, so it is already built when MakeFSDirectory reads it.
DeltaWorkingFolder::DeltaWorkingFolder(const WString& collectionFolder)
    : path_(FolderPath(collectionFolder)), directory_(MakeFSDirectory(path_, true)) {}

DeltaWorkingFolder::~DeltaWorkingFolder() { directory_->DeleteAll(); }

}  // namespace Toveld

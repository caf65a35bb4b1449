// CollectionDeltaHost: what building and applying a delta package ask of the
// collection they work on (CollectionDelta.h). The local collection
// implements it; the package operation holds one use of the collection
// from its start to its end. The purge runs as the collection's own purge
// does (a use of its own); the optimization runs within the package
// operation's use, so that a disable that comes meanwhile waits for the
// operation to end instead of refusing its last step.
#pragma once

#include <cstdint>

#include "collections/packages/PackageLimits.h"
#include "index/partition/IndexManager.h"
#include "runtime/Directory.h"
#include "runtime/Mutex.h"
#include "runtime/SystemServices.h"
#include "runtime/Text.h"

namespace Toveld {

class CollectionDeltaHost {
 public:
  virtual ~CollectionDeltaHost() = default;

  // Optimizes the collection and waits until it is done; raises what the
  // optimization raises.
  virtual void OptimizeAndWait() = 0;
  // Removes every document and clears the attribute tables, as purging the
  // collection does (the last purge time becomes now).
  virtual void PurgeCollection() = 0;
  // The sort key of the attribute "__inserted"; kNoAttributeId when the
  // collection has none.
  virtual uint16_t GetInsertedSortKey() = 0;
  // Seconds since 1970 of the last purge; 0 when never purged.
  virtual int32_t GetLastPurgeTime() = 0;
  virtual IndexManager& GetIndexManager() = 0;
  // The collection folder, ending with '/'; its settings file is
  // "collections" there.
  virtual WString GetFolderPath() = 0;
  // Held while the settings file is read whole.
  virtual Mutex& GetSettingsLock() = 0;
  // Raises 47 when the file `name` of `source`, another collection's
  // settings file, cannot be read whole or its attribute tables would not
  // fit a registry; changes nothing (CollectionSettingsFile::CheckForeignFile).
  virtual void CheckSettingsFile(Directory& source, const WString& name) = 0;
  // Takes the attribute definitions and value tables of the file `name` of
  // `source`, another collection's settings file, in place of the
  // collection's own and saves the settings file with them; the rest of the
  // settings stay the collection's (CollectionSettingsFile::ReplaceFrom).
  virtual void ReplaceSettingsFile(Directory& source, const WString& name) = 0;
  // How much a package applied to the collection may unpack to.
  virtual PackageLimits GetPackageLimits() = 0;
  // How the collection's index reaches the disk (for its free space).
  virtual SystemServices& GetSystem() = 0;
};

}  // namespace Toveld

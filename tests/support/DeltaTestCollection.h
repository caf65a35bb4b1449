// DeltaTestCollection: a SettingsTestCollection that can build and apply
// delta packages: it does for them what the collection does, over its own
// index manager, registry and settings file, on the index clock of the
// test's TestSystem.
//
// Opening reads the folder's settings, takes the folder as the first
// partition when none was read, and defines the reserved attributes
// "__url" and "__inserted" where missing, as a collection does.
#pragma once

#include <cstdint>

#include "collections/packages/CollectionDeltaHost.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/TestSystem.h"

namespace Toveld::Testing {

class DeltaTestCollection : public SettingsTestCollection, public CollectionDeltaHost {
 public:
  // `path` is the collection folder, without a trailing '/'; `system`
  // outlives the collection.
  DeltaTestCollection(const WString& path, TestSystem& system);

  void OptimizeAndWait() override { index->Optimize(false); }
  // Empties the index, keeps only the "__user" attributes, defines the
  // reserved ones again, and saves with the last purge time set to the
  // clock's time.
  void PurgeCollection() override;
  uint16_t GetInsertedSortKey() override { return registry.GetAttributeId(u"__inserted"); }
  int32_t GetLastPurgeTime() override { return settings.LastPurgeTime; }
  IndexManager& GetIndexManager() override { return *index; }
  WString GetFolderPath() override { return path + u"/"; }
  Mutex& GetSettingsLock() override { return settingsLock; }
  void CheckSettingsFile(Directory& source, const WString& name) override { file.CheckForeignFile(source, name); }
  void ReplaceSettingsFile(Directory& source, const WString& name) override { file.ReplaceFrom(source, name); }
  PackageLimits GetPackageLimits() override { return packageLimits; }
  SystemServices& GetSystem() override { return system_; }

  // The defaults until a test sets its own.
  PackageLimits packageLimits;

 private:
  void DefineReservedAttributes();

  TestSystem& system_;
};

}  // namespace Toveld::Testing

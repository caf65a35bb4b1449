/*
 * Sets up a settings collection on a test clock and keeps the reserved attributes defined, both
 * when it opens and after a purge.
 */
#include "tests/support/DeltaTestCollection.h"

#include "collections/settings/AttributeRegistry.h"

namespace Toveld::Testing {

DeltaTestCollection::DeltaTestCollection(const WString& path, TestSystem& system)
    : SettingsTestCollection(path), system_(system) {
  settings.Index.System = &system;
  if (!Load() && PartitionPaths().empty()) index->AddPartition(path);
  DefineReservedAttributes();
}

void DeltaTestCollection::PurgeCollection() {
  index->Purge();
  registry.ClearAttributes();
  // The reserved attributes must be back before Save, or the settings file would be written
  // without them.
  DefineReservedAttributes();
  settings.LastPurgeTime = system_.now.load();
  file.Save();
}

void DeltaTestCollection::DefineReservedAttributes() {
  Ref<AttributeDefinition> found;
  // The lookup comes first so that a definition read from the settings stays as it is.
  if (!registry.FindAttribute(u"__url", found)) {
    registry.AddAttributeExclusive(u"__url", u"__url", true, false, false, kAttributeString, false, kInternalOwner);
  }
  if (!registry.FindAttribute(u"__inserted", found)) {
    registry.AddAttributeExclusive(u"__inserted", u"__inserted", true, true, false, kAttributeTime, false,
                                   kInternalOwner);
  }
}

}  // namespace Toveld::Testing

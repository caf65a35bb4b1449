#include "collections/packages/CollectionDelta.h"

#include <algorithm>
#include <vector>

#include "collections/packages/DeltaWorkingFolder.h"
#include "collections/packages/PackageReader.h"
#include "collections/packages/PackageWriter.h"
#include "collections/settings/CollectionSettingsFile.h"
#include "index/AttributeAndFieldManager.h"
#include "index/DocumentFilter.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "search/streams/PropStreams.h"

namespace Toveld {
namespace {

// The empty entry that marks a purge package.
const WString kPurgeEntry = u"purge";
const WString kSettingsEntry(CollectionSettingsFile::kFileName);
// The document filter's status mask: the live documents.
constexpr uint32_t kLiveDocumentMask = 3;

// The smallest number of a live document whose "__inserted" sort value (`key`)
// is greater than `since`; -1 when there is none.
int32_t FirstInsertedAfter(IndexManager& index, uint16_t key, int32_t since) {
  const Ref<IIndex> reader = index.GetIndexReader();
  if (!reader) return -1;
  const Ref<WordFreqPropGreaterStream> stream = MakeRef<WordFreqPropGreaterStream>(
      reader->GetDocDataReader(), reader->GetMaxDocument(), key, since,
      MakeRef<DocumentFilter>(Ref<IDocumentStates>(reader.get()), kLiveDocumentMask));
  return stream->end ? -1 : stream->Doc();
}

// What a package applied to the collection may unpack to: its limit, and
// no more than the collection's disk holds free less the margin.
uint64_t PackageRoom(CollectionDeltaHost& collection) {
  const PackageLimits limits = collection.GetPackageLimits();
  const uint64_t free = collection.GetSystem().FreeBytes(collection.GetFolderPath());
  const uint64_t room = free > limits.freeSpaceMargin ? free - limits.freeSpaceMargin : 0;
  return std::min(limits.maxPackageBytes, room);
}

}  // namespace

int32_t BuildCollectionDelta(CollectionDeltaHost& collection, int32_t since, const WString& packagePath) {
  collection.OptimizeAndWait();
  const uint16_t key = collection.GetInsertedSortKey();
  if (key == kNoAttributeId) throw ServerRuntimeError(kErrorNoInsertedSortKey);

  DeltaWorkingFolder working(collection.GetFolderPath());
  IndexManager& index = collection.GetIndexManager();
  int32_t first = 0;
  if (since <= collection.GetLastPurgeTime()) {
    working.directory()->CreateOutput(kPurgeEntry)->Close();
  } else {
    first = FirstInsertedAfter(index, key, since);
  }
  if (first >= 0) index.WriteMergedCopy(working.directory(), first);
  const bool exported = index.ExportDeletedUrls(working.directory(), since);
  if (first < 0 && !exported) return kDeltaNothingChanged;

  PackageWriter package(packagePath);
  std::vector<WString> names;
  working.directory()->List(names);
  std::sort(names.begin(), names.end());
  for (const WString& name : names) package.AddFileToZip(working.path() + name);
  {
    MutexGuard guard(collection.GetSettingsLock());
    package.AddFileToZip(collection.GetFolderPath() + kSettingsEntry);
  }
  package.Close();
  return kDeltaWritten;
}

void ApplyCollectionDelta(CollectionDeltaHost& collection, const WString& packagePath) {
  DeltaWorkingFolder working(collection.GetFolderPath());
  Directory& folder = *working.directory();
  PackageReader(packagePath, PackageRoom(collection)).ExtractAll(folder);

  // Nothing of the collection changes before the whole package has passed:
  // its settings read whole into a registry and its segments open.
  IndexManager& index = collection.GetIndexManager();
  const bool hasSettings = folder.FileExists(kSettingsEntry);
  if (hasSettings) collection.CheckSettingsFile(folder, kSettingsEntry);
  index.CheckSegments(working.path());

  if (folder.FileExists(kPurgeEntry)) collection.PurgeCollection();
  index.ImportDeletedUrls(working.directory());
  // The settings go in before the segments: the segments' value numbers are
  // those of the package's tables. The index takes the segments' documents
  // into its own folder, or none of them, before the working folder goes.
  if (hasSettings) collection.ReplaceSettingsFile(folder, kSettingsEntry);
  index.ReloadSegments(working.path());
  collection.OptimizeAndWait();
}

}  // namespace Toveld

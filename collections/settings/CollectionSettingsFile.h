// CollectionSettingsFile: the file "collections" in a collection folder:
// the collection's settings, its further partitions, its crawler names, its
// attribute registry and value tables, its description and its tag pairs.
//
// Version 18, the one written (Int big-endian, VInt, String as in
// InputStream.h; booleans VInt 0/1):
//   Int 18; VInt MaxSearchThreads;
//   VInt partitions - 1 (0 for none), then the folder of every partition
//     after the first (the collection folder) as a String;
//   VInt crawlers, a String name each; VInt log level;
//   VInt definitions, each in AttributeDefinitionStream.h's form;
//   String description; VInt tag pairs, each String start, String end;
//   WantRelatedWords, AutoRelatedFeedback, VInt ExtraDataSize,
//   UsesSentences; VInt dimension counter;
//   VInt dimension values, each String text, VInt dimension;
//   VInt id lists, each VInt k, then k 4-byte integers LITTLE-endian: the
//     dimension, then the value numbers ascending;
//   VInt MaxDocumentAge;
//   VInt value entries, each VInt use count and, when not 0, VInt rank and
//     String text;
//   IndexNoiseWords, VInt MinPassageLength, VInt MaxPassageLength,
//   ReadOnly, AllowDuplicateDocuments, VInt last purge time,
//   SaveDeltaInformation, AllowEstimatedResultCount.
// Older versions (2 to 17) are read too: below 8 a count of obsolete
// numbers follows the version and that many VInts follow the partition
// list's place, both skipped; below 3 MaxSearchThreads comes after the tag
// pairs; below 7 there is no partition list (the collection folder is the
// one partition); names, tags and dimension values are byte strings below 4
// and legacy wide strings below 11, the description, folders and value
// texts legacy wide strings below 11; a file of version 4 or less ends
// after MaxDocumentAge; 6 to 11 have a string-key mask after the value
// entries; MinPassageLength, MaxPassageLength and ReadOnly come from 10,
// AllowDuplicateDocuments from 15, the purge time from 16,
// SaveDeltaInformation from 17, AllowEstimatedResultCount from 18. A file
// whose first Int is above 18 is of the first release (FirstReleaseSettings.h):
// it is moved to "collections.v1.0" and read from there.
//
// Saving writes "collections.new", syncs it and renames it over
// "collections" (the folder synced), so a crash leaves the old file or the
// new one; a lone "collections.new" (complete, since "collections" only goes
// after it is synced) is put in place by the next read. After a read that
// failed, the first save first keeps the unreadable file as
// "collections.bad", so that what could not be read is not overwritten.
//
// Taking another collection's settings file (a delta package's) takes only
// its attribute definitions and value tables, which the package's documents
// are numbered by: the file is written with them, and with this
// collection's own partition list, crawlers, description, tags and
// settings, and put in place in the same way; then the registry reads them
// from it, so that a later save keeps them. The other collection's
// folders never become this one's partitions.
//
// Writing only new values: SaveValues writes the file again with the
// registry's tables as they are and the rest as the last Save or Load left
// it (the numbers of the settings record as they are), so the index can
// have new values written before a segments list names them without the
// settings lock. The collection saves after every change of the rest, and
// a Save replaces the snapshot under the writer lock, so a values write
// never puts back what a Save replaced.
//
// Thread-safety and locks, in this order:
//   1. the collection's settings lock (shared by the caller): Save, Load,
//      CheckForeignFile and ReplaceFrom hold it; under it they take the
//      index manager's partition lock (the partition list) and the host's
//      crawler and tag locks;
//   2. the index's partition locks: held by the index when it asks for
//      SaveValues (through the registry) before writing a segments list;
//   3. the writer lock, the file's own: held only while the last snapshot
//      is replaced, the registry's tables are copied and the file is written
//      and put in place. Nothing waits under it for anything but the
//      registry's locks and the folder, and SaveValues takes nothing else,
//      so a purge that holds the settings lock while it waits for index jobs
//      cannot deadlock with a job that writes a segments list;
//   4. the registry's locks A, B, C.
// While a Load runs, every Save is deferred: it is carried out only when
// the read fails; SaveValues writes nothing then.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "collections/settings/AttributeRegistry.h"
#include "collections/settings/CollectionSettings.h"
#include "collections/settings/CollectionSettingsHost.h"
#include "index/partition/IndexManager.h"
#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/Mutex.h"
#include "runtime/OutputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class CollectionSettingsFile {
 public:
  static constexpr int32_t kVersion = 18;
  static constexpr WStringView kFileName = u"collections";
  static constexpr WStringView kNewFileName = u"collections.new";
  static constexpr WStringView kFirstReleaseFileName = u"collections.v1.0";
  static constexpr WStringView kBadFileName = u"collections.bad";

  // What the file reads and writes; every part is borrowed and outlives the
  // object. `folderPath` is the collection folder, the first partition.
  struct Parts {
    Ref<Directory> folder;
    WString folderPath;
    WString collectionName;
    CollectionSettings& settings;
    AttributeRegistry& registry;
    IndexManager& index;
    CollectionSettingsHost& host;
    Mutex& settingsLock;
  };

  explicit CollectionSettingsFile(Parts parts);
  CollectionSettingsFile(const CollectionSettingsFile&) = delete;
  CollectionSettingsFile& operator=(const CollectionSettingsFile&) = delete;

  // Writes the file of version 18 and puts it in place. Raises the
  // folder's errors (12, 14; 14 also when the rename fails), leaving the old
  // file in use. Deferred (nothing written) while a Load runs.
  void Save();
  // Writes the file as the header says when the registry has value changes
  // the file on disk does not hold; raises as Save. Nothing is written
  // before the first Save or Load, nor while a Load runs. Takes only the
  // writer lock.
  void SaveValues();
  // Reads the file into the settings, the index manager's partitions, the
  // crawler table, the registry and the tags. True when settings of a
  // tagged version were read; false when there is no file, for a file of
  // the first release, and when reading failed ("Error reading collection
  // %ls: <cause>" in the general log; what was read before the error
  // stays; a count the rest of the file cannot hold is such a failure,
  // before anything is sized by it). A
  // crawler that cannot be loaded is entered without a crawler ("In
  // Collection %ls couldn't create crawler %ls" in the general log). Raises
  // the folder's errors other than a missing file, and 14 when a lone
  // "collections.new" cannot be put in place.
  bool Load();
  // Reads the file `name` of `source`, a settings file of another
  // collection, whole into a registry of its own and drops it. Raises 47
  // ("collections", then the cause) when it cannot be read whole (a version
  // this one does not read, a damaged count included) or its tables do not
  // fit a registry (the registry's limits). Changes nothing.
  void CheckForeignFile(Directory& source, const WString& name);
  // Replaces the registry's definitions, dimension values, id lists and
  // value entries by those of the file `name` of `source` (see the header):
  // writes "collections" with them and everything else of this collection,
  // then reads them into the registry. Raises 47 as CheckForeignFile (nothing
  // changed then), and the errors of Save, the old file and the registry
  // staying in use.
  void ReplaceFrom(Directory& source, const WString& name);

 private:
  // Where a read puts what it reads: the whole collection (partitions,
  // crawlers and tags too), or only `registry`, the other fields going into
  // `settings`, a scratch record.
  struct ReadTarget {
    CollectionSettings& settings;
    AttributeRegistry& registry;
    bool wholeCollection;
  };

  // The parts of the file that other locks guard, as the last Save or Load
  // left them.
  struct Snapshot {
    // As IndexManager::WritePartitionList writes it.
    std::vector<uint8_t> partitionList;
    std::vector<WString> crawlers;
    WString description;
    std::vector<CollectionSettingsHost::TagPair> tags;
  };

  // REQUIRES: the settings lock.
  Snapshot TakeSnapshot();
  // Keeps a new snapshot and writes the file. REQUIRES: the settings lock.
  void Write();
  // Keeps a new snapshot. REQUIRES: the settings lock.
  void KeepSnapshot();
  // Writes the file from the snapshot and the registry's tables, which are
  // then saved. REQUIRES: the writer lock, a snapshot.
  void WriteRegistryFile();
  // Writes the file from the snapshot and `tables` and puts it in place.
  // REQUIRES: the writer lock, a snapshot.
  void WriteFile(const AttributeRegistry::Tables& tables);
  // REQUIRES: the settings lock. True when a tagged version was read.
  bool Read(Ref<InputStream> in);
  // Opens the file, putting a lone "collections.new" in place first; null
  // when there is none.
  Ref<InputStream> Open();
  // Puts a written "collections.new" in place (keeping an unreadable old
  // file aside first when the last read failed). REQUIRES: the writer lock.
  void InstallNewFile();
  // REQUIRES: the settings lock.
  void ReadTagged(InputStream& in, int32_t version, const ReadTarget& target);
  // Reads only the registry's part of the settings file `name` of `folder`
  // into `registry`; 47 when it cannot. REQUIRES: the settings lock.
  void ReadRegistry(Directory& folder, const WString& name, AttributeRegistry& registry);
  void ReadCrawlerNames(InputStream& in, int32_t version, std::vector<WString>& names);
  void LoadCrawlers(const std::vector<WString>& names);
  void ReadDimensions(InputStream& in, int32_t version, AttributeRegistry& registry);
  void ReadValues(InputStream& in, int32_t version, AttributeRegistry& registry);
  // Moves "collections" aside and reads it as a file of the first release.
  void ReadFirstRelease();
  // The failed read's way out: logs with its `cause`, and carries out a
  // deferred save.
  void ReadFailed(const WString& cause);

  Parts parts_;
  // Set under the writer lock, so that no write that began before a Load
  // is still running when it starts.
  std::atomic<bool> loading_{false};
  std::atomic<bool> deferredSave_{false};
  // The writer lock, and what it guards.
  Mutex writeLock_;
  std::optional<Snapshot> snapshot_;
  // Set by a failed read, cleared by the write that keeps the file aside.
  bool keepUnreadableFile_ = false;
};

}  // namespace Toveld

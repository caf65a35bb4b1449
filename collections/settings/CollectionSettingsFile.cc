/*
 * Writes a collection's settings, attribute tables, crawler names and partition list to one
 * versioned binary file and reads them back. A full save takes a snapshot under the settings lock,
 * then the writer lock and a copy of the registry's tables, and writes a new file that replaces
 * the old one. A values-only save reuses the last snapshot and so needs no settings lock.
 * WriteFile and ReadTagged must agree field by field, as nothing in the file marks where a field
 * begins. While a load runs, saves are noted or skipped; a file it cannot read is moved aside by
 * the next write.
 */
#include "collections/settings/CollectionSettingsFile.h"

#include <exception>
#include <utility>
#include <vector>

#include "collections/settings/AttributeDefinitionStream.h"
#include "collections/settings/FirstReleaseSettings.h"
#include "index/format/CorruptFile.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/File.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

const WString kFile(CollectionSettingsFile::kFileName);
const WString kNewFile(CollectionSettingsFile::kNewFileName);
const WString kFirstReleaseFile(CollectionSettingsFile::kFirstReleaseFileName);
const WString kBadFile(CollectionSettingsFile::kBadFileName);

void WriteBool(OutputStream& out, bool value) { out.WriteVInt(value ? 1 : 0); }
bool ReadBool(InputStream& in) { return in.ReadVInt() != 0; }
// Numbers are written as their unsigned 32-bit pattern, so the cast brings a negative one back: -1
// is stored as 4294967295.
int32_t ReadInt32(InputStream& in) { return static_cast<int32_t>(in.ReadVInt()); }

// The id lists' elements are the one place of the file where integers are
// stored least significant byte first.
void WriteLittleEndian(OutputStream& out, int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  // Lowest byte first: 258 (0x102) becomes the bytes 2, 1, 0, 0.
  for (int shift = 0; shift < 32; shift += 8) out.WriteByte(static_cast<uint8_t>(u >> shift));
}
int32_t ReadLittleEndian(InputStream& in) {
  uint32_t u = 0;
  for (int shift = 0; shift < 32; shift += 8) u |= static_cast<uint32_t>(in.ReadByte()) << shift;
  return static_cast<int32_t>(u);
}

[[noreturn]] void ThrowCannotRename(const WString& from, const WString& to) {
  throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot rename the file %ls to %ls", from, to));
}

// The host of a registry that only checks what a file holds: nothing is
// saved, no index reads it, no refusal is logged while a file is read.
class DetachedRegistryHost final : public AttributeRegistryHost {
 public:
  void SaveSettings() override {}
  void SaveInternedValues() override {}
  void ReleaseIndexReaders() override {}
  LogSink* GetLogSink() override { return nullptr; }
};

// The partition list of a settings file (IndexManager::ReadPartitionList),
// read and dropped.
void SkipPartitionList(InputStream& in, int32_t version) {
  const uint32_t count = in.ReadCount(1);
  // The list gives a count but no length in bytes, so the paths have to be read one by one to
  // reach the next field.
  WString path;
  for (uint32_t i = 0; i < count; ++i) ReadWideString(in, path, version < 11);
}

// The partition list as the index manager writes it.
std::vector<uint8_t> PartitionListBytes(IndexManager& index) {
  // The list goes to memory first so that the index is asked before the writer lock is taken; its
  // partition locks come before that lock.
  const WString name = u"partitions";
  Ref<RAMDirectory> memory = MakeRef<RAMDirectory>();
  Ref<OutputStream> out = memory->CreateOutput(name, 256);
  index.WritePartitionList(*out);
  out->Close();
  Ref<File> file = memory->OpenFile(name, true);
  std::vector<uint8_t> bytes(static_cast<size_t>(file->Length()));
  if (!bytes.empty()) file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  return bytes;
}

// Sets a flag under a lock and clears it on every way out of a scope.
class FlagScope {
 public:
  FlagScope(std::atomic<bool>& flag, Mutex& lock) : flag_(flag) {
    // Taking the lock waits for a values write already under way, and the next one to get the lock
    // sees the flag and leaves the file alone.
    MutexGuard guard(lock);
    flag_ = true;
  }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

CollectionSettingsFile::CollectionSettingsFile(Parts parts) : parts_(std::move(parts)) {}

void CollectionSettingsFile::Save() {
  // What is in memory during a load may be half read and must not replace the file. The request is
  // only noted, and ReadFailed carries it out.
  if (loading_) {
    deferredSave_ = true;
    return;
  }
  MutexGuard guard(parts_.settingsLock);
  Write();
}

// Puts fresh registry tables beside the kept snapshot. The description, tags, crawlers and
// partitions cannot be asked for here: that takes locks which come before the writer lock or which
// the caller must not wait for.
void CollectionSettingsFile::SaveValues() {
  // Asked without a lock first, so a call with nothing to write costs no wait for a running write.
  if (!parts_.registry.ValuesPending()) return;
  MutexGuard writer(writeLock_);
  // A write that ran while this one waited may have taken them.
  if (loading_ || !snapshot_ || !parts_.registry.ValuesPending()) return;
  WriteRegistryFile();
}

// Needs the settings lock, which guards the description, and must run before the writer lock is
// taken.
CollectionSettingsFile::Snapshot CollectionSettingsFile::TakeSnapshot() {
  return Snapshot{PartitionListBytes(parts_.index), parts_.host.GetCrawlerNames(), parts_.settings.Description,
                  parts_.host.GetTagPairs()};
}

void CollectionSettingsFile::Write() {
  Snapshot snapshot = TakeSnapshot();
  MutexGuard writer(writeLock_);
  snapshot_ = std::move(snapshot);
  WriteRegistryFile();
}

// Gives SaveValues a snapshot to work with after a load; without one it writes nothing.
void CollectionSettingsFile::KeepSnapshot() {
  Snapshot snapshot = TakeSnapshot();
  MutexGuard writer(writeLock_);
  snapshot_ = std::move(snapshot);
}

// Needs the writer lock and a snapshot. The count marked is the one that came with the copy: if
// the copy holds 7 changes and an eighth is made during the write, 7 are marked and the eighth
// stays pending. When the write raises, nothing is marked and the next SaveValues tries again.
void CollectionSettingsFile::WriteRegistryFile() {
  const AttributeRegistry::Tables tables = parts_.registry.CopyTables();
  WriteFile(tables);
  parts_.registry.MarkValuesSaved(tables.valueChanges);
}

// Needs the writer lock and a snapshot. A field added here also needs a higher kVersion and a
// version test at the same place in ReadTagged, or older files are read out of step.
void CollectionSettingsFile::WriteFile(const AttributeRegistry::Tables& tables) {
  const Snapshot& kept = *snapshot_;
  CollectionSettings& settings = parts_.settings;
  Directory& folder = *parts_.folder;
  try {
    Ref<OutputStream> out = folder.CreateOutput(kNewFile, 1024);
    out->WriteInt(kVersion);
    out->WriteVInt(static_cast<uint32_t>(settings.MaxSearchThreads.load()));
    // These bytes begin with their own count, so none is written here.
    out->WriteBytes(kept.partitionList.data(), kept.partitionList.size());
    out->WriteVInt(static_cast<uint32_t>(kept.crawlers.size()));
    for (const WString& name : kept.crawlers) out->WriteString(name);
    out->WriteVInt(static_cast<uint32_t>(settings.LogLevel.load()));
    out->WriteVInt(static_cast<uint32_t>(tables.definitions.size()));
    for (const Ref<AttributeDefinition>& definition : tables.definitions) WriteAttributeDefinition(*out, *definition);
    out->WriteString(kept.description);
    out->WriteVInt(static_cast<uint32_t>(kept.tags.size()));
    for (const auto& [start, end] : kept.tags) {
      out->WriteString(start);
      out->WriteString(end);
    }
    WriteBool(*out, settings.Index.WantRelatedWords);
    WriteBool(*out, settings.AutoRelatedFeedback);
    out->WriteVInt(static_cast<uint32_t>(settings.Index.ExtraDataSize.load()));
    WriteBool(*out, settings.Index.UsesSentences);
    out->WriteVInt(static_cast<uint32_t>(tables.dimensions.dimensionCount));
    out->WriteVInt(static_cast<uint32_t>(tables.dimensions.values.size()));
    for (const NumberedValueEntry& value : tables.dimensions.values) {
      out->WriteString(value.text);
      out->WriteVInt(static_cast<uint32_t>(value.dimension));
    }
    out->WriteVInt(static_cast<uint32_t>(tables.dimensions.idLists.size()));
    for (const DimensionTable::StoredIdList& list : tables.dimensions.idLists) {
      // The dimension is stored as the first element and counted with the values: dimension 2 with
      // values 5 and 9 gives the count 3, then 2, 5, 9 in four bytes each.
      out->WriteVInt(static_cast<uint32_t>(list.values->size() + 1));
      WriteLittleEndian(*out, list.dimension);
      for (int32_t value : *list.values) WriteLittleEndian(*out, value);
    }
    out->WriteVInt(static_cast<uint32_t>(settings.MaxDocumentAge.load()));
    out->WriteVInt(static_cast<uint32_t>(tables.values.size()));
    for (const AttributeValueTable::Entry& entry : tables.values) {
      out->WriteVInt(static_cast<uint32_t>(entry.uses));
      // A free entry is still written, as a lone 0, because an entry's number is its place in the
      // list: with uses 1, 0, 3 the third keeps number 2.
      if (entry.uses == 0) continue;
      out->WriteVInt(static_cast<uint32_t>(entry.rank));
      out->WriteString(entry.text);
    }
    WriteBool(*out, settings.Index.IndexNoiseWords);
    out->WriteVInt(static_cast<uint32_t>(settings.MinPassageLength.load()));
    out->WriteVInt(static_cast<uint32_t>(settings.MaxPassageLength.load()));
    WriteBool(*out, settings.Index.ReadOnly);
    WriteBool(*out, settings.Index.AllowDuplicateDocuments);
    out->WriteVInt(static_cast<uint32_t>(settings.LastPurgeTime.load()));
    WriteBool(*out, settings.Index.SaveDeltaInformation);
    WriteBool(*out, settings.AllowEstimatedResultCount);
    // Closed inside the try, so that an error raised on closing also removes the new file.
    out->Close();
  } catch (...) {
    // A partial ".new" must never be taken for the settings by a later read.
    folder.DeleteFile(kNewFile);
    throw;
  }
  InstallNewFile();
}

// Puts the finished new file in the place of the old one. Needs the writer lock, which guards
// keepUnreadableFile_.
void CollectionSettingsFile::InstallNewFile() {
  Directory& folder = *parts_.folder;
  // The file may be gone although the flag is set, since ReadFirstRelease renames it before it
  // reads it.
  if (keepUnreadableFile_ && folder.FileExists(kFile)) {
    if (!folder.ReplaceFile(kFile, kBadFile)) {
      // The unreadable file stays where it is and the flag stays set, so the next write tries
      // again to move it aside before replacing it.
      folder.DeleteFile(kNewFile);
      ThrowCannotRename(kFile, kBadFile);
    }
    OutputToGeneralLog("The settings of collection %ls that could not be read are kept as %ls",
                       parts_.collectionName, kBadFile);
  }
  keepUnreadableFile_ = false;
  bool replaced;
  try {
    replaced = folder.ReplaceDurably(kNewFile, kFile);
  } catch (...) {
    folder.DeleteFile(kNewFile);
    throw;
  }
  if (replaced) return;
  // A false result has two meanings. If the new file is still there, the rename did not happen; if
  // it is gone, the rename worked and only the folder sync failed. Both raise, so the value
  // changes are not marked as saved.
  if (folder.FileExists(kNewFile)) {
    folder.DeleteFile(kNewFile);
    ThrowCannotRename(kNewFile, kFile);
  }
  throw ServerRuntimeError::WithText(
      kErrorWriteBytes, FormatWide(u"The file %ls is in place, but its folder could not be synced", kFile));
}

bool CollectionSettingsFile::Load() {
  FlagScope loading(loading_, writeLock_);
  deferredSave_ = false;
  Ref<InputStream> in = Open();
  MutexGuard guard(parts_.settingsLock);
  // The result is false when there is no file, when it cannot be read and when it is one of the
  // first release; only a file read through ReadTagged gives true.
  const bool read = in && Read(std::move(in));
  // What is in memory now stands for the file from here on (a file that was
  // not read is kept aside before it is overwritten).
  KeepSnapshot();
  return read;
}

bool CollectionSettingsFile::Read(Ref<InputStream> in) {
  WString cause;
  try {
    const int32_t version = in->ReadInt();
    if (version > kVersion) {
      in = nullptr;
      // A first number above kVersion is taken to mean a first-release file. The stream is dropped
      // beforehand because the file is renamed and opened again from its start.
      ReadFirstRelease();
      return false;
    }
    ReadTagged(*in, version, {parts_.settings, parts_.registry, true});
    return true;
  } catch (...) {
    // Only the text is taken inside the handler; the flag, the log line and a possible write
    // follow outside it.
    cause = DescribeCurrentException();
  }
  in = nullptr;
  {
    // Held for the flag alone. ReadFailed may call Write, whose snapshot has to be taken before
    // the writer lock.
    MutexGuard writer(writeLock_);
    keepUnreadableFile_ = true;
  }
  ReadFailed(cause);
  return false;
}

void CollectionSettingsFile::CheckForeignFile(Directory& source, const WString& name) {
  MutexGuard guard(parts_.settingsLock);
  DetachedRegistryHost detached;
  AttributeRegistry check(detached);
  // The tables go into a registry that is thrown away, so the call either raises what is wrong
  // with the file or leaves no trace in this collection.
  ReadRegistry(source, name, check);
}

void CollectionSettingsFile::ReplaceFrom(Directory& source, const WString& name) {
  MutexGuard guard(parts_.settingsLock);
  DetachedRegistryHost detached;
  AttributeRegistry incoming(detached);
  // The foreign file is read in full before anything is changed, so one that cannot be read raises
  // here with this collection's file and registry as they were.
  ReadRegistry(source, name, incoming);
  // Only the other collection's attribute tables come over: its partition
  // list, crawlers and settings name places and choices of that collection.
  Snapshot snapshot = TakeSnapshot();
  {
    // No values write may put the old tables back before the new ones are
    // read.
    MutexGuard writer(writeLock_);
    snapshot_ = std::move(snapshot);
    // WriteRegistryFile would not do here: it copies the collection's own registry, and the change
    // count of `incoming` means nothing to that one.
    WriteFile(incoming.CopyTables());
    ReadRegistry(*parts_.folder, kFile, parts_.registry);
  }
  // The readers hold the definitions they were made with.
  parts_.index.ReleaseReaders();
}

// Loads only the registry's tables from a file. If reading fails part way, `registry` keeps what
// was loaded until then, so a file not yet checked belongs in a detached registry first, as in
// ReplaceFrom.
void CollectionSettingsFile::ReadRegistry(Directory& folder, const WString& name, AttributeRegistry& registry) {
  WString cause;
  try {
    Ref<InputStream> in = folder.OpenInput(name, 1024);
    const int32_t version = in->ReadInt();
    if (version < 2 || version > kVersion) {
      throw ServerRuntimeError::WithText(kErrorReadFile, FormatWide(u"its version is %d", version));
    }
    // Takes the settings that have to be read to get past them, and is dropped with them.
    CollectionSettings scratch;
    ReadTagged(*in, version, {scratch, registry, false});
    return;
  } catch (...) {
    cause = DescribeCurrentException();
  }
  throw ServerRuntimeError::WithText(
      kErrorReadFile, FormatWide(u"%ls: %ls", ServerRuntimeError(kErrorReadFile, kFile).message, cause));
}

Ref<InputStream> CollectionSettingsFile::Open() {
  Directory& folder = *parts_.folder;
  try {
    return folder.OpenInput(kFile, 1024);
  } catch (const ServerRuntimeError& e) {
    // Only a missing file leads on to the new one. Any other error goes to the caller, or a file
    // that cannot be opened for the moment would pass for a new collection.
    if (e.code != kErrorFileNotFound) throw;
  }
  if (!folder.FileExists(kNewFile)) return nullptr;
  // A save that crashed after the old file went: the new one is complete.
  if (!folder.ReplaceDurably(kNewFile, kFile) && !folder.FileExists(kFile)) ThrowCannotRename(kNewFile, kFile);
  // Also reached when the rename worked and only the folder sync failed; the file can be read all
  // the same.
  return folder.OpenInput(kFile, 1024);
}

// Reads the fields in the order of WriteFile, with the differences of older versions. Without
// `wholeCollection` the partitions, crawlers and tags are still read, to keep the stream in step,
// but not handed on.
void CollectionSettingsFile::ReadTagged(InputStream& in, int32_t version, const ReadTarget& target) {
  CollectionSettings& settings = target.settings;
  AttributeRegistry& registry = target.registry;
  // Before version 8 the count stands here, but the numbers it counts follow only after the
  // partition list, where they are read and dropped.
  const uint32_t obsolete = version < 8 ? in.ReadCount(1) : 0;
  if (version > 2) settings.MaxSearchThreads = ReadInt32(in);
  if (!target.wholeCollection) {
    if (version > 6) SkipPartitionList(in, version);
  } else if (version > 6) {
    parts_.index.ReadPartitionList(in, parts_.folderPath, version);
  } else {
    // Files up to version 6 hold no partition list; the collection's folder is its one partition.
    parts_.index.OpenPartitions({parts_.folderPath});
  }
  for (uint32_t i = 0; i < obsolete; ++i) in.ReadVInt();
  // The names are kept until the definitions, which follow them in the file, are in the registry.
  std::vector<WString> crawlers;
  ReadCrawlerNames(in, version, crawlers);
  settings.LogLevel = ReadInt32(in);
  std::vector<Ref<AttributeDefinition>> definitions;
  const uint32_t definitionCount = in.ReadCount(kSmallestDefinitionBytes);
  for (uint32_t i = 0; i < definitionCount; ++i) definitions.push_back(ReadAttributeDefinition(in, version));
  registry.LoadDefinitions(definitions);
  if (target.wholeCollection) LoadCrawlers(crawlers);
  // Comes after the crawlers, so that a definition entered while one is loaded is numbered too.
  registry.NumberSortKeys();
  ReadWideString(in, settings.Description, version < 11);
  // Two texts of at least a byte each.
  const uint32_t tags = in.ReadCount(2);
  for (uint32_t i = 0; i < tags; ++i) {
    WString start;
    WString end;
    ReadVersionedText(in, start, version);
    ReadVersionedText(in, end, version);
    if (target.wholeCollection) parts_.host.AddTagPair(start, end);
  }
  // Version 2 holds this number here instead of near the start, so exactly one of the two reads
  // runs.
  if (version < 3) settings.MaxSearchThreads = ReadInt32(in);
  settings.Index.WantRelatedWords = ReadBool(in);
  settings.AutoRelatedFeedback = ReadBool(in);
  settings.Index.ExtraDataSize = ReadInt32(in);
  settings.Index.UsesSentences = ReadBool(in);
  ReadDimensions(in, version, registry);
  settings.MaxDocumentAge = ReadInt32(in);
  // Such a file ends here; the settings below keep the values they had.
  if (version <= 4) return;
  ReadValues(in, version, registry);
  // The mask goes by sort keys, so the definitions must be numbered already. With only bit 2 set,
  // keys 2 and 34 are meant, as 34 mod 32 is 2.
  if (version > 5 && version < 12) registry.ApplyStringKeyMask(in.ReadVInt());
  settings.Index.IndexNoiseWords = ReadBool(in);
  if (version > 9) {
    settings.MinPassageLength = ReadInt32(in);
    settings.MaxPassageLength = ReadInt32(in);
    settings.Index.ReadOnly = ReadBool(in);
  }
  // Each test names the last version without the field: a version 16 file gives LastPurgeTime but
  // leaves SaveDeltaInformation and AllowEstimatedResultCount as they were.
  if (version > 14) settings.Index.AllowDuplicateDocuments = ReadBool(in);
  if (version > 15) settings.LastPurgeTime = ReadInt32(in);
  if (version > 16) settings.Index.SaveDeltaInformation = ReadBool(in);
  if (version > 17) settings.AllowEstimatedResultCount = ReadBool(in);
}

void CollectionSettingsFile::ReadCrawlerNames(InputStream& in, int32_t version, std::vector<WString>& names) {
  const uint32_t count = in.ReadCount(1);
  for (uint32_t i = 0; i < count; ++i) ReadVersionedText(in, names.emplace_back(), version);
}

// Failures are caught for each crawler by itself. One that got out would make Read treat the whole
// settings file as unreadable because of a single crawler.
void CollectionSettingsFile::LoadCrawlers(const std::vector<WString>& names) {
  for (const WString& name : names) {
    try {
      // A crawler's files are named after it: a name that would reach
      // outside the collection folder is never loaded.
      if (!IsPlainFileName(name)) throw ServerRuntimeError(kErrorNoSuchCrawler, name);
      parts_.host.LoadCrawler(name);
      continue;
    } catch (...) {
    }
    OutputToGeneralLog("In Collection %ls couldn't create crawler %ls", parts_.collectionName, name);
    parts_.host.AddUnloadedCrawler(name);
  }
}

void CollectionSettingsFile::ReadDimensions(InputStream& in, int32_t version, AttributeRegistry& registry) {
  // The dimension counter numbers the columns of every new segment's
  // dimension rows: the registry never gives more than it allows.
  const int32_t dimensionCount = ReadInt32(in);
  if (dimensionCount < 0 || dimensionCount > AttributeRegistry::kMaxDimensions) ThrowCorruptFile(in);
  std::vector<NumberedValueEntry> values;
  // A text and a dimension number of at least a byte each.
  const uint32_t valueCount = in.ReadCount(2);
  for (uint32_t i = 0; i < valueCount; ++i) {
    NumberedValueEntry& value = values.emplace_back();
    ReadVersionedText(in, value.text, version);
    value.dimension = ReadInt32(in);
  }
  registry.LoadDimensionValues(dimensionCount, std::move(values));
  std::vector<DimensionTable::StoredIdList> lists;
  const uint32_t listCount = in.ReadCount(1);
  for (uint32_t i = 0; i < listCount; ++i) {
    const uint32_t elements = in.ReadCount(4);
    DimensionTable::StoredIdList& list = lists.emplace_back();
    std::vector<int32_t> numbers;
    for (uint32_t j = 0; j < elements; ++j) {
      const int32_t element = ReadLittleEndian(in);
      // The first element is the dimension, the rest are the values, as WriteFile lays them out.
      if (j == 0) {
        list.dimension = element;
      } else {
        numbers.push_back(element);
      }
    }
    list.values = std::make_shared<const std::vector<int32_t>>(std::move(numbers));
  }
  registry.LoadIdLists(std::move(lists));
}

void CollectionSettingsFile::ReadValues(InputStream& in, int32_t version, AttributeRegistry& registry) {
  std::vector<AttributeValueTable::Entry> entries;
  const uint32_t count = in.ReadCount(1);
  for (uint32_t i = 0; i < count; ++i) {
    AttributeValueTable::Entry& entry = entries.emplace_back();
    entry.uses = ReadInt32(in);
    if (entry.uses == 0) continue;
    // Has to be read to get to the text, though the value table works out the ranks anew when it
    // is loaded.
    entry.rank = ReadInt32(in);
    ReadWideString(in, entry.text, version < 11);
  }
  registry.LoadValues(std::move(entries));
}

void CollectionSettingsFile::ReadFirstRelease() {
  Directory& folder = *parts_.folder;
  // Renamed before it is read, so the next write puts a file of the present form under kFile and
  // the old one stays beside it. The sync makes the rename last through a crash. A failure raises,
  // and Read then handles it like an unreadable file.
  if (!folder.RenameFile(kFile, kFirstReleaseFile) || !folder.Sync()) ThrowCannotRename(kFile, kFirstReleaseFile);
  Ref<InputStream> in = folder.OpenInput(kFirstReleaseFile, 1024);
  ReadFirstReleaseSettings(*in, [&](const FirstReleaseCrawler& crawler,
                                    const std::vector<FirstReleaseAttribute>& attributes) {
    if (IsPlainFileName(crawler.name)) {
      parts_.host.CreateFirstReleaseCrawler(crawler);
    } else {
      OutputToGeneralLog("In Collection %ls couldn't create crawler %ls", parts_.collectionName, crawler.name);
    }
    // The attributes are added even when the crawler's name was refused above.
    for (const FirstReleaseAttribute& attribute : attributes) AddFirstReleaseAttribute(parts_.registry, attribute);
  });
  // Fixed values, set after the read whatever the file held.
  parts_.settings.LogLevel = 2;
  parts_.settings.Index.IndexNoiseWords = false;
  parts_.settings.Index.WantRelatedWords = false;
}

// Runs inside Load, which holds the settings lock that Write needs.
void CollectionSettingsFile::ReadFailed(const WString& cause) {
  OutputToGeneralLog("Error reading collection %ls: %ls", parts_.collectionName, cause);
  // Cleared before the noted request is looked at, so that a save asked for from here on writes by
  // itself.
  loading_ = false;
  // The exchange takes the request, so it is carried out once. This write also moves the
  // unreadable file aside, as Read has set the flag for it.
  if (deferredSave_.exchange(false)) Write();
}

}  // namespace Toveld

/*
 * Represents one segment on disk: it works out which file layout the segment has, tracks its
 * deleted documents and hands out the objects that read it. The constructor settles the format and
 * document count first, because the deletion set is sized by that count. The index reader,
 * dimension data and document index are built on first request, each under its own lock, and then
 * shared until they are released. DeleteDocument changes the deletion set in memory, and
 * WriteDeletions must follow to store it in the file that OpenDeletions loads at the next opening.
 * CheckDocument and HasUrl search fingerprint tables mapped from the compound file.
 */
#include "index/segment/Segment.h"

#include <limits>

#include "index/format/CorruptFile.h"
#include "index/format/DeletionsFile.h"
#include "index/segment/DocDataSegmentReader.h"
#include "index/format/DocumentRecord.h"
#include "index/DocumentInterfaces.h"
#include "index/PostingsStreams.h"
#include "index/format/SegmentFileNames.h"
#include "index/segment/SegmentReader.h"
#include "index/segment/SegmentWordStreamReader.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/TermEntryDecoder.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The division drops an incomplete record at the end: with records of 10 bytes, a file of 25 bytes
// counts as 2. Document numbers are 32-bit signed, so a larger count is reported as damage instead
// of being cut down by the cast.
int32_t CountRecords(Directory& directory, const WString& recordsName, uint64_t recordSize) {
  const uint64_t count = directory.FileLength(recordsName) / recordSize;
  if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ThrowCorruptFile(recordsName);
  return static_cast<int32_t>(count);
}

}  // namespace

// Three cases are told apart. A ".ver" file with a version other than 0 means separate files, with
// the count taken from the length of the records file. A ".ver" of version 0, or a ".ddi" without
// ".ver", means the compound layout, whose version sub-file then supplies both format and count.
// With neither file present, the oldest layout is assumed, which has its own record size.
Segment::Segment(const WString& name, Ref<Directory> directory, AttributeAndFieldManager* attributes, bool readOnly)
    : directory_(std::move(directory)), name_(name), attributes_(attributes), readOnly_(readOnly) {
  OutputToLog(3, "Opening Segment %ls", name_);
  const WString versionName = SegmentFileName(name_, kLegacyVersionExtension);
  const WString ddiName = SegmentFileName(name_, kDocumentDataExtension);
  const WString recordsName = SegmentFileName(name_, kLegacyDocumentIndexExtension);
  bool compoundLayout = true;
  if (directory_->FileExists(versionName)) {
    format_ = ReadLegacyVersionFile(*directory_->OpenInput(versionName, 1024));
    OutputToLog(3, "Version %d", format_.version);
    // A ".ver" of version 0 leaves the parameters to ".ddi".
    compoundLayout = format_.version == 0;
    if (!compoundLayout) documentCount_ = CountRecords(*directory_, recordsName, kDocumentRecordSize);
  } else if (!directory_->FileExists(ddiName)) {
    // The oldest layout: no format parameters, no skip data.
    format_ = SegmentFormat{0, kNoSkipInterval, 0};
    documentCount_ = CountRecords(*directory_, recordsName, kOldestDocumentRecordSize);
    compoundLayout = false;
  }
  if (compoundLayout) {
    compound_ = directory_->OpenCompoundFile(ddiName);
    hasUrlFingerprints_ = compound_->FileExists(WString(kUrlFingerprintsSubFile));
    hasDocumentFingerprints_ = compound_->FileExists(WString(kDocumentFingerprintsSubFile));
  }
  try {
    if (compound_) {
      const SegmentVersion version = ReadVersionSubFile(*compound_->OpenInput(WString(kVersionSubFile)));
      format_ = version.format;
      documentCount_ = version.documentCount;
    }
    // This has to wait until documentCount_ is final in every layout, and it has to precede
    // OpenDeletions, which loads into the set made here.
    deletions_.emplace(documentCount_);
    OpenDeletions();
  } catch (...) {
    // No segment is made, so nothing will take ".ddi" out of the shared
    // table when it goes.
    if (compound_) directory_->ReleaseCachedFileByName(ddiName);
    throw;
  }
}

// The shared objects are dropped first, each under the lock its getter takes, so the segment no
// longer holds them when its files are deleted.
Segment::~Segment() {
  {
    std::lock_guard lock(documentIndexLock_);
    documentIndex_ = nullptr;
  }
  {
    std::lock_guard lock(readerLock_);
    reader_ = nullptr;
  }
  {
    std::lock_guard lock(dimensionLock_);
    dimData_ = nullptr;
  }
  if (markedForDeletion_) DeleteFiles(*directory_, name_);
  if (compound_) directory_->ReleaseCachedFileByName(SegmentFileName(name_, kDocumentDataExtension));
}

void Segment::OpenDeletions() {
  const WString deletionsName = SegmentFileName(name_, kDeletionsExtension);
  if (directory_->FileExists(deletionsName)) {
    LoadDeletions(deletionsName);
    return;
  }
  const WString tempName = SegmentFileName(name_, kDeletionsTempExtension);
  if (!directory_->FileExists(tempName)) return;
  // ".del" is always replaced by a rename over it, so a ".tmp" without it
  // is a first write that did not finish: complete, it is the deletions
  // that were being stored; cut short, nothing of it was ever in place.
  try {
    LoadDeletions(tempName);
  } catch (const ServerRuntimeError& e) {
    // Only damage marks the temporary as unfinished. Any other error, such as a failed read, says
    // nothing about its contents, so it is passed on and the file is kept.
    if (e.code != kErrorCorruptFile) throw;
    OutputToLog(1, "Deleting the unfinished deletions file %ls", tempName);
    directory_->DeleteFile(tempName);
    return;
  }
  // Failure is only logged because the deletions are already loaded. If the rename did not happen,
  // the temporary is still there for the next opening to find.
  if (!directory_->RenameFile(tempName, deletionsName) || !directory_->Sync())
    OutputToLog(1, "Cannot rename %ls to %ls", tempName, deletionsName);
}

// The file is read in full before the set or the count is touched. Damage found by ReadDeletions
// therefore leaves both as they were, which lets OpenDeletions discard a temporary and carry on
// with no deletions.
void Segment::LoadDeletions(const WString& fileName) {
  Ref<InputStream> in = directory_->OpenInput(fileName, 1024);
  const Deletions stored = Toveld::ReadDeletions(*in, documentCount_);
  deletions_->Load(stored.words);
  deletedCount_ = stored.deletedCount;
}

// A number outside the segment is reported as live, not as an error.
int Segment::GetDocumentState(int document) {
  if (document < 0 || document >= documentCount_) return kDocumentLive;
  return deletions_->IsSet(document) ? kDocumentDeleted : kDocumentLive;
}

// Returns true only for the call that really deletes the document. A number out of range, a
// read-only segment or a document already deleted gives false. The change to the deletion set
// stays in memory until WriteDeletions runs.
bool Segment::DeleteDocument(int32_t document) {
  if (document < 0 || document >= documentCount_ || readOnly_ || deletions_->IsSet(document)) return false;
  // Everything that can fail (building what the deletion updates, finding
  // the document's dimension row) comes before the bit is set, so an error
  // leaves the segment as it was.
  Ref<SegmentDimData> dimensions = GetSegmentDimData();
  Ref<SegmentDocumentIndex> index = GetDocumentIndex();
  const int32_t row = dimensions->RowOf(document);
  // The answer of Set decides, in spite of the check at the top: the deleted count, the dimension
  // row and the sort values are lowered only after it reports true, so a document is not
  // subtracted twice.
  if (!deletions_->Set(document)) return false;
  ++deletedCount_;
  dimensions->RemoveFromRow(row);
  if (index->HasSortData() && attributes_ != nullptr) {
    // The document's interned sort values lose the use it made of them.
    for (int32_t key = 0; key < SegmentDocumentIndex::kSortKeyCount; ++key) {
      const int32_t column = index->SortColumn(key);
      // Columns that are not interned hold plain numbers. Releasing one of those would lower the
      // use count of an unrelated interned value.
      if (column < 0 || !index->IsSortKeyInterned(key)) continue;
      const int32_t value = index->SortData().Get(document, column);
      if (value != kNoSortValue) attributes_->ReleaseValue(value, true);
    }
  }
  return true;
}

void Segment::WriteDeletions() {
  const int32_t deleted = deletedCount_;
  // No file is made when nothing is deleted, and OpenDeletions takes the absence of both files to
  // mean just that.
  if (deleted == 0) return;
  // The deletions lowered their rows' counts in the mapped ".dim": those
  // are made durable before the ".del" that lists the deletions.
  const WString rowsName = SegmentFileName(name_, kDimensionRowsExtension);
  if (directory_->FileExists(rowsName)) directory_->OpenFile(rowsName, true)->Flush();
  const WString tempName = SegmentFileName(name_, kDeletionsTempExtension);
  const WString deletionsName = SegmentFileName(name_, kDeletionsExtension);
  Ref<OutputStream> out = directory_->CreateOutput(tempName, 1024);
  // The namespace is spelled out because the member function of the same name hides the free one.
  Toveld::WriteDeletions(*out, deleted, deletions_->Words());
  out->Close();  // syncs the temporary
  // The stream is let go before the temporary is renamed, since some platforms refuse to rename a
  // file that is still open.
  out = nullptr;
  if (!directory_->ReplaceSyncedDurably(tempName, deletionsName))
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot replace the file %ls by %ls", deletionsName, tempName));
}

// Makes the segment forget its shared objects without ending them for others: whoever holds a
// reference keeps a working object, and the next request builds a new one. The deletions, the
// compound file and the mapped fingerprint tables stay.
void Segment::ReleaseReaders() {
  Ref<SegmentReader> reader;
  Ref<SegmentDimData> dimensions;
  Ref<SegmentDocumentIndex> index;
  // Dropped after the locks are left.
  {
    std::lock_guard lock(readerLock_);
    reader = std::move(reader_);
  }
  {
    std::lock_guard lock(dimensionLock_);
    dimensions = std::move(dimData_);
  }
  {
    std::lock_guard lock(documentIndexLock_);
    index = std::move(documentIndex_);
  }
}

void Segment::SetReadOnly(bool readOnly) {
  // The flag changes before the cached dimension data is dropped. In the other order, a thread
  // calling GetSegmentDimData in between could cache data built with the old flag, and it would
  // stay.
  if (readOnly_.exchange(readOnly) == readOnly) return;
  Ref<SegmentDimData> dimensions;
  // Declared after `dimensions`, so the lock is released first and the old data is destroyed
  // outside it.
  std::lock_guard lock(dimensionLock_);
  dimensions = std::move(dimData_);
}

Ref<IndexReader> Segment::GetIndexReader() { return GetSegmentReader(); }

// The check and the creation share one lock, so threads asking at the same time get the same
// reader. The getters for dimension data and the document index follow this pattern.
Ref<SegmentReader> Segment::GetSegmentReader() {
  std::lock_guard lock(readerLock_);
  if (!reader_) reader_ = MakeRef<SegmentReader>(directory_, name_, documentCount_);
  return reader_;
}

Ref<SegmentWordStreamReader> Segment::ReadIdFile() {
  Ref<InputStream> input = directory_->OpenInput(SegmentFileName(name_, kTermDictionaryExtension), 1024);
  // The count is taken before the stream is handed over to the word reader, and is kept in
  // termCount_ as a side effect.
  termCount_ = ReadTermCount(*input);
  return MakeRef<SegmentWordStreamReader>(std::move(input), false, nullptr);
}

// Combines two lookups, by URL and by content, into one of five answers. A segment without URL
// fingerprints calls every document new. One without content fingerprints can never answer
// "unchanged", so a known URL is reported as having changed content.
int32_t Segment::CheckDocument(IDocumentBase& document) {
  if (!hasUrlFingerprints_) return kDocumentIsNew;
  const WChar* url;
  document.GetAttribute(u"__url", &url);
  const int32_t indexed = FindLive(GetUrlFingerprints(), UrlFingerprint(url), -1);
  // The document found by URL is passed as the preferred match. Suppose live documents 4 and 9
  // have equal content and the URL belongs to 9: the answer is 9 and the document counts as
  // unchanged, where the first match could have been 4 and the content would seem to belong to
  // another.
  const int32_t sameContent = FindByContent(document, indexed);
  if (indexed >= 0) {
    if (sameContent < 0) return kUrlIndexedContentChanged;
    return sameContent == indexed ? kDocumentUnchanged : kUrlIndexedContentOfAnother;
  }
  return sameContent < 0 ? kDocumentIsNew : kContentIndexedElsewhere;
}

// Without a table the question cannot be settled and the answer is true. Deleted documents are not
// filtered out here, unlike in FindLive.
bool Segment::HasUrl(int32_t document, uint64_t urlFingerprint) {
  if (!hasUrlFingerprints_) return true;
  const FingerprintTable& table = GetUrlFingerprints();
  const int32_t found = table.Find(urlFingerprint);
  if (found < 0) return false;
  // Equal fingerprints are adjacent; the document may be any of them.
  int32_t first = found;
  while (first > 0 && table.Fingerprint(first - 1) == urlFingerprint) --first;
  for (int32_t i = first; i < table.Count() && table.Fingerprint(i) == urlFingerprint; ++i) {
    if (table.Document(i) == document) return true;
  }
  return false;
}

int32_t Segment::FindByContent(IDocumentBase& document, int32_t preferred) {
  if (!hasDocumentFingerprints_) return -1;
  // A word-list document has no content fingerprint (0 for every one): it
  // is no copy of another, nor known unchanged by its content.
  const uint64_t fingerprint = document.GetFingerprint();
  if (fingerprint == kNoContentFingerprint) return -1;
  return FindLive(GetDocumentFingerprints(), fingerprint, preferred);
}

Ref<IDocDataReader> Segment::GetDocDataReader() {
  // The reader gets its own references to this segment and to the document index, so it keeps
  // working after ReleaseReaders or after the caller lets the segment go.
  return MakeRef<DocDataSegmentReader>(Ref<IIndex>(this), GetDocumentIndex(), attributes_);
}

Ref<IDimData> Segment::GetDimData() { return GetSegmentDimData(); }

Ref<SegmentDimData> Segment::GetSegmentDimData() {
  std::lock_guard lock(dimensionLock_);
  if (!dimData_) dimData_ = MakeRef<SegmentDimData>(*directory_, name_, attributes_, readOnly_);
  return dimData_;
}

Ref<SegmentDocumentIndex> Segment::GetDocumentIndex() {
  std::lock_guard lock(documentIndexLock_);
  if (!documentIndex_)
    documentIndex_ =
        MakeRef<SegmentDocumentIndex>(directory_, name_, attributes_, compound_, documentCount_, format_.version);
  return documentIndex_;
}

WString Segment::GetDirectoryPath() const {
  return FolderPathOf(*directory_);
}

const FingerprintTable& Segment::GetUrlFingerprints() { return MapTable(urlFingerprints_, kUrlFingerprintsSubFile); }

const FingerprintTable& Segment::GetDocumentFingerprints() {
  return MapTable(documentFingerprints_, kDocumentFingerprintsSubFile);
}

// Maps the table on first use. REQUIRES: compound_ is set and holds the sub-file, which the two
// flags set in the constructor tell. The returned reference is used after the lock is left; that
// works because a table, once made, is not replaced here or dropped by ReleaseReaders.
const FingerprintTable& Segment::MapTable(MappedTable& table, WStringView subFile) {
  std::lock_guard lock(fingerprintLock_);
  if (!table.table) {
    const WString name(subFile);
    const uint64_t length = compound_->OpenFile(name)->Length();
    // An empty file cannot be mapped, so an empty table is given a null pointer and length 0.
    Ref<MappedFile> file = length == 0 ? nullptr : compound_->MapFile(name);
    table.table.emplace(file ? file->Data() : nullptr, length, documentCount_,
                        SegmentFileName(name_, kDocumentDataExtension));
    // The table points into the mapping, so the two are kept together. If building the table
    // throws, neither is stored and the next call starts again.
    table.file = std::move(file);
  }
  return *table.table;
}

// Returns `preferred` if it is live and has this fingerprint, otherwise the first live match in
// table order, or -1 when there is no match or all are deleted. If entries 5 to 7 are equal and
// Find gives 6, the search steps back to 5 and then looks at 5, 6 and 7. A `preferred` of -1
// matches no document.
int32_t Segment::FindLive(const FingerprintTable& table, uint64_t fingerprint, int32_t preferred) {
  const int32_t found = table.Find(fingerprint);
  if (found < 0) return -1;
  // Equal fingerprints are adjacent; look at each of them.
  int32_t first = found;
  while (first > 0 && table.Fingerprint(first - 1) == fingerprint) --first;
  int32_t live = -1;
  for (int32_t i = first; i < table.Count() && table.Fingerprint(i) == fingerprint; ++i) {
    const int32_t document = table.Document(i);
    if (GetDocumentState(document) == kDocumentDeleted) continue;
    if (document == preferred) return document;
    if (live < 0) live = document;
  }
  return live;
}

// Needs only a directory and a name, not an open segment. The list covers the files of every
// layout as well as the temporary, without asking which of them exist. A new kind of segment file
// has to be added here, or it stays on disk after its segment is deleted.
void Segment::DeleteFiles(Directory& directory, const WString& name) {
  static constexpr WStringView kExtensions[] = {
      kFrqExtension,           kPrxExtension,          kLegacyDocumentIndexExtension,
      kLegacyDocumentDataExtension, kSentenceTextsExtension, kStoredWordsExtension,
      kAttributeTableExtension, kTermDictionaryExtension, kTermIndexExtension,
      kDeletionsExtension,     kLegacyVersionExtension, kLegacySortDataExtension,
      kDimensionRowsExtension, kDimensionMapExtension, kDocumentDataExtension,
      kDeletionsTempExtension};
  for (WStringView extension : kExtensions) {
    directory.DeleteFile(SegmentFileName(name, extension));
  }
}

}  // namespace Toveld

// Segment: one immutable set of index files in a directory (a partition's
// folder on disk or its in-memory directory), seen as an index. It hands
// out the segment's readers (terms and postings, stored data, dimension
// data), answers from the URL and content fingerprint tables whether a new
// document is already indexed, and owns the only state of a segment that
// changes: its deleted documents, a bitmap in memory stored in ".del".
//
// Shared between the partition manager, merges and searches (interlocked
// count). The cached index reader, dimension data and document index each
// have their own lock, held only while the object is looked up or built;
// dropping them (ReleaseReaders) never pulls one from under a holder, as
// each is counted. The bitmap is allocated when the segment opens; its
// bits are set atomically and read without a lock. The partition manager
// serialises DeleteDocument, WriteDeletions and ReleaseReaders with its
// partition lock.
//
// A read-only segment changes nothing: DeleteDocument refuses, and its
// ".dim" is mapped read-only.
//
// A segment marked for deletion deletes its files when its last reference
// goes, so readers still in use keep working until then.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "index/AttributeAndFieldManager.h"
#include "index/format/DeletionBitmap.h"
#include "index/format/FingerprintTable.h"
#include "index/IIndex.h"
#include "index/segment/SegmentDimData.h"
#include "index/segment/SegmentDocumentIndex.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentReader.h"
#include "index/segment/SegmentWordStreamReader.h"
#include "runtime/AdaptiveMutex.h"
#include "runtime/CompoundFileReader.h"
#include "runtime/Directory.h"

namespace Toveld {

class Segment : public IPartitionsIndex {
 public:
  // Opens segment `name` of `directory`: its format parameters and document
  // count (from ".ddi", or from ".ver" and ".ddx" in older layouts) and its
  // deletions (".del", or a complete ".tmp" left by an interrupted first
  // write, which is then renamed to ".del"; an incomplete one is deleted).
  // Logs "Opening Segment %ls" at level 3. The errors of the directory,
  // the compound reader and the decoders pass to the caller (12 for a
  // missing file, 15 for contents no writer produced, among them a ".del"
  // whose word count exceeds the segment's bitmap or whose deleted count
  // disagrees with its bits); no segment is made then. `attributes` is not owned and outlives the segment.
  Segment(const WString& name, Ref<Directory> directory, AttributeAndFieldManager* attributes, bool readOnly);
  ~Segment() override;

  // The cached segment reader, built on the first call (GetSegmentReader).
  Ref<IndexReader> GetIndexReader() override;
  // A new stored-data reader; builds the document index on first use.
  Ref<IDocDataReader> GetDocDataReader() override;
  // The cached dimension data, built on the first call (GetSegmentDimData).
  Ref<IDimData> GetDimData() override;
  // kDocumentIsNew .. kUrlIndexedContentOfAnother from the fingerprints of
  // the document's "__url" value and of its content. A table may list a
  // fingerprint more than once; a live document among the entries counts.
  int32_t CheckDocument(IDocumentBase& document) override;
  // From "url_fingerprints" when the segment has it.
  bool HasUrl(int32_t document, uint64_t urlFingerprint) override;
  int32_t GetNumberOfDocuments() override { return documentCount_ - deletedCount_.load(); }
  // Sets the deleted count and leaves the bits: for tests of what must hold
  // up when GetNumberOfDocuments disagrees with the document states.
  void SetDeletedCountForTesting(int32_t count) { deletedCount_ = count; }
  int GetMaxDocument() override { return documentCount_; }
  int GetDocumentState(int document) override;
  // False, with nothing changed, for a number outside the segment, a
  // document already deleted or a read-only segment. Otherwise sets the
  // bit, lowers the count of the document's ".dim" row and releases the
  // document's interned sort values. The change reaches ".del" only through
  // WriteDeletions. Errors of building the dimension data or the document
  // index, and a ".dmm" entry of the document that names no row (15), pass
  // to the caller before anything changes.
  bool DeleteDocument(int32_t document) override;
  // Replaces ".del" durably (written as ".tmp", synced, renamed over,
  // folder synced), once ".dim", whose counts the deletions lowered in
  // place, is synced; nothing without deletions. Raises the stream errors
  // (14) and 14 when the rename or the folder sync fails; the old ".del"
  // then stays or has been replaced whole.
  void WriteDeletions() override;
  // Drops the cached reader, dimension data and document index; they are
  // rebuilt on demand. Holders keep theirs.
  void ReleaseReaders() override;
  void MarkForDeletion() override { markedForDeletion_ = true; }
  // A change also drops the dimension data, so that ".dim" is mapped again
  // for the new mode.
  void SetReadOnly(bool readOnly) override;
  bool IsReadOnly() override { return readOnly_; }
  int32_t GetAverageDocumentLength() override { return kAverageDocumentLength; }
  int32_t GetPartitionCount() override { return 1; }
  // The segment itself, whatever the number.
  Ref<IIndex> GetPartition(int32_t) override { return Ref<IIndex>(this); }

  WString GetName() const { return name_; }
  Ref<Directory> GetDirectory() const { return directory_; }
  // The folder path of an FSDirectory (ending with '/'), else empty.
  WString GetDirectoryPath() const;
  const SegmentFormat& GetFormat() const { return format_; }
  bool HasUrlFingerprints() const { return hasUrlFingerprints_; }
  bool HasDocumentFingerprints() const { return hasDocumentFingerprints_; }
  // The tables, mapped read-only on first use and kept until the segment is
  // destroyed. REQUIRES: the matching Has... flag.
  const FingerprintTable& GetUrlFingerprints();
  const FingerprintTable& GetDocumentFingerprints();
  // The shared state of the stored-data readers, built on first use.
  Ref<SegmentDocumentIndex> GetDocumentIndex();
  // The cached dimension data, over the segment's own files (their row
  // width, whatever the collection's dimension count is now).
  Ref<SegmentDimData> GetSegmentDimData();
  // The collection's attribute manager (not owned; may be null).
  AttributeAndFieldManager* GetAttributeManager() const { return attributes_; }
  // The cached segment reader, built on the first call. Raises 12 when a
  // postings or term file is missing, 15 when one is damaged.
  Ref<SegmentReader> GetSegmentReader();

  // The segment's terms in order, for the merger: a new enumerator over
  // name + ".id1" (1024-byte buffer) standing on the first term, after
  // reading the file's term count (GetTermCount). Raises 12 when the file
  // is missing, 15 when it is damaged.
  Ref<SegmentWordStreamReader> ReadIdFile();
  // The term count of the last ReadIdFile; 0 before.
  int32_t GetTermCount() const { return termCount_; }

  // Deletes name + each of the segment's extensions (".frq", ".prx",
  // ".ddx", ".din", ".dsn", ".drs", ".atr", ".id1", ".id2", ".del", ".ver",
  // ".srt", ".dim", ".dmm", ".ddi", then ".tmp", the deletions being
  // replaced); missing files are no error. This is the one list of a
  // segment's files: a segment marked for deletion, a partition deleting a
  // listed segment, and a merge, rebalance or merged copy giving up the
  // name of a segment it failed to write all use it.
  static void DeleteFiles(Directory& directory, const WString& name);

 private:
  struct MappedTable {
    Ref<MappedFile> file;
    std::optional<FingerprintTable> table;
  };

  void OpenDeletions();
  // Reads the file into the bitmap; on an error nothing is loaded.
  void LoadDeletions(const WString& fileName);
  const FingerprintTable& MapTable(MappedTable& table, WStringView subFile);
  // The live document with the document's content, preferring `preferred`;
  // -1 when none (or the segment keeps no content fingerprints).
  int32_t FindByContent(IDocumentBase& document, int32_t preferred);
  // The live document whose entry in `table` holds `fingerprint`:
  // `preferred` when it is one of them, else the first found; -1 when none.
  int32_t FindLive(const FingerprintTable& table, uint64_t fingerprint, int32_t preferred);
  void ReleaseSortValues(int32_t document);

  Ref<Directory> directory_;
  WString name_;
  AttributeAndFieldManager* attributes_;
  std::atomic<bool> readOnly_;
  std::atomic<bool> markedForDeletion_{false};
  SegmentFormat format_;
  int32_t documentCount_ = 0;
  std::atomic<int32_t> deletedCount_{0};
  std::optional<DeletionBitmap> deletions_;
  Ref<CompoundFileReader> compound_;
  bool hasUrlFingerprints_ = false;
  bool hasDocumentFingerprints_ = false;
  std::atomic<int32_t> termCount_{0};

  AdaptiveMutex readerLock_;
  Ref<SegmentReader> reader_;
  std::mutex dimensionLock_;
  Ref<SegmentDimData> dimData_;
  std::mutex documentIndexLock_;
  Ref<SegmentDocumentIndex> documentIndex_;
  std::mutex fingerprintLock_;
  MappedTable urlFingerprints_;
  MappedTable documentFingerprints_;
};

}  // namespace Toveld

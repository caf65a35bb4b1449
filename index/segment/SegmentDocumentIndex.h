// SegmentDocumentIndex: the per-segment state shared by the stored-data
// readers of one segment: the document records, the attribute table, the
// sort data with the map from the collection's sort keys to its columns, the
// context values, and the files every reader opens its own streams over
// ("document_data" of ".ddi", ".dsn", ".drs").
//
// The segment builds one on first use and keeps it until it drops its
// readers or is destroyed; readers and the merger hold counted references,
// so dropping it never pulls it from under a reader. After construction it
// is only read, by any number of threads (the table of record counts is
// filled once, on the first call that asks for it). Its ".dsn" and ".drs"
// come from the directory's table of shared files and go back out of it
// when the object is destroyed.
//
// Reads the ".ddi" layout (format versions 1 to 8) and the older layouts of
// separate files: N + ".ddx" (the records), ".din" (the stored attributes),
// ".atr" (the attribute table below version 6; from version 6 it follows
// the three Ints of ".ver", and a second table of the sort column names
// follows it) and ".srt" (the sort data). Version-0 segments (no ".ver", no
// ".ddi") have 18-byte records. Below version 6 the sort rows have one
// column per collection sort key (column i for key i; their number is taken
// from the size of ".srt"), and the column names are the collection's names
// of those keys, so that a merge can carry the values over by name. The
// record and value forms of each version are the decoders' (DocumentRecord.h,
// StoredAttributes.h, SentenceTexts.h, StoredWords.h).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/format/AttributeName2Integer.h"
#include "index/format/DocumentRecord.h"
#include "index/format/Int32Table.h"
#include "runtime/CompoundFileReader.h"
#include "runtime/Directory.h"

namespace Toveld {

class SegmentDocumentIndex : public Referable<AtomicCounter> {
 public:
  // The number of collection sort keys: a key is the low byte of a sort
  // word.
  static constexpr int32_t kSortKeyCount = 256;

  // Opens the data of segment `name` of `documentCount` documents from its
  // ".ddi" (`compound`), or, when `compound` is null, from the separate
  // files of the older layouts, whose format version is `legacyVersion`
  // (from ".ver", 0 without it), logging its steps at level 3. Raises the
  // errors of the directory, the compound reader and the decoders (12 for a
  // missing file or sub-file, 15 for contents no writer produced or a
  // version whose stored data is not known); the shared files taken until
  // then go back. `attributes` is not owned and outlives the object.
  SegmentDocumentIndex(Ref<Directory> directory, const WString& name, AttributeAndFieldManager* attributes,
                       Ref<CompoundFileReader> compound, int32_t documentCount, int32_t legacyVersion = 0);
  ~SegmentDocumentIndex() override;

  int32_t Version() const { return version_; }
  int32_t DocumentCount() const { return records_.Count(); }
  // REQUIRES: 0 <= document < DocumentCount().
  DocumentRecord Record(int32_t document) const { return records_.Get(document); }
  // Whether the records hold the title's word positions (D); without, as in
  // version 0, they are the first byte of the stored-attribute record.
  bool HasTitlePositions() const { return records_.HasTitlePositions(); }
  // The two counts of every document's record, the stored 16 bits each,
  // one entry per document: B, and D when HasTitlePositions() (else
  // empty). A copy out of the records, 2 bytes a document each, that the
  // ranked search reads for every candidate instead of a 20-byte record.
  struct RecordCounts {
    std::vector<uint16_t> sentences;
    std::vector<uint16_t> titlePositions;
  };
  // Made on the first call, so a segment opened only to be merged never
  // pays for it; safe from any number of threads.
  const RecordCounts& Counts() const;
  const AttributeName2Integer& AttributeNames() const { return attributeNames_; }

  // The column names of the sort rows; empty without sort data. Below
  // version 6 a column for a key the collection does not define has an
  // empty name.
  const std::vector<WString>& SortedAttributeNames() const { return sortedAttributeNames_; }
  bool HasSortData() const { return hasSortData_; }
  // One row per document, one column per sorted name.
  const Int32Table& SortData() const { return sortData_; }
  // The column of collection sort key `key` (0 to kSortKeyCount - 1), -1
  // when the segment has none.
  int32_t SortColumn(int32_t key) const { return sortColumns_[static_cast<size_t>(key)]; }
  // Whether the sort values of key `key` are interned value numbers.
  bool IsSortKeyInterned(int32_t key) const { return sortInterned_[static_cast<size_t>(key)]; }

  bool HasContext() const { return hasContext_; }
  // REQUIRES: HasContext(), 0 <= document < DocumentCount().
  int32_t Context(int32_t document) const { return context_.Get(document, 0); }

  bool HasSentences() const { return static_cast<bool>(sentences_); }
  // An empty ".drs" counts as none.
  bool HasStoredWords() const { return static_cast<bool>(storedWords_); }
  // New streams of one reader's own (1024-byte buffers), at offset 0:
  // clones of the inputs opened with the object, which read each file's
  // length once, so opening one asks the file nothing. The last two are
  // empty when the segment has no such file.
  Ref<InputStream> OpenDocumentData() const { return documentDataInput_->Clone(); }
  Ref<InputStream> OpenSentences() const { return sentencesInput_ ? sentencesInput_->Clone() : nullptr; }
  Ref<InputStream> OpenStoredWords() const { return storedWordsInput_ ? storedWordsInput_->Clone() : nullptr; }

 private:
  void ReadCompound(const CompoundFileReader& compound, int32_t documentCount);
  void ReadSeparateFiles(int32_t documentCount);
  // The files of the older layout's sort data, when N + ".srt" exists.
  void MapLegacySortData(int32_t documentCount, Ref<InputStream> versionFile);
  void OpenSentencesAndWords();
  void BuildSortMap();
  // Gives the files taken from the directory's shared table back.
  void ReleaseSharedFiles();

  Ref<Directory> directory_;
  WString name_;
  AttributeAndFieldManager* attributes_;
  int32_t version_ = 0;
  Ref<MappedFile> recordsFile_;
  DocumentRecordTable records_;
  mutable std::once_flag countsMade_;
  mutable RecordCounts counts_;
  Ref<File> documentData_;
  // ".din" was taken from the directory's shared table (older layouts).
  bool documentDataShared_ = false;
  Ref<File> sentences_;
  Ref<File> storedWords_;
  // Never read: every stream of the files above is cloned from them.
  Ref<InputStream> documentDataInput_;
  Ref<InputStream> sentencesInput_;
  Ref<InputStream> storedWordsInput_;
  AttributeName2Integer attributeNames_;
  std::vector<WString> sortedAttributeNames_;
  bool hasSortData_ = false;
  // Column i holds the values of collection sort key i (below version 6).
  bool sortColumnsAreKeys_ = false;
  Ref<MappedFile> sortFile_;
  Int32Table sortData_;
  std::array<int32_t, kSortKeyCount> sortColumns_;
  std::array<bool, kSortKeyCount> sortInterned_{};
  bool hasContext_ = false;
  Ref<MappedFile> contextFile_;
  Int32Table context_;
};

}  // namespace Toveld

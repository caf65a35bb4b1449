// SegmentDocumentIndex: the per-segment state shared by the stored-data
// readers of one segment: the document records, the attribute table, the
// sort data with the map from the collection's sort keys to its columns, the
// context values, and the files every reader opens its own streams over
// ("document_data" of ".ddi", ".dsn", ".drs").
//
// The segment builds one on first use and keeps it until it drops its
// readers or is destroyed; readers and the merger hold counted references,
// so dropping it never pulls it from under a reader. After construction it
// is only read, by any number of threads. Its ".dsn" and ".drs" come from
// the directory's table of shared files and go back out of it when the
// object is destroyed.
//
// Reads the ".ddi" layout of format versions 5 to 8 (stored values as
// Strings); older layouts raise 15 with a message that says so.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/AttributeName2Integer.h"
#include "index/DocumentRecord.h"
#include "index/Int32Table.h"
#include "runtime/CompoundFileReader.h"
#include "runtime/Directory.h"

namespace Toveld {

class SegmentDocumentIndex : public Referable<AtomicCounter> {
 public:
  // The number of collection sort keys: a key is the low byte of a sort
  // word.
  static constexpr int32_t kSortKeyCount = 256;

  // Opens the data of segment `name` of `documentCount` documents from its
  // ".ddi" (`compound`, null for a segment of an older layout) and the
  // directory, logging its steps at level 3. Raises the errors of the
  // directory, the compound reader and the decoders (12 for a missing
  // sub-file, 15 for contents no writer produced or an older layout).
  // `attributes` is not owned and outlives the object.
  SegmentDocumentIndex(Ref<Directory> directory, const WString& name, AttributeAndFieldManager* attributes,
                       Ref<CompoundFileReader> compound, int32_t documentCount);
  ~SegmentDocumentIndex() override;

  int32_t Version() const { return version_; }
  int32_t DocumentCount() const { return records_.Count(); }
  // REQUIRES: 0 <= document < DocumentCount().
  DocumentRecord Record(int32_t document) const { return records_.Get(document); }
  const AttributeName2Integer& AttributeNames() const { return attributeNames_; }

  // The column names of the sort rows; empty without sort data.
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
  // New streams of one reader's own (1024-byte buffers); the last two are
  // empty when the segment has no such file.
  Ref<InputStream> OpenDocumentData() const;
  Ref<InputStream> OpenSentences() const;
  Ref<InputStream> OpenStoredWords() const;

 private:
  void ReadCompound(const CompoundFileReader& compound, int32_t documentCount);
  void BuildSortMap();

  Ref<Directory> directory_;
  WString name_;
  AttributeAndFieldManager* attributes_;
  int32_t version_ = 0;
  Ref<MappedFile> recordsFile_;
  DocumentRecordTable records_;
  Ref<File> documentData_;
  Ref<File> sentences_;
  Ref<File> storedWords_;
  AttributeName2Integer attributeNames_;
  std::vector<WString> sortedAttributeNames_;
  bool hasSortData_ = false;
  Ref<MappedFile> sortFile_;
  Int32Table sortData_;
  std::array<int32_t, kSortKeyCount> sortColumns_;
  std::array<bool, kSortKeyCount> sortInterned_{};
  bool hasContext_ = false;
  Ref<MappedFile> contextFile_;
  Int32Table context_;
};

}  // namespace Toveld

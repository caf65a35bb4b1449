/*
 * Opens one segment's stored data in a fixed order. The version is checked before any table is
 * decoded; then the record, sort and context tables are set up over mapped sub-files, the two side
 * files are taken from the directory, and last the sort-key map is built from the column names
 * read on the way. The tables work on raw pointers, so the mappings stay in members beside them.
 * Readers then share the file handles but each open their own streams.
 */
#include "index/SegmentDocumentIndex.h"

#include <map>

#include "index/SegmentFileNames.h"
#include "index/SegmentFormat.h"
#include "index/SortedAttributeNames.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The format versions whose ".ddi" layout and stored values are read here.
constexpr int32_t kFirstReadVersion = 5;
// Follows the version the writer stamps, so raising kSegmentFormatVersion also makes this reader
// accept the new version; the decoders used here must then handle it.
constexpr int32_t kLastReadVersion = kSegmentFormatVersion;

[[noreturn]] void ThrowOlderLayout(const WString& name) {
  throw ServerRuntimeError::WithText(15, FormatWide(u"The segment %ls has an older layout, whose stored data is not read", name));
}

[[noreturn]] void ThrowOlderVersion(const WString& name, int32_t version) {
  throw ServerRuntimeError::WithText(
      15, FormatWide(u"The segment %ls has format version %d, whose stored data is not read", name, version));
}

// The sub-file mapped whole; none when it is empty (nothing to map).
Ref<MappedFile> MapSubFile(const CompoundFileReader& compound, const WString& name, uint64_t& length) {
  // `length` is set for an empty sub-file too, so the table built by the caller receives 0
  // together with the null pointer from DataOf.
  length = compound.OpenFile(name)->Length();
  return length == 0 ? nullptr : compound.MapFile(name);
}

uint8_t* DataOf(const Ref<MappedFile>& file) { return file ? file->Data() : nullptr; }

}  // namespace

SegmentDocumentIndex::SegmentDocumentIndex(Ref<Directory> directory, const WString& name,
                                           AttributeAndFieldManager* attributes, Ref<CompoundFileReader> compound,
                                           int32_t documentCount)
    : directory_(std::move(directory)), name_(name), attributes_(attributes), records_(nullptr, 0, 0, name) {
  // Column 0 is a real column, so "none" needs -1, and zero-initialization would not do. Without
  // sort data BuildSortMap never runs and every key keeps this value.
  sortColumns_.fill(-1);
  OutputToLog(3, "Setting up Document Index %ls", name_);
  if (!compound) ThrowOlderLayout(name_);
  ReadCompound(*compound, documentCount);

  const WString sentencesName = SegmentFileName(name_, kSentenceTextsExtension);
  if (directory_->FileExists(sentencesName)) {
    OutputToLog(3, "Opening DSN file");
    sentences_ = directory_->OpenCachedFile(sentencesName);
  }
  const WString wordsName = SegmentFileName(name_, kStoredWordsExtension);
  try {
    if (directory_->FileExists(wordsName)) {
      OutputToLog(3, "Opening DRS file");
      storedWords_ = directory_->OpenCachedFile(wordsName);
      // An empty file is given back at once, because the destructor releases the name only while
      // `storedWords_` is set.
      if (storedWords_->Length() == 0) {
        storedWords_ = nullptr;
        directory_->ReleaseCachedFileByName(wordsName);
      }
    }
  } catch (...) {
    // No object is made, so nothing else takes ".dsn" back out of the
    // directory's table.
    if (sentences_) directory_->ReleaseCachedFileByName(sentencesName);
    throw;
  }
  if (hasSortData_) BuildSortMap();
}

SegmentDocumentIndex::~SegmentDocumentIndex() {
  // The names must be built exactly as in the constructor, since release goes by name. A null
  // member means nothing is held, as for an empty ".drs".
  if (sentences_) directory_->ReleaseCachedFileByName(SegmentFileName(name_, kSentenceTextsExtension));
  if (storedWords_) directory_->ReleaseCachedFileByName(SegmentFileName(name_, kStoredWordsExtension));
}

void SegmentDocumentIndex::ReadCompound(const CompoundFileReader& compound, int32_t documentCount) {
  const WString ddiName = SegmentFileName(name_, kDocumentDataExtension);
  // Only the version is taken from this sub-file. Its document count is not used: the tables below
  // are sized by the caller's `documentCount`.
  version_ = ReadVersionSubFile(*compound.OpenInput(WString(kVersionSubFile))).format.version;
  if (version_ < kFirstReadVersion || version_ > kLastReadVersion) ThrowOlderVersion(name_, version_);
  attributeNames_.Read(*compound.OpenInput(WString(kAttributesSubFile)), version_);

  OutputToLog(3, "Memory Mapping DDX file");
  // Shared by the three mapped sub-files: MapSubFile overwrites it, so each table has to be built
  // before the next call.
  uint64_t length = 0;
  recordsFile_ = MapSubFile(compound, WString(kDocumentIndexSubFile), length);
  records_ = DocumentRecordTable(DataOf(recordsFile_), length, documentCount, ddiName);
  OutputToLog(3, "Opening DIN file");
  documentData_ = compound.OpenFile(WString(kDocumentDataSubFile));

  const WString sortName(kSortDataSubFile);
  if (compound.FileExists(sortName)) {
    OutputToLog(3, "Memory Mapping SRT file");
    sortFile_ = MapSubFile(compound, sortName, length);
    OutputToLog(3, "SRT file Mapped");
    // The names come before the table because their number is its column count: 3 names and 10
    // documents give 10 rows of 3 values.
    ReadSortedAttributeNames(*compound.OpenInput(WString(kSortedAttributesSubFile)), sortedAttributeNames_);
    sortData_ = Int32Table(DataOf(sortFile_), length, static_cast<int32_t>(sortedAttributeNames_.size()),
                           documentCount, ddiName);
    hasSortData_ = true;
  } else {
    OutputToLog(3, "No sort data for file %ls", name_);
  }
  const WString contextName(kContextSubFile);
  if (compound.FileExists(contextName)) {
    contextFile_ = MapSubFile(compound, contextName, length);
    // A table of a single column, which is why Context() reads column 0.
    context_ = Int32Table(DataOf(contextFile_), length, 1, documentCount, ddiName);
    hasContext_ = true;
  }
}

// Joins two lists by name: the collection's sort words and this segment's column names. The low
// byte of a sort word is the key and a nonzero high byte marks interned values. A name with sort
// word 0x0103 found at column 2 gives sortColumns_[3] = 2 and sortInterned_[3] = true.
void SegmentDocumentIndex::BuildSortMap() {
  std::map<WString, uint16_t> sorted;
  if (attributes_ != nullptr) attributes_->ListSorted(sorted);
  for (size_t column = 0; column < sortedAttributeNames_.size(); ++column) {
    auto it = sorted.find(sortedAttributeNames_[column]);
    // A column the collection no longer lists as sorted stays in the table, but no key leads to
    // it.
    if (it == sorted.end()) continue;
    const size_t key = it->second & 0xFF;
    // The first column of a name that is listed twice keeps the key.
    if (sortColumns_[key] >= 0) continue;
    sortColumns_[key] = static_cast<int32_t>(column);
    sortInterned_[key] = (it->second >> 8) != 0;
  }
  OutputToLog(3, "sort_attribute_map initialized");
}

Ref<InputStream> SegmentDocumentIndex::OpenDocumentData() const { return InputStream::Open(documentData_, 1024); }

Ref<InputStream> SegmentDocumentIndex::OpenSentences() const {
  return sentences_ ? InputStream::Open(sentences_, 1024) : nullptr;
}

Ref<InputStream> SegmentDocumentIndex::OpenStoredWords() const {
  return storedWords_ ? InputStream::Open(storedWords_, 1024) : nullptr;
}

}  // namespace Toveld

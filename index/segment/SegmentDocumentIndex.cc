/*
 * Opens what a segment's stored-data readers share: document records and data, sentence texts,
 * stored words, attribute names, and the sort and context columns. Either the compound file or the
 * separate files are read, and both paths fill the same members, so the later steps work alike for
 * both layouts. The format version is settled first, because it decides the record size and where
 * the names are found. The map from sort keys to columns comes last, joining the segment's column
 * names with the collection's sort keys. Files taken from the directory's cache are given back by
 * name, after a failed opening as well as on destruction.
 */
#include "index/segment/SegmentDocumentIndex.h"

#include <algorithm>
#include <map>

#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "index/format/SortedAttributeNames.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The format versions whose stored data is read here.
constexpr int32_t kLastReadVersion = kSegmentFormatVersion;
// From this version the attribute table and the sort column names follow
// the Ints of ".ver"; before it the table is ".atr" and the sort columns are
// the collection's sort keys.
constexpr int32_t kNamedSortColumnsVersion = 6;

[[noreturn]] void ThrowUnknownVersion(const WString& name, int32_t version) {
  throw ServerRuntimeError::WithText(
      kErrorCorruptFile, FormatWide(u"The segment %ls has format version %d, whose stored data is not read", name, version));
}

// The sub-file mapped whole; none when it is empty (nothing to map).
Ref<MappedFile> MapSubFile(const CompoundFileReader& compound, const WString& name, uint64_t& length) {
  length = compound.OpenFile(name)->Length();
  return length == 0 ? nullptr : compound.MapFile(name);
}

// The file mapped whole, read-only; none when it is empty.
Ref<MappedFile> MapWholeFile(Directory& directory, const WString& name, uint64_t& length) {
  length = directory.FileLength(name);
  return length == 0 ? nullptr : directory.OpenMappedFile(name, true);
}

uint8_t* DataOf(const Ref<MappedFile>& file) { return file ? file->Data() : nullptr; }

}  // namespace

SegmentDocumentIndex::SegmentDocumentIndex(Ref<Directory> directory, const WString& name,
                                           AttributeAndFieldManager* attributes, Ref<CompoundFileReader> compound,
                                           int32_t documentCount, int32_t legacyVersion)
    : directory_(std::move(directory)),
      name_(name),
      attributes_(attributes),
      version_(legacyVersion),
      records_(nullptr, 0, 0, name) {
  // -1 marks a sort key without a column. BuildSortMap relies on it to tell whether a key is
  // already taken, so the fill must come before it.
  sortColumns_.fill(-1);
  OutputToLog(3, "Setting up Document Index %ls", name_);
  try {
    if (compound) {
      ReadCompound(*compound, documentCount);
    } else {
      ReadSeparateFiles(documentCount);
    }
    OpenSentencesAndWords();
    // Read through buffers: a merge opens the stored data of every source,
    // and mapping a memory file of several blocks would copy it.
    documentDataInput_ = InputStream::Open(documentData_, 1024);
    if (sentences_) sentencesInput_ = InputStream::Open(sentences_, 1024);
    if (storedWords_) storedWordsInput_ = InputStream::Open(storedWords_, 1024);
  } catch (...) {
    // No object is made, so nothing else gives the shared files back.
    documentDataInput_ = nullptr;
    sentencesInput_ = nullptr;
    storedWordsInput_ = nullptr;
    ReleaseSharedFiles();
    throw;
  }
  if (hasSortData_) BuildSortMap();
}

SegmentDocumentIndex::~SegmentDocumentIndex() { ReleaseSharedFiles(); }

const SegmentDocumentIndex::RecordCounts& SegmentDocumentIndex::Counts() const {
  // The first caller copies the counts out of the records while concurrent callers wait. If the
  // copying throws, the flag stays unset and the next call tries again. titlePositions stays empty
  // when the records carry none, so its size must be checked before it is indexed by document.
  std::call_once(countsMade_, [this] {
    const auto count = static_cast<size_t>(records_.Count());
    counts_.sentences.resize(count);
    for (size_t d = 0; d < count; ++d) counts_.sentences[d] = records_.SentenceCount(static_cast<int32_t>(d));
    if (!records_.HasTitlePositions()) return;
    counts_.titlePositions.resize(count);
    for (size_t d = 0; d < count; ++d) counts_.titlePositions[d] = records_.TitlePositions(static_cast<int32_t>(d));
  });
  return counts_;
}

void SegmentDocumentIndex::ReleaseSharedFiles() {
  if (sentences_) directory_->ReleaseCachedFileByName(SegmentFileName(name_, kSentenceTextsExtension));
  if (storedWords_) directory_->ReleaseCachedFileByName(SegmentFileName(name_, kStoredWordsExtension));
  // The document data needs its own flag because documentData_ is also set for a compound
  // sub-file, which was not taken from the directory's cache. Clearing the pointers and the flag
  // below makes a second call do nothing, so each file is given back once.
  if (documentDataShared_) directory_->ReleaseCachedFileByName(SegmentFileName(name_, kLegacyDocumentDataExtension));
  sentences_ = nullptr;
  storedWords_ = nullptr;
  documentDataShared_ = false;
}

void SegmentDocumentIndex::ReadCompound(const CompoundFileReader& compound, int32_t documentCount) {
  const WString ddiName = SegmentFileName(name_, kDocumentDataExtension);
  // Replaces the version passed to the constructor, and must come before the attribute names,
  // whose layout depends on it.
  version_ = ReadVersionSubFile(*compound.OpenInput(WString(kVersionSubFile))).format.version;
  // A ".ddi" always has the 20-byte records and the terminated attribute
  // records, which version 0 lacks.
  if (version_ < 1 || version_ > kLastReadVersion) ThrowUnknownVersion(name_, version_);
  attributeNames_.Read(*compound.OpenInput(WString(kAttributesSubFile)), version_);

  OutputToLog(3, "Memory Mapping DDX file");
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
    ReadSortedAttributeNames(*compound.OpenInput(WString(kSortedAttributesSubFile)), sortedAttributeNames_);
    // The number of names gives the table its width, so the names are read first. Three names and
    // 100 documents describe a table of 300 Ints.
    sortData_ = Int32Table(DataOf(sortFile_), length, static_cast<int32_t>(sortedAttributeNames_.size()),
                           documentCount, ddiName);
    hasSortData_ = true;
  } else {
    OutputToLog(3, "No sort data for file %ls", name_);
  }
  const WString contextName(kContextSubFile);
  if (compound.FileExists(contextName)) {
    contextFile_ = MapSubFile(compound, contextName, length);
    context_ = Int32Table(DataOf(contextFile_), length, 1, documentCount, ddiName);
    hasContext_ = true;
  }
}

void SegmentDocumentIndex::ReadSeparateFiles(int32_t documentCount) {
  // Unlike the compound path, this one accepts version 0, whose records have a different size. The
  // size is chosen when the table is made below.
  if (version_ < 0 || version_ > kLastReadVersion) ThrowUnknownVersion(name_, version_);
  const WString recordsName = SegmentFileName(name_, kLegacyDocumentIndexExtension);
  OutputToLog(3, "Memory Mapping DDX file");
  uint64_t length = 0;
  recordsFile_ = MapWholeFile(*directory_, recordsName, length);
  records_ = DocumentRecordTable(DataOf(recordsFile_), length, documentCount, recordsName,
                                 version_ == 0 ? kOldestDocumentRecordSize : kDocumentRecordSize);
  OutputToLog(3, "Opening DIN file");
  documentData_ = directory_->OpenCachedFile(SegmentFileName(name_, kLegacyDocumentDataExtension));
  // Set only once the open has returned: if it throws, the cleanup must not give back a file that
  // was never taken.
  documentDataShared_ = true;

  Ref<InputStream> versionFile;
  if (version_ < kNamedSortColumnsVersion) {
    attributeNames_.Load(*directory_, name_, version_);
  } else {
    // The tables follow the format Ints.
    versionFile = directory_->OpenInput(SegmentFileName(name_, kLegacyVersionExtension), 1024);
    // The result is dropped, as the version is already known; the call serves to move the stream
    // past the Ints. The attribute table and then the sort column names follow in the same stream,
    // so these reads must keep their order.
    ReadLegacyVersionFile(*versionFile);
    attributeNames_.Read(*versionFile, version_);
  }
  if (directory_->FileExists(SegmentFileName(name_, kLegacySortDataExtension))) {
    // The stream is handed on standing just after the attribute table. It is null before version
    // 6, which tells the callee that the columns have no stored names.
    MapLegacySortData(documentCount, std::move(versionFile));
  } else {
    OutputToLog(3, "No sort data for file %ls", name_);
  }
}

void SegmentDocumentIndex::MapLegacySortData(int32_t documentCount, Ref<InputStream> versionFile) {
  const WString sortName = SegmentFileName(name_, kLegacySortDataExtension);
  OutputToLog(3, "Memory Mapping SRT file");
  uint64_t length = 0;
  sortFile_ = MapWholeFile(*directory_, sortName, length);
  OutputToLog(3, "SRT file Mapped");
  if (versionFile) {
    AttributeName2Integer names;
    names.Read(*versionFile, version_);
    // Name numbers start at 1 and columns at 0, so name 1 belongs to column 0. Pushing in number
    // order keeps the two in step.
    for (int32_t number = 1; number <= names.Count(); ++number) sortedAttributeNames_.push_back(names.GetName(number));
  } else {
    // One column per collection sort key, as many as the rows hold.
    sortColumnsAreKeys_ = true;
    // The width follows from the file's size: 2400 bytes for 100 documents are 600 Ints, hence 6
    // columns. Without documents it is 0, which also avoids dividing by zero.
    const uint64_t columns = documentCount > 0 ? length / 4 / static_cast<uint64_t>(documentCount) : 0;
    std::map<WString, uint16_t> sorted;
    if (attributes_ != nullptr) attributes_->ListSorted(sorted);
    std::vector<WString> keyNames(static_cast<size_t>(kSortKeyCount));
    // The low byte of the word is the key number, so 0x0103 puts the attribute at position 3. Keys
    // without an attribute keep an empty name, as do columns beyond the last key, so that a
    // position still equals its key.
    for (const auto& [attribute, word] : sorted) keyNames[word & 0xFF] = attribute;
    sortedAttributeNames_.resize(static_cast<size_t>(columns));
    for (size_t column = 0; column < sortedAttributeNames_.size() && column < keyNames.size(); ++column) {
      sortedAttributeNames_[column] = keyNames[column];
    }
  }
  sortData_ = Int32Table(DataOf(sortFile_), length, static_cast<int32_t>(sortedAttributeNames_.size()), documentCount,
                         sortName);
  hasSortData_ = true;
}

void SegmentDocumentIndex::OpenSentencesAndWords() {
  const WString sentencesName = SegmentFileName(name_, kSentenceTextsExtension);
  if (directory_->FileExists(sentencesName)) {
    OutputToLog(3, "Opening DSN file");
    sentences_ = directory_->OpenCachedFile(sentencesName);
  }
  const WString wordsName = SegmentFileName(name_, kStoredWordsExtension);
  if (directory_->FileExists(wordsName)) {
    OutputToLog(3, "Opening DRS file");
    storedWords_ = directory_->OpenCachedFile(wordsName);
    if (storedWords_->Length() == 0) {
      // An empty file counts as a missing one. The pointer is cleared as well as the file given
      // back, or ReleaseSharedFiles would give it back a second time.
      storedWords_ = nullptr;
      directory_->ReleaseCachedFileByName(wordsName);
    }
  }
}

void SegmentDocumentIndex::BuildSortMap() {
  std::map<WString, uint16_t> sorted;
  if (attributes_ != nullptr) attributes_->ListSorted(sorted);
  if (sortColumnsAreKeys_) {
    OutputToLog(3, "Initializing sort_attribute_map");
    const int32_t columns = std::min(sortData_.Columns(), kSortKeyCount);
    // Column and key are the same number here, so no names are compared. Keys beyond the stored
    // columns stay at -1.
    for (int32_t key = 0; key < columns; ++key) sortColumns_[static_cast<size_t>(key)] = key;
    for (const auto& [attribute, word] : sorted) sortInterned_[word & 0xFF] = (word >> 8) != 0;
    OutputToLog(3, "sort_attribute_map initialized");
    return;
  }
  for (size_t column = 0; column < sortedAttributeNames_.size(); ++column) {
    // Columns are matched by name, since their order need not follow the key numbers. If column 0
    // is "price" with word 0x0105 and column 1 is "date" with word 0x0002, key 5 maps to column 0
    // and is interned, and key 2 maps to column 1 and is not. A column whose name is no longer a
    // sort attribute of the collection gets no key.
    auto it = sorted.find(sortedAttributeNames_[column]);
    if (it == sorted.end()) continue;
    const size_t key = it->second & 0xFF;
    // The first column of a name that is listed twice keeps the key.
    if (sortColumns_[key] >= 0) continue;
    sortColumns_[key] = static_cast<int32_t>(column);
    sortInterned_[key] = (it->second >> 8) != 0;
  }
  OutputToLog(3, "sort_attribute_map initialized");
}

}  // namespace Toveld

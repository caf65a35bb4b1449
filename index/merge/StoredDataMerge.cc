/*
 * Merges the stored data of several source segments in two stages. The constructor plans: it
 * builds one attribute table and one list of sort columns for all sources, decides which optional
 * tables the new segment gets, and gives each source maps from its own numbers to the merged ones.
 * Write then opens the outputs and streams the documents source by source, so that records, sort
 * rows and contexts line up by new document number. Offsets are taken from the output streams as
 * they grow, so the order of writes within a document matters. Fingerprint tables follow the
 * documents, and the files are closed last.
 */
#include "index/merge/StoredDataMerge.h"

#include <algorithm>
#include <set>
#include <vector>

#include "index/format/AttributeName2Integer.h"
#include "index/format/CorruptFile.h"
#include "index/format/DocumentRecord.h"
#include "index/merge/FingerprintMerge.h"
#include "index/format/FingerprintTable.h"
#include "index/format/Int32Table.h"
#include "index/format/LittleEndian.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "index/format/SentenceTexts.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/StoredAttributes.h"
#include "index/format/StoredWords.h"
#include "index/format/SubFileWriting.h"
#include "runtime/CompoundFileWriter.h"

namespace Toveld {

namespace {

constexpr int32_t kTextBufferSize = 32768;

// One source as the stored-data merge reads it.
struct Source {
  // Borrowed, like the window: both must outlive the writer. Only the document index below is held
  // by a counted reference.
  Segment* segment = nullptr;
  const MergeSourceWindow* window = nullptr;
  Ref<SegmentDocumentIndex> index{};
  // Source attribute number (from 1) -> number in the merged table.
  std::vector<int32_t> attributeNumbers{};
  // Source sort column -> merged column (-1 for a repeated name).
  std::vector<int32_t> sortColumns{};
  // Write opens the streams, not the constructor. The sentence and word streams stay null when the
  // new segment gets no such file, and WriteDocument also takes null to mean that this source has
  // none.
  Ref<InputStream> data{};
  Ref<InputStream> sentences{};
  Ref<InputStream> words{};
};

class StoredDataWriter {
 public:
  StoredDataWriter(Directory& directory, const WString& name, std::span<const StoredDataMergeSource> sources,
                   int32_t documentCount, int32_t payloadSize, ValueNumberTranslation* translation);
  void Write();

 private:
  void PlanTables();
  void WriteDocuments(OutputStream& records, OutputStream* sortData, OutputStream* context, OutputStream& data);
  void WriteDocument(Source& source, int32_t document, OutputStream& records, OutputStream* sortData,
                     OutputStream* context, OutputStream& data);
  void WriteFingerprints(CompoundFileWriter& ddi, WStringView subFile,
                         const FingerprintTable& (Segment::*table)());

  Directory& directory_;
  WString name_;
  int32_t documentCount_;
  int32_t payloadSize_;
  ValueNumberTranslation* translation_;
  std::vector<Source> sources_;

  AttributeName2Integer attributes_;
  std::vector<WString> sortedNames_;
  // A flag that starts true is cleared by the first source lacking the table; one that starts
  // false is set by the first source having it.
  bool hasSort_ = true;
  bool hasContext_ = false;
  bool hasUrlFingerprints_ = true;
  bool hasDocumentFingerprints_ = true;
  bool hasStoredWords_ = false;
  bool hasSentences_ = false;

  // Null when the new segment has no such file; WriteDocument tests these pointers instead of the
  // flags.
  Ref<OutputStream> drs_;
  Ref<OutputStream> dsn_;
  // Scratch space reused from document to document, to spare an allocation for each; nothing in it
  // carries over to the next document.
  std::vector<int32_t> sortRow_;
  std::vector<StoredAttribute> pairs_;
  StoredWordsRecord wordsRecord_;
  SentenceTextsRecord sentencesRecord_;
  std::vector<WStringView> emptyTexts_;
  std::vector<uint8_t> copyBuffer_;
};

StoredDataWriter::StoredDataWriter(Directory& directory, const WString& name,
                                   std::span<const StoredDataMergeSource> sources, int32_t documentCount,
                                   int32_t payloadSize, ValueNumberTranslation* translation)
    : directory_(directory),
      name_(name),
      documentCount_(documentCount),
      payloadSize_(payloadSize),
      translation_(translation) {
  sources_.reserve(sources.size());
  for (const StoredDataMergeSource& source : sources) {
    sources_.push_back(Source{.segment = source.segment,
                              .window = source.window,
                              .index = source.segment->GetDocumentIndex()});
  }
  PlanTables();
}

// Needs two passes: a name from a later source can shift the merged columns, so no source can be
// mapped before all have been read. With columns {b} and {a, c} the merged list is a, b, c, and
// the first source's b becomes column 1, not 0.
void StoredDataWriter::PlanTables() {
  std::set<WString> sortedNames;
  for (Source& source : sources_) {
    const SegmentDocumentIndex& index = *source.index;
    attributes_.Merge(index.AttributeNames());
    // Columns without a name (older sources' keys the collection no longer
    // defines) cannot be matched by name and are left out.
    size_t named = 0;
    for (const WString& column : index.SortedAttributeNames()) {
      if (column.empty()) continue;
      sortedNames.insert(column);
      ++named;
    }
    // One source without a usable column turns sorting off for the whole segment. The loop still
    // goes on, because the attribute table and the other flags need every source.
    if (!index.HasSortData() || named == 0) hasSort_ = false;
    // The contexts of documents stored without one read as 0, in a merged
    // segment as in their own: dropping the table because one source lacks
    // it would take every other document's context away.
    hasContext_ = hasContext_ || index.HasContext();
    hasUrlFingerprints_ = hasUrlFingerprints_ && source.segment->HasUrlFingerprints();
    hasDocumentFingerprints_ = hasDocumentFingerprints_ && source.segment->HasDocumentFingerprints();
    hasStoredWords_ = hasStoredWords_ || index.HasStoredWords();
    hasSentences_ = hasSentences_ || index.HasSentences();
  }
  // The set hands the names over sorted and without duplicates, which the binary search below
  // relies on.
  if (hasSort_) sortedNames_.assign(sortedNames.begin(), sortedNames.end());

  for (Source& source : sources_) {
    const SegmentDocumentIndex& index = *source.index;
    const AttributeName2Integer& table = index.AttributeNames();
    // One slot more than the table has entries, so that numbers from 1 index directly; slot 0
    // keeps -1.
    source.attributeNumbers.resize(static_cast<size_t>(table.Count()) + 1, -1);
    for (int32_t n = 1; n <= table.Count(); ++n)
      source.attributeNumbers[static_cast<size_t>(n)] = attributes_.Find(table.GetName(n), table.GetId(n));
    if (hasSort_) {
      // Starts afresh for each source, since a repeated name matters only within one source.
      // Columns b, "", a, b against the merged list a, b give 1, -1, 0, -1.
      std::vector<bool> used(sortedNames_.size(), false);
      for (const WString& column : index.SortedAttributeNames()) {
        if (column.empty()) {
          // The entry is needed although the column is dropped: WriteDocument uses the position in
          // sortColumns as the source's own column number.
          source.sortColumns.push_back(-1);
          continue;
        }
        // The first pass inserted every non-empty name, so the search finds an exact match and the
        // index is in range.
        const size_t merged = static_cast<size_t>(
            std::lower_bound(sortedNames_.begin(), sortedNames_.end(), column) - sortedNames_.begin());
        // The first column of a name listed twice holds its values.
        source.sortColumns.push_back(used[merged] ? -1 : static_cast<int32_t>(merged));
        used[merged] = true;
      }
    }
  }
}

void StoredDataWriter::Write() {
  if (hasStoredWords_)
    drs_ = directory_.CreateOutput(SegmentFileName(name_, kStoredWordsExtension), kTextBufferSize);
  if (hasSentences_)
    dsn_ = directory_.CreateOutput(SegmentFileName(name_, kSentenceTextsExtension), kTextBufferSize);
  for (Source& source : sources_) {
    source.data = source.index->OpenDocumentData();
    // A source's stream is opened only when there is an output to copy it to.
    if (dsn_) source.sentences = source.index->OpenSentences();
    if (drs_) source.words = source.index->OpenStoredWords();
  }

  // Widened to 64 bits because the sub-file lengths below are products: 4 bytes for each of
  // 600,000,000 documents is 2,400,000,000, more than an int32_t holds.
  const uint64_t count = static_cast<uint64_t>(documentCount_);
  std::unique_ptr<CompoundFileWriter> ddi =
      directory_.CreateCompoundFile(SegmentFileName(name_, kDocumentDataExtension));
  WriteFixedSubFile(*ddi, kVersionSubFile, kVersionSubFileLength,
                    [&](OutputStream& out) { WriteVersionSubFile(out, documentCount_, payloadSize_); });
  WriteStreamedSubFile(*ddi, kAttributesSubFile, [&](OutputStream& out) { attributes_.Write(out); });

  // Records, sort rows and contexts have a fixed size per document, so their lengths are declared
  // up front: 3 sort columns and 10 documents make 4 * 3 * 10 = 120 bytes.
  Ref<OutputStream> records = ddi->CreateFile(WString(kDocumentIndexSubFile), kDocumentRecordSize * count);
  Ref<OutputStream> sortData;
  if (hasSort_) {
    WriteStreamedSubFile(*ddi, kSortedAttributesSubFile,
                         [&](OutputStream& out) { WriteSortedAttributeNames(out, sortedNames_); });
    sortData = ddi->CreateFile(WString(kSortDataSubFile), 4 * sortedNames_.size() * count);
  }
  Ref<OutputStream> context;
  if (hasContext_) context = ddi->CreateFile(WString(kContextSubFile), 4 * count);
  const WString dataName(kDocumentDataSubFile);
  // Created without a length, because the size of the stored values is known only after the last
  // document.
  Ref<OutputStream> data = ddi->CreateFile(dataName);

  WriteDocuments(*records, sortData.get(), context.get(), *data);
  records->Flush();
  if (sortData) sortData->Flush();
  if (context) context->Flush();
  data->Flush();
  // The position after the last document is the length that could not be given at creation.
  ddi->SetFileLength(dataName, data->Position());

  if (hasUrlFingerprints_) WriteFingerprints(*ddi, kUrlFingerprintsSubFile, &Segment::GetUrlFingerprints);
  if (hasDocumentFingerprints_)
    WriteFingerprints(*ddi, kDocumentFingerprintsSubFile, &Segment::GetDocumentFingerprints);
  ddi->Close();
  if (drs_) drs_->Close();
  if (dsn_) dsn_->Close();
}

// The rows carry no document number; their place in the sub-file is the number. Documents must
// therefore be visited in the order the window numbers them, and each one taken must add exactly
// one row to every table. A negative new number marks a document that is left out.
void StoredDataWriter::WriteDocuments(OutputStream& records, OutputStream* sortData, OutputStream* context,
                                      OutputStream& data) {
  for (Source& source : sources_) {
    const MergeSourceWindow& window = *source.window;
    for (int32_t d = window.first; d < window.limit; ++d) {
      if (window.NewNumber(d) >= 0) WriteDocument(source, d, records, sortData, context, data);
    }
  }
}

// Writes the fixed-size rows first, then the stored values, words and sentence texts. The record
// and the end of the stored values hold offsets into streams written later, so moving a write
// ahead of the offset that points to it would make that offset miss its start.
void StoredDataWriter::WriteDocument(Source& source, int32_t document, OutputStream& records,
                                     OutputStream* sortData, OutputStream* context, OutputStream& data) {
  const SegmentDocumentIndex& index = *source.index;
  const DocumentRecord record = index.Record(document);
  const int32_t sentenceCount = record.sentenceCount;

  if (context != nullptr) WriteLE32(*context, static_cast<uint32_t>(index.HasContext() ? index.Context(document) : 0));
  if (sortData != nullptr) {
    // Columns this source lacks keep kNoSortValue and are not passed to the translation.
    sortRow_.assign(sortedNames_.size(), kNoSortValue);
    for (size_t j = 0; j < source.sortColumns.size(); ++j) {
      const int32_t column = source.sortColumns[j];
      if (column < 0) continue;
      const int32_t value = index.SortData().Get(document, static_cast<int32_t>(j));
      sortRow_[static_cast<size_t>(column)] =
          translation_ != nullptr ? translation_->TranslateSortValue(sortedNames_[static_cast<size_t>(column)], value)
                                  : value;
    }
    WriteInt32Row(*sortData, sortRow_);
  }
  // Version-0 records keep the title's length in their stored-attribute
  // record instead.
  const int32_t titlePositions = index.HasTitlePositions()
                                     ? record.titlePositions
                                     : ReadOldestTitlePositions(*source.data, record.dataOffset);
  // The positions are read before any stored value or word of this document is written, so they
  // mark where its data begins.
  WriteDocumentRecord(records,
                      DocumentRecord{data.Position(), sentenceCount, drs_ ? drs_->Position() : 0, titlePositions});

  // The stored values, in the source version's form, renumbered through the
  // merged table and written as Strings.
  pairs_.clear();
  // Besides filling pairs_, this returns where the document's sentence texts start in the source;
  // the read further down needs it.
  const uint64_t dsnOffset = ReadStoredAttributes(*source.data, record, index.Version(), pairs_);
  const AttributeName2Integer& table = index.AttributeNames();
  for (const StoredAttribute& pair : pairs_) {
    // A number the table does not hold comes from a damaged record.
    if (pair.number < 1 || pair.number > table.Count()) ThrowCorruptFile(*source.data);
    WriteStoredAttribute(data, source.attributeNumbers[static_cast<size_t>(pair.number)], pair.value);
  }
  // The offset is stored even if the document writes no sentence texts; it then equals the next
  // document's offset.
  WriteStoredAttributesEnd(data, dsn_ ? dsn_->Position() : 0);

  if (drs_) {
    if (source.words) {
      wordsRecord_.Read(*source.words, record.drsOffset, sentenceCount, index.Version());
      wordsRecord_.WriteTo(*drs_);
    } else {
      StoredWordsRecordWriter(sentenceCount).WriteTo(*drs_);
    }
  }
  // A document with 5 sentences has 4 texts here. With one sentence or none nothing is written,
  // which also keeps the count from going negative before its cast to size_t.
  if (dsn_ && sentenceCount > 1) {
    if (source.sentences) {
      sentencesRecord_.Read(*source.sentences, dsnOffset, sentenceCount - 1, index.Version());
      sentencesRecord_.CopyTo(*source.sentences, *dsn_, copyBuffer_);
    } else {
      emptyTexts_.assign(static_cast<size_t>(sentenceCount - 1), WStringView());
      WriteSentenceTexts(*dsn_, emptyTexts_);
    }
  }
}

// The member pointer selects the table, so one body serves both kinds. It is called only if every
// source has that table, as the merge takes one from each.
void StoredDataWriter::WriteFingerprints(CompoundFileWriter& ddi, WStringView subFile,
                                         const FingerprintTable& (Segment::*table)()) {
  std::vector<FingerprintMergeSource> tables;
  tables.reserve(sources_.size());
  for (Source& source : sources_) {
    tables.push_back(FingerprintMergeSource{&(source.segment->*table)(), source.window,
                                            SegmentFileName(source.segment->GetName(), kDocumentDataExtension)});
  }
  const uint64_t length = kFingerprintRecordSize * static_cast<uint64_t>(documentCount_);
  WriteFixedSubFile(ddi, subFile, length,
                    [&](OutputStream& out) { MergeFingerprintTables(tables, documentCount_, out); });
}

}  // namespace

void MergeStoredData(Directory& directory, const WString& name, std::span<const StoredDataMergeSource> sources,
                     int32_t documentCount, int32_t payloadSize, ValueNumberTranslation* translation) {
  // Planning ends before Write creates any output, so an error raised while reading the source
  // tables leaves no new file behind.
  StoredDataWriter writer(directory, name, sources, documentCount, payloadSize, translation);
  writer.Write();
}

}  // namespace Toveld

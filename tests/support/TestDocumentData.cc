/*
 * Writes a segment's document data in an order set by the offsets that the files hold about each
 * other. Stored words and sentence texts come first, and their start positions are remembered per
 * document. The compound file follows: each document's stored attributes end with its sentence
 * offset, and the fixed-size records, written after them, hold the offsets of the attributes and
 * stored words. Dimension rows and the map to them come last. A document's number is its place in
 * the input throughout, and SentenceCountOf supplies the count to both the records and the stored
 * words so that they agree.
 */
#include "tests/support/TestDocumentData.h"

#include <algorithm>
#include <map>

#include "index/format/AttributeName2Integer.h"
#include "index/format/DimensionFiles.h"
#include "index/format/DocumentRecord.h"
#include "index/format/FingerprintTable.h"
#include "index/format/Int32Table.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "index/format/SentenceTexts.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/StoredAttributes.h"
#include "index/format/StoredWords.h"
#include "runtime/CompoundFileWriter.h"

namespace Toveld::Testing {

namespace {

void WriteFingerprints(CompoundFileWriter& ddi, WStringView name, std::vector<std::pair<uint64_t, int32_t>> entries) {
  // Pairs sort by fingerprint and then by document, so documents with equal fingerprints stay in
  // ascending order. The list is taken by value, which leaves the caller's copy as it was.
  std::sort(entries.begin(), entries.end());
  Ref<OutputStream> out = ddi.CreateFile(WString(name), kFingerprintRecordSize * entries.size());
  for (const auto& [fingerprint, document] : entries) WriteFingerprintRecord(*out, fingerprint, document);
  out->Flush();
}

}  // namespace

void WriteTestDocumentData(Directory& directory, const WString& name, const TestDocumentData& segment) {
  const int32_t count = static_cast<int32_t>(segment.documents.size());
  // Filled in two steps: counts, title positions and stored-word offsets in the first loop, data
  // offsets while the attributes are written. The records may only be written once both are done.
  std::vector<DocumentRecord> records(segment.documents.size());

  Ref<OutputStream> drs;
  if (segment.withStoredWords) drs = directory.CreateOutput(SegmentFileName(name, kStoredWordsExtension));
  Ref<OutputStream> dsn;
  if (segment.withSentences) dsn = directory.CreateOutput(SegmentFileName(name, kSentenceTextsExtension));
  // Without sentence texts these stay 0, and that 0 is still written at the end of each document's
  // attributes.
  std::vector<uint64_t> dsnOffsets(segment.documents.size(), 0);
  for (size_t d = 0; d < segment.documents.size(); ++d) {
    const TestDocument& document = segment.documents[d];
    const int32_t sentences = SentenceCountOf(document);
    records[d].sentenceCount = sentences;
    records[d].titlePositions = document.titlePositions;
    if (drs) {
      // The position is taken before the write, so it marks the start of this document's entry.
      records[d].drsOffset = drs->Position();
      WriteTestStoredWords(*drs, document);
    }
    if (dsn) {
      dsnOffsets[d] = dsn->Position();
      // The views point into the document's own strings, which outlive the call.
      std::vector<WStringView> texts(document.sentences.begin(), document.sentences.end());
      WriteSentenceTexts(*dsn, texts);
    }
  }
  if (drs) drs->Close();
  if (dsn) dsn->Close();

  std::unique_ptr<CompoundFileWriter> ddi = directory.CreateCompoundFile(SegmentFileName(name, kDocumentDataExtension));
  {
    Ref<OutputStream> out = ddi->CreateFile(WString(kVersionSubFile), kVersionSubFileLength);
    WriteVersionSubFile(*out, count, segment.payloadSize);
    out->Flush();
  }
  {
    AttributeName2Integer table;
    for (const auto& [attribute, type] : segment.attributes) table.Add(attribute, type);
    const WString subFile(kAttributesSubFile);
    Ref<OutputStream> out = ddi->CreateFile(subFile);
    table.Write(*out);
    out->Flush();
    // The size is not known when the sub-file is created, so it is set from the final position,
    // after the flush. Sub-files with fixed-size entries give their length up front instead.
    ddi->SetFileLength(subFile, out->Position());
  }
  // "document_data" first, so the records know their offsets.
  {
    const WString subFile(kDocumentDataSubFile);
    Ref<OutputStream> out = ddi->CreateFile(subFile);
    for (size_t d = 0; d < segment.documents.size(); ++d) {
      records[d].dataOffset = out->Position();
      for (const auto& [number, value] : segment.documents[d].stored) WriteStoredAttribute(*out, number, value);
      WriteStoredAttributesEnd(*out, dsnOffsets[d]);
    }
    out->Flush();
    ddi->SetFileLength(subFile, out->Position());
  }
  {
    Ref<OutputStream> out = ddi->CreateFile(WString(kDocumentIndexSubFile), kDocumentRecordSize * records.size());
    for (const DocumentRecord& record : records) WriteDocumentRecord(*out, record);
    out->Flush();
  }
  if (!segment.sortedNames.empty()) {
    const WString names(kSortedAttributesSubFile);
    Ref<OutputStream> out = ddi->CreateFile(names);
    WriteSortedAttributeNames(*out, segment.sortedNames);
    out->Flush();
    ddi->SetFileLength(names, out->Position());
    const size_t columns = segment.sortedNames.size();
    // Four bytes per value, one row per document: 3 documents with 2 columns take 24 bytes.
    Ref<OutputStream> sort = ddi->CreateFile(WString(kSortDataSubFile), 4 * columns * records.size());
    for (const TestDocument& document : segment.documents) {
      // Every row must have the full width for that length to hold. Missing values keep the filler
      // and surplus ones are dropped: with 3 columns, {7} becomes 7 and two times kNoSortValue.
      std::vector<int32_t> row(columns, kNoSortValue);
      std::copy_n(document.sortValues.begin(), std::min(columns, document.sortValues.size()), row.begin());
      WriteInt32Row(*sort, row);
    }
    sort->Flush();
  }
  if (segment.withContext) {
    Ref<OutputStream> out = ddi->CreateFile(WString(kContextSubFile), 4 * records.size());
    for (const TestDocument& document : segment.documents) WriteInt32Row(*out, std::vector<int32_t>{document.context});
    out->Flush();
  }
  std::vector<std::pair<uint64_t, int32_t>> urls;
  std::vector<std::pair<uint64_t, int32_t>> contents;
  for (int32_t d = 0; d < count; ++d) {
    urls.emplace_back(UrlFingerprint(segment.documents[static_cast<size_t>(d)].url), d);
    contents.emplace_back(segment.documents[static_cast<size_t>(d)].contentFingerprint, d);
  }
  if (segment.withUrlFingerprints) WriteFingerprints(*ddi, kUrlFingerprintsSubFile, urls);
  if (segment.withDocumentFingerprints) WriteFingerprints(*ddi, kDocumentFingerprintsSubFile, contents);
  ddi->Close();

  if (segment.dimensionCount > 0) {
    const size_t dims = static_cast<size_t>(segment.dimensionCount);
    std::vector<std::vector<int32_t>> rows;
    std::vector<int32_t> counts;
    std::vector<int32_t> rowOf;
    // Equal rows are stored once and counted. With two dimensions, documents {1, 2}, {3} and {1,
    // 2} give rows {1, 2} and {3, 0}, counts 2 and 1, and the map 0, 1, 0. The counts are final
    // only after the last document, so nothing is written inside the loop.
    for (const TestDocument& document : segment.documents) {
      std::vector<int32_t> row(dims, 0);
      std::copy_n(document.dimensions.begin(), std::min(dims, document.dimensions.size()), row.begin());
      auto it = std::find(rows.begin(), rows.end(), row);
      if (it == rows.end()) {
        rows.push_back(row);
        counts.push_back(0);
        // Adding the row may have moved the vector's storage, so the iterator is taken anew.
        it = rows.end() - 1;
      }
      const size_t r = static_cast<size_t>(it - rows.begin());
      ++counts[r];
      rowOf.push_back(static_cast<int32_t>(r));
    }
    Ref<OutputStream> dim = directory.CreateOutput(SegmentFileName(name, kDimensionRowsExtension));
    for (size_t r = 0; r < rows.size(); ++r) WriteDimensionRow(*dim, rows[r], counts[r]);
    dim->Close();
    Ref<OutputStream> dmm = directory.CreateOutput(SegmentFileName(name, kDimensionMapExtension));
    for (int32_t r : rowOf) WriteDimensionMapEntry(*dmm, segment.dimensionCount, r);
    dmm->Close();
  }
}

int32_t SentenceCountOf(const TestDocument& document) {
  // An explicit 0 counts as set. With the default, two sentence texts give 3, because the title is
  // sentence 1.
  return document.sentenceCount >= 0 ? document.sentenceCount : 1 + static_cast<int32_t>(document.sentences.size());
}

void WriteTestStoredWords(OutputStream& out, const TestDocument& document) {
  const int32_t sentences = SentenceCountOf(document);
  StoredWordsRecordWriter writer(sentences);
  for (int32_t s = 1; s <= sentences; ++s) {
    writer.StartSentence(s);
    // The sentence has been started already, so one without words still has its empty place in the
    // record. Word lists beyond the sentence count are not written.
    if (static_cast<size_t>(s) > document.words.size()) continue;
    for (const TestWord& word : document.words[static_cast<size_t>(s - 1)]) {
      if (word.key.empty()) {
        writer.AddConjunction(false, word.continuesRun);
      } else {
        writer.AddWord(word.key, word.written, word.continuesRun);
      }
    }
  }
  writer.WriteTo(out);
}

}  // namespace Toveld::Testing

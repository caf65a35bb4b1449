// The dumps that read a segment through Segment: stored data, dimension
// data, fingerprints and deletions.
#include "index/format/DocumentRecord.h"
#include "index/DocumentStates.h"
#include "index/segment/Segment.h"
#include "index/format/StoredWords.h"
#include "runtime/Format.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {

namespace {

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// Each entry brings its own leading space, so the caller prints it straight after a colon, and a
// sentence without entries gives an empty string. An entry that continues a run gets " +" in
// front. A key "run" written "Running" without singleForm comes out as " run|Running"; with
// singleForm set, only the key shows.
std::string StoredWordsText(const StoredWordsRecord& record, int32_t sentence) {
  std::vector<StoredWordEntry> entries;
  record.GetEntries(sentence, entries);
  std::string text;
  for (const StoredWordEntry& entry : entries) {
    text += entry.continuesRun ? " +" : " ";
    // An entry that is no word has just two forms here, so whatever is not isOf prints as "<and>".
    if (!entry.isWord) {
      text += entry.isOf ? "<of>" : "<and>";
    } else {
      text += entry.key;
      if (!entry.singleForm) text += "|" + entry.written;
    }
  }
  return text;
}

}  // namespace

// Optional parts are asked for on the index before they are read, and the first line records which
// of them exist. A segment without sort data reports 0 sort columns even if attribute names are
// listed.
std::string DumpStoredData(Segment& segment) {
  Ref<SegmentDocumentIndex> index = segment.GetDocumentIndex();
  Ref<IDocDataReader> reader = segment.GetDocDataReader();
  const std::vector<WString>& sortNames = index->SortedAttributeNames();
  std::string text =
      Format("documents %d sentences %s stored-words %s context %s sort-columns %d\n", index->DocumentCount(),
             YesNo(index->HasSentences()), YesNo(index->HasStoredWords()), YesNo(index->HasContext()),
             static_cast<int32_t>(index->HasSortData() ? sortNames.size() : 0));
  Ref<InputStream> words = index->OpenStoredWords();
  // One record serves all documents: Read refills it for the current document before
  // StoredWordsText takes entries from it.
  StoredWordsRecord record;
  for (int32_t d = 0; d < index->DocumentCount(); ++d) {
    const DocumentRecord documentRecord = index->Record(d);
    const int32_t sentences = documentRecord.sentenceCount;
    text += Format("doc %d sentences %d title %d\n", d, sentences, static_cast<int32_t>(reader->GetShortValue(d)));
    std::vector<Ref<DocAttribute>> attributes;
    reader->GetAttributes(d, attributes);
    for (const Ref<DocAttribute>& attribute : attributes)
      text += Format("  attribute %ls (%d) = %ls\n", attribute->name, attribute->type, attribute->value);
    if (index->HasSortData()) {
      // Column j of the sort data belongs to name j, so names and columns must keep the same
      // order.
      for (size_t j = 0; j < sortNames.size(); ++j)
        text += Format("  sort %ls = %d\n", sortNames[j], index->SortData().Get(d, static_cast<int32_t>(j)));
    }
    if (index->HasContext()) text += Format("  context %d\n", index->Context(d));
    // Passage i is labelled i + 2: with 3 sentences, passages 0 and 1 print as "text 2" and "text
    // 3". A document with one sentence or none prints no text line. The "words" lines below start
    // at 1 instead.
    for (int32_t i = 0; index->HasSentences() && i < sentences - 1; ++i) {
      WString passage;
      reader->GetPassageText(d, i, 0, 1 << 20, passage);
      text += Format("  text %d: %ls\n", i + 2, passage);
    }
    // The stream is null when there are no stored words to open. Otherwise the document's own
    // offset and sentence count tell Read where to start and how much belongs to it.
    if (words) {
      record.Read(*words, documentRecord.drsOffset, sentences, index->Version());
      for (int32_t s = 1; s <= sentences; ++s) text += Format("  words %d:%s\n", s, StoredWordsText(record, s));
    }
  }
  return text;
}

std::string DumpDimensions(Segment& segment) {
  Ref<SegmentDimData> data = segment.GetSegmentDimData();
  // Returns before Rows() and Map() are asked for, so the code below can count on at least one
  // row.
  if (data->GetRowCount() == 0) return "no dimension rows\n";
  const DimensionRows& rows = data->Rows();
  const DimensionMap& map = data->Map();
  std::string text = Format("dimensions %d rows %d documents %d\n", rows.DimensionCount(), rows.RowCount(),
                            map.EntryCount());
  // Shared by both loops so that a row looks the same under a document as in the row list. A row
  // with values 3 and 7 gives " 3 7", hence "doc 0: 3 7" and "row 3 7 count 2".
  auto values = [&](int32_t row) {
    std::string line;
    for (int32_t k = 0; k < rows.DimensionCount(); ++k) line += Format(" %d", rows.Value(row, k));
    return line;
  };
  for (int32_t d = 0; d < map.EntryCount(); ++d) text += Format("doc %d:%s\n", d, values(map.RowOf(d)));
  for (int32_t r = 0; r < rows.RowCount(); ++r) text += Format("row%s count %d\n", values(r), rows.Count(r));
  return text;
}

std::string DumpFingerprints(Segment& segment) {
  std::string text;
  // The table is passed as a member function rather than a reference, because a reference would
  // need the getter to run before `present` is tested.
  auto dump = [&](const char* title, bool present, const FingerprintTable& (Segment::*table)()) {
    if (!present) {
      text += Format("no %s fingerprints\n", title);
      return;
    }
    const FingerprintTable& entries = (segment.*table)();
    text += Format("%s fingerprints\n", title);
    // Fingerprints are padded to 16 hexadecimal digits so the columns line up: 255 prints as
    // 00000000000000ff.
    for (int32_t i = 0; i < entries.Count(); ++i)
      text += Format("  %016I64x %d\n", static_cast<int64_t>(entries.Fingerprint(i)), entries.Document(i));
  };
  dump("url", segment.HasUrlFingerprints(), &Segment::GetUrlFingerprints);
  dump("content", segment.HasDocumentFingerprints(), &Segment::GetDocumentFingerprints);
  return text;
}

std::string DumpDeletions(Segment& segment) {
  const int32_t documents = segment.GetMaxDocument();
  // The header's number is the difference of two totals, while the list below comes from the state
  // of each document. With 10 documents and 8 remaining, the header says "deleted 2 of 10:".
  const int32_t deleted = documents - segment.GetNumberOfDocuments();
  if (deleted == 0) return "no deletions\n";
  std::string text = Format("deleted %d of %d:", deleted, documents);
  for (int32_t d = 0; d < documents; ++d) {
    if (segment.GetDocumentState(d) == kDocumentDeleted) text += Format(" %d", d);
  }
  return text + "\n";
}

// Takes DumpPostings with its default, so all postings are included. Deletions and the file list
// are not part of this text; a comparison that cares about them must add them.
std::string DumpSegment(Segment& segment) {
  return DumpPostings(*segment.GetDirectory(), segment.GetName()) + DumpStoredData(segment) +
         DumpDimensions(segment) + DumpFingerprints(segment);
}

}  // namespace Toveld

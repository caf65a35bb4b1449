// DocDataSegmentReader: the stored-data reader of one segment: attribute
// values, passage texts, summaries, sort values, title lengths, sentence
// counts, context numbers and stored words, read from the segment's
// document data files (DocumentRecord.h, StoredAttributes.h,
// SentenceTexts.h, StoredWords.h, Int32Table.h).
//
// The segment makes a new reader on every GetDocDataReader call. A reader
// is used by one thread at a time (plain count); it holds a reference to
// its segment and to the segment's SegmentDocumentIndex, and opens streams
// of its own, so readers of one segment may run on different threads at
// once. A stream is opened when first read: a search makes a reader of
// every segment for each of its partitions and reads the files of only a
// few of them. A document number outside the segment gives nothing (no
// output, 0, false). Outputs are appended to. Errors of damaged files (15,
// also for a stored attribute number outside the segment's table, naming
// the file the record was read from) pass to the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "index/IDocDataReader.h"
#include "index/IIndex.h"
#include "index/segment/SegmentDocumentIndex.h"
#include "index/format/StoredAttributes.h"
#include "index/format/StoredWords.h"

namespace Toveld {

class DocDataSegmentReader : public IDocDataReader {
 public:
  // `segment` is kept alive by the reader; `attributes` is not owned and
  // outlives it. The reads raise the stream errors of opening the files.
  DocDataSegmentReader(Ref<IIndex> segment, Ref<SegmentDocumentIndex> index, AttributeAndFieldManager* attributes);

  // Sentences chosen by word weights (the title gives an empty text).
  // Nothing without stored words.
  void GetSummary(int32_t document, int32_t percent, std::vector<WString>& out) override;
  // The written forms of the stored words of sentence `sentence` (1 the
  // title, 2 to B the body). Nothing without stored words.
  void GetSentenceWords(int32_t document, int32_t sentence, std::vector<WString>& out) override;
  // The maximum bounds the length of `out` as a whole, for the first
  // sentence, and of each further sentence appended. A text that stops
  // decoding (a byte sequence of no stored form) ends the passage with what
  // was appended. Nothing without sentence texts.
  void GetPassageText(int32_t document, int32_t index, int32_t minimumLength, int32_t maximumLength,
                      WString& out) override;
  void GetAttributes(int32_t document, std::vector<Ref<DocAttribute>>& out) override;
  uint16_t GetShortValue(int32_t document) override;
  uint16_t GetDocumentLength(int32_t document) override;
  // 0 when the segment keeps no column for the key's low byte; a key with
  // any of bits 8 to 15 set gives the place of the stored interned value in
  // the sorted order of the collection's interned values, and
  // kNoSortValue (below every place) for a document without a value.
  int32_t GetSortValue(int document, uint16_t key) override;
  bool HasSentences() override { return index_->HasSentences(); }
  bool HasStoredWords() override { return index_->HasStoredWords(); }
  bool HasContext() override { return index_->HasContext(); }
  int32_t GetContext(int32_t document) override;

  // The stored-word analyses (DocDataStoredWords.cc); nothing without
  // stored words. CollectPhrasesMarked also needs a segment of format 1 or
  // later (the oldest entries carry no run marks).
  void GetWords(int32_t document, StoredWordCounts& counts) override;
  // N and df are this segment's.
  void GetWeightedWords(int32_t document, std::vector<WeightedWord>& out) override;
  void CollectWordsMarked(int32_t document, int32_t mark, RelatedWordTable& table, const StoredWordsHit& hit,
                          double meanBestSentenceScore) override;
  void CollectPhrasesMarked(int32_t document, int32_t mark, int32_t bit, const StoredWordsHit& hit,
                            ClusterTable& table) override;

 private:
  bool IsDocument(int32_t document) const { return document >= 0 && document < index_->DocumentCount(); }
  const SegmentDocumentIndex::RecordCounts& Counts() {
    if (counts_ == nullptr) counts_ = &index_->Counts();
    return *counts_;
  }
  // Appends text i of the document's n body sentences to `target`, keeping
  // `target` within `maximum` units; false when a byte sequence stops the
  // decoding.
  bool ReadSentenceText(int32_t i, int32_t n, uint64_t dsnOffset, int32_t maximum, WString& target);
  // Reads the document's stored-words record into `stored`; false (nothing
  // read) without stored words or outside the segment.
  bool ReadStoredWords(int32_t document, StoredWordsRecord& stored);
  // The reader's streams on the document data, the sentence texts and the
  // stored words, opened on first use. REQUIRES: the segment has the file.
  InputStream& Data();
  InputStream& Sentences();
  InputStream& Words();

  Ref<IIndex> segment_;
  Ref<SegmentDocumentIndex> index_;
  // The segment's table of record counts, taken on first use.
  const SegmentDocumentIndex::RecordCounts* counts_ = nullptr;
  AttributeAndFieldManager* attributes_;
  // Null until first used.
  Ref<InputStream> data_;
  Ref<InputStream> sentences_;
  Ref<InputStream> words_;
  std::vector<StoredAttribute> pairs_;
};

}  // namespace Toveld

/*
 * Answers questions about one document at a time from the files of a single segment. Most calls
 * first check the document number, then look up the document's record in the shared
 * SegmentDocumentIndex and use the offsets in it to read one of three streams that this reader
 * keeps to itself. Summaries run through several methods: GetSummary loads the stored words, lets
 * SummarySentences choose sentences and fetches each text with GetPassageText, which calls
 * ReadSentenceText. Lengths and most title values skip the record and come from a table of counts
 * kept by the index.
 */
#include "index/segment/DocDataSegmentReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "index/format/CorruptFile.h"
#include "index/format/SentenceTexts.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/StoredTextDecoder.h"
#include "index/format/StoredWords.h"
#include "index/segment/SummarySentences.h"

namespace Toveld {

namespace {

// Sentence texts are decoded in chunks of at most this many bytes.
constexpr size_t kChunkBytes = 1024;

WString DecodeForm(const std::string& form) {
  return DecodeStoredText(reinterpret_cast<const uint8_t*>(form.data()), form.size());
}

}  // namespace

DocDataSegmentReader::DocDataSegmentReader(Ref<IIndex> segment, Ref<SegmentDocumentIndex> index,
                                           AttributeAndFieldManager* attributes)
    : segment_(std::move(segment)), index_(std::move(index)), attributes_(attributes) {}

// If opening throws, the member stays null and the next call tries again. Sentences and Words work
// the same way.
InputStream& DocDataSegmentReader::Data() {
  if (!data_) data_ = index_->OpenDocumentData();
  return *data_;
}

InputStream& DocDataSegmentReader::Sentences() {
  if (!sentences_) sentences_ = index_->OpenSentences();
  return *sentences_;
}

InputStream& DocDataSegmentReader::Words() {
  if (!words_) words_ = index_->OpenStoredWords();
  return *words_;
}

// The record holds attribute numbers, which the segment's table turns into a name and an id. The
// pairs go into a member vector, so its storage is reused from one document to the next, and their
// values are moved out into the results. Numbers start at 1, so a table of 5 names accepts 1 to 5.
// Attributes appended before a bad number is met stay in `out` when the error is thrown.
void DocDataSegmentReader::GetAttributes(int32_t document, std::vector<Ref<DocAttribute>>& out) {
  if (!IsDocument(document)) return;
  pairs_.clear();
  ReadStoredAttributes(Data(), index_->Record(document), index_->Version(), pairs_);
  const AttributeName2Integer& names = index_->AttributeNames();
  for (StoredAttribute& pair : pairs_) {
    // A number the table does not hold comes from a damaged record.
    if (pair.number < 1 || pair.number > names.Count()) ThrowCorruptFile(Data());
    out.push_back(MakeRef<DocAttribute>(names.GetName(pair.number), std::move(pair.value), names.GetId(pair.number)));
  }
}

// The ranked search asks for the length of every candidate and the title
// positions of every document whose passages it scores: one compact table
// read each.
uint16_t DocDataSegmentReader::GetShortValue(int32_t document) {
  if (!IsDocument(document)) return 0;
  if (index_->HasTitlePositions()) return Counts().titlePositions[static_cast<size_t>(document)];
  // Segments without the title table need a read of the document data for every call.
  return static_cast<uint16_t>(ReadOldestTitlePositions(Data(), index_->Record(document).dataOffset));
}

uint16_t DocDataSegmentReader::GetDocumentLength(int32_t document) {
  return IsDocument(document) ? Counts().sentences[static_cast<size_t>(document)] : 0;
}

// The low byte of the key picks the column and the high byte the kind of answer: 0x0003 returns
// the value stored in the column of key 3, and 0x0103 returns the rank of that value. A rank needs
// the attribute manager, and without one the answer is 0.
int32_t DocDataSegmentReader::GetSortValue(int document, uint16_t key) {
  if (!index_->HasSortData() || !IsDocument(document)) return 0;
  const int32_t column = index_->SortColumn(key & 0xFF);
  if (column < 0) return 0;
  const int32_t value = index_->SortData().Get(document, column);
  // A document without a value stays below every place, rather than
  // taking the place of the first value.
  if ((key & 0xFF00) == 0 || value == kNoSortValue) return value;
  return attributes_ != nullptr ? attributes_->GetValueRank(value) : 0;
}

int32_t DocDataSegmentReader::GetContext(int32_t document) {
  return index_->HasContext() && IsDocument(document) ? index_->Context(document) : 0;
}

void DocDataSegmentReader::GetPassageText(int32_t document, int32_t index, int32_t minimumLength,
                                          int32_t maximumLength, WString& out) {
  if (!index_->HasSentences() || !IsDocument(document)) return;
  const DocumentRecord record = index_->Record(document);
  if (record.sentenceCount == 0) return;
  const uint64_t dsnOffset = SkipStoredAttributes(Data(), record, index_->Version());
  // The title is counted in the record but has no text, so a document of 4 sentences has texts 0
  // to 2, and one with a title alone has none.
  const int32_t n = record.sentenceCount - 1;
  if (index < 0 || index >= n) return;
  if (!ReadSentenceText(index, n, dsnOffset, maximumLength, out)) return;
  WString next;
  // A minimum of 0 gives exactly one sentence. With a minimum of 200, a first text of 150 units
  // and a second of 80, the result is 150 + 1 + 80 = 231 units and the loop ends. The size is
  // widened to a signed type so that a negative minimum also ends it.
  while (static_cast<int64_t>(out.size()) < minimumLength) {
    if (++index >= n) break;
    // Each further text is read into an empty string, so the maximum applies to it alone, and one
    // that fails to decode is dropped whole instead of leaving a part in `out`.
    next.clear();
    if (!ReadSentenceText(index, n, dsnOffset, maximumLength, next)) break;
    out.push_back(u' ');
    out.append(next);
  }
}

// Sentences are numbered from 1 with the title first, so passage text i of GetPassageText is
// sentence i + 2 here. Entries that are not words are left out.
void DocDataSegmentReader::GetSentenceWords(int32_t document, int32_t sentence, std::vector<WString>& out) {
  if (!index_->HasStoredWords() || !IsDocument(document)) return;
  const DocumentRecord record = index_->Record(document);
  if (sentence < 1 || sentence > record.sentenceCount) return;
  StoredWordsRecord stored;
  stored.Read(Words(), record.drsOffset, record.sentenceCount, index_->Version());
  std::vector<StoredWordEntry> entries;
  stored.GetEntries(sentence, entries);
  for (const StoredWordEntry& entry : entries) {
    if (entry.isWord) out.push_back(DecodeForm(entry.written));
  }
}

void DocDataSegmentReader::GetSummary(int32_t document, int32_t percent, std::vector<WString>& out) {
  if (!index_->HasStoredWords() || !IsDocument(document)) return;
  const DocumentRecord record = index_->Record(document);
  if (record.sentenceCount == 0) return;
  StoredWordsRecord stored;
  stored.Read(Words(), record.drsOffset, record.sentenceCount, index_->Version());
  // Body sentence j is passage text j - 1; the title has none.
  for (int32_t j : SummarySentences(stored, record.sentenceCount).Choose(percent)) {
    WString text;
    // A minimum of 0 keeps the passage to the chosen sentence. The push below is made even for an
    // empty text, so `out` gains one entry for each chosen sentence.
    if (j > 0) GetPassageText(document, j - 1, 0, 1024, text);
    out.push_back(std::move(text));
  }
}

bool DocDataSegmentReader::ReadSentenceText(int32_t i, int32_t n, uint64_t dsnOffset, int32_t maximum,
                                            WString& target) {
  InputStream& sentences = Sentences();
  const SentenceTextSpan span = SentenceTextsRecord::LocateText(sentences, dsnOffset, n, i, index_->Version());
  sentences.Seek(span.start);
  target.reserve(target.size() + 300);
  uint8_t chunk[kChunkBytes];
  size_t carried = 0;
  uint64_t left = span.end - span.start;
  while (left > 0) {
    const int64_t room = static_cast<int64_t>(maximum) - static_cast<int64_t>(target.size());
    if (room <= 0) return true;
    // Bytes carried over take up room in the chunk. For a text of 1500 bytes whose first chunk
    // ends one byte into a sequence, 1024 bytes are read and 1023 consumed, then the other 476 are
    // read behind the carried byte and 477 are decoded.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(kChunkBytes - carried, left));
    sentences.ReadBytes(chunk + carried, take);
    left -= take;
    const size_t length = carried + take;
    const StoredTextDecoding decoded = DecodeStoredText(chunk, length, static_cast<size_t>(room), target);
    if (decoded.invalid) return false;
    // A sequence cut by the chunk's end goes to the front of the next one.
    carried = length - decoded.consumed;
    // The carried bytes can overlap the place they move to, which memcpy does not allow.
    std::memmove(chunk, chunk + decoded.consumed, carried);
  }
  return true;
}

}  // namespace Toveld

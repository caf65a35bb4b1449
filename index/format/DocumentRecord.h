// DocumentRecord: the 20-byte record of one document in the
// "document_index" sub-file of ".ddi" (record d is document d).
//
//   offset 0   Long   dataOffset: the document's record in "document_data"
//   offset 8   Short  B: sentences, the title (sentence 1) included
//   offset 10  Long   drsOffset: the document's record in ".drs" (0 without)
//   offset 18  Short  D: word positions taken by the title
// Long and Short are most significant byte first. B and D are at most
// 32767; the writer caps larger counts, the decoder gives the stored 16
// bits unsigned (a damaged record may hold up to 65535).
//
// Segments of older layouts keep the same records in N + ".ddx": 20 bytes
// from format version 1, 18 bytes (without D) in version 0, whose title
// length is the first byte of the document's stored-attribute record
// instead (StoredAttributes.h).
#pragma once

#include <cstdint>

#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr uint64_t kDocumentRecordSize = 20;
inline constexpr uint64_t kOldestDocumentRecordSize = 18;
inline constexpr int32_t kMaxSentenceCount = 32767;
inline constexpr int32_t kMaxTitlePositions = 32767;
// Where B lies in a record of either size, and D in a 20-byte one.
inline constexpr uint64_t kSentenceCountOffset = 8;
inline constexpr uint64_t kTitlePositionsOffset = 18;

struct DocumentRecord {
  uint64_t dataOffset = 0;
  int32_t sentenceCount = 0;
  uint64_t drsOffset = 0;
  int32_t titlePositions = 0;

  friend bool operator==(const DocumentRecord&, const DocumentRecord&) = default;
};

// Writes the 20 bytes; a count above 32767 (or below 0) is stored as 32767
// (or 0).
void WriteDocumentRecord(OutputStream& out, const DocumentRecord& record);
// Decodes a record of `recordSize` bytes (20, or 18: titlePositions is then
// 0).
DocumentRecord DecodeDocumentRecord(const uint8_t* bytes, uint64_t recordSize = kDocumentRecordSize);

// The records of a segment over the mapped "document_index" sub-file (or
// ".ddx"); it borrows the mapping.
class DocumentRecordTable {
 public:
  // Raises 15 with `fileName` when the bytes hold fewer than documentCount
  // records (a damaged count must not read past the mapping).
  // REQUIRES: recordSize is kDocumentRecordSize or kOldestDocumentRecordSize.
  DocumentRecordTable(const uint8_t* data, uint64_t length, int32_t documentCount, const WString& fileName,
                      uint64_t recordSize = kDocumentRecordSize);

  int32_t Count() const { return count_; }
  uint64_t RecordSize() const { return recordSize_; }
  // Whether the records hold D (not in version-0 segments).
  bool HasTitlePositions() const { return recordSize_ == kDocumentRecordSize; }
  // REQUIRES: 0 <= document < Count().
  DocumentRecord Get(int32_t document) const {
    return DecodeDocumentRecord(data_ + static_cast<uint64_t>(document) * recordSize_, recordSize_);
  }
  // Get(document).sentenceCount, reading only its two bytes.
  // REQUIRES: 0 <= document < Count().
  uint16_t SentenceCount(int32_t document) const { return Short(document, kSentenceCountOffset); }
  // Get(document).titlePositions, reading only its two bytes.
  // REQUIRES: 0 <= document < Count(), HasTitlePositions().
  uint16_t TitlePositions(int32_t document) const { return Short(document, kTitlePositionsOffset); }

 private:
  uint16_t Short(int32_t document, uint64_t offset) const {
    const uint8_t* bytes = data_ + static_cast<uint64_t>(document) * recordSize_ + offset;
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
  }

  const uint8_t* data_;
  int32_t count_;
  uint64_t recordSize_;
};

}  // namespace Toveld

/*
 * Encodes and decodes the fixed-size document records, most significant byte first. The table
 * compares the document count with the mapped length once, when it is built, and its lookups then
 * index without a check of their own.
 */
#include "index/format/DocumentRecord.h"

#include <algorithm>

#include "index/format/CorruptFile.h"

namespace Toveld {

namespace {

uint64_t GetBE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

int32_t GetBE16(const uint8_t* p) { return (static_cast<int32_t>(p[0]) << 8) | p[1]; }

}  // namespace

void WriteDocumentRecord(OutputStream& out, const DocumentRecord& record) {
  out.WriteLong(static_cast<int64_t>(record.dataOffset));
  out.WriteShort(static_cast<uint16_t>(std::clamp(record.sentenceCount, 0, kMaxSentenceCount)));
  out.WriteLong(static_cast<int64_t>(record.drsOffset));
  out.WriteShort(static_cast<uint16_t>(std::clamp(record.titlePositions, 0, kMaxTitlePositions)));
}

DocumentRecord DecodeDocumentRecord(const uint8_t* bytes, uint64_t recordSize) {
  // An 18-byte record ends where this field would start, so reading it there would take bytes of
  // the next record or run past the data.
  const int32_t titlePositions = recordSize == kDocumentRecordSize ? GetBE16(bytes + kTitlePositionsOffset) : 0;
  return DocumentRecord{GetBE64(bytes), GetBE16(bytes + kSentenceCountOffset), GetBE64(bytes + 10), titlePositions};
}

DocumentRecordTable::DocumentRecordTable(const uint8_t* data, uint64_t length, int32_t documentCount,
                                         const WString& fileName, uint64_t recordSize)
    : data_(data), count_(documentCount), recordSize_(recordSize) {
  // The division counts whole records only: 50 bytes at size 20 hold 2, so a document count of 3
  // raises.
  if (documentCount < 0 || static_cast<uint64_t>(documentCount) > length / recordSize_) ThrowCorruptFile(fileName);
}

}  // namespace Toveld

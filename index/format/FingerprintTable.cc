/*
 * Stores and looks up fixed-size records that pair a 64-bit fingerprint with a document number.
 * Records are written one at a time in whatever order the caller gives, but Find needs them
 * sorted. The table's constructor checks the length once, so lookups index the mapped bytes
 * directly; the index Find returns goes to Document, which checks the stored number.
 */
#include "index/format/FingerprintTable.h"

#include <vector>

#include "index/format/CorruptFile.h"
#include "index/format/LittleEndian.h"
#include "runtime/Fingerprint.h"

namespace Toveld {

void WriteFingerprintRecord(OutputStream& out, uint64_t fingerprint, int32_t document) {
  uint8_t bytes[kFingerprintRecordSize];
  PutLE64(bytes, fingerprint);
  PutLE32(bytes + 8, static_cast<uint32_t>(document));
  out.WriteBytes(bytes, sizeof bytes);
}

uint64_t UrlFingerprint(WStringView url) {
  std::vector<uint8_t> bytes(2 * url.size());
  for (size_t i = 0; i < url.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(url[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(url[i] >> 8);
  }
  return Fingerprint64OfBytes(bytes.data(), bytes.size());
}

FingerprintTable::FingerprintTable(const uint8_t* data, uint64_t length, int32_t documentCount, const WString& fileName)
    : data_(data), count_(documentCount), fileName_(fileName) {
  // Dividing the length avoids a product: 30 bytes give 30 / 12 = 2 records, so a count of 3
  // raises.
  if (documentCount < 0 || static_cast<uint64_t>(documentCount) > length / kFingerprintRecordSize)
    ThrowCorruptFile(fileName);
}

uint64_t FingerprintTable::Fingerprint(int32_t i) const {
  return GetLE64(data_ + static_cast<uint64_t>(i) * kFingerprintRecordSize);
}

int32_t FingerprintTable::Document(int32_t i) const {
  const int32_t document = GetLE32Signed(data_ + static_cast<uint64_t>(i) * kFingerprintRecordSize + 8);
  if (document < 0 || document >= count_) ThrowCorruptFile(fileName_);
  return document;
}

int32_t FingerprintTable::Find(uint64_t fingerprint) const {
  int32_t low = -1;
  int32_t high = count_;
  // Records up to low are smaller and those from high on are larger. With 3 records the probes are
  // 1, then 0 or 2; with none the loop never runs.
  while (low + 1 != high) {
    const int32_t probe = static_cast<int32_t>((static_cast<int64_t>(low) + high) / 2);
    const uint64_t value = Fingerprint(probe);
    if (value == fingerprint) return probe;
    if (value < fingerprint) {
      low = probe;
    } else {
      high = probe;
    }
  }
  return -1;
}

}  // namespace Toveld

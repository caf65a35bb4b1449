// FingerprintTable: the "url_fingerprints" and "document_fingerprints"
// sub-files of ".ddi", which find a document by the fingerprint of its URL
// or of its content.
//
// documentCount records of 12 bytes, both fields little-endian:
//   offset 0  u64    fingerprint
//   offset 8  int32  document number
// Merged segments keep the records in increasing order of fingerprint
// (unsigned); equal fingerprints are adjacent in no particular order. A
// one-document segment has one record for document 0.
#pragma once

#include <cstdint>

#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr uint64_t kFingerprintRecordSize = 12;

void WriteFingerprintRecord(OutputStream& out, uint64_t fingerprint, int32_t document);

// The fingerprint "url_fingerprints" keeps for a document: that of the bytes
// of its "__url" value as the document holds it, two per unit, low byte
// first.
uint64_t UrlFingerprint(WStringView url);

// A mapped table; borrows the mapping.
class FingerprintTable {
 public:
  // Raises 15 with `fileName` when the bytes hold fewer than documentCount
  // records.
  FingerprintTable(const uint8_t* data, uint64_t length, int32_t documentCount, const WString& fileName);

  int32_t Count() const { return count_; }
  // REQUIRES: 0 <= i < Count().
  uint64_t Fingerprint(int32_t i) const;
  // Raises 15 when the stored number is not a document of the segment
  // (0 <= number < documentCount), so it can index per-document tables.
  int32_t Document(int32_t i) const;
  // The index of a record holding `fingerprint`, or -1: a binary search
  // (low = -1, high = Count(), probe (low + high) / 2, until low + 1 = high).
  int32_t Find(uint64_t fingerprint) const;

 private:
  const uint8_t* data_;
  int32_t count_;
  WString fileName_;
};

}  // namespace Toveld

// StoredAttributes: one document's record in the "document_data" sub-file of
// ".ddi" (N + ".din" in older layouts), the attribute values handed back with
// results.
//
//   zero or more pairs: VInt attribute number (>= 1, the 1-based place of
//                       the name in the segment's attribute table), String
//                       value
//   VInt 0              end of the pairs
//   VLong dsnOffset     the document's record in ".dsn" (0 without ".dsn")
//
// Older format versions, read but never written:
//   versions 1 to 3: values as legacy wide strings (VInt unit count, then the
//                    units least significant byte first); otherwise as above.
//   version 4:       as above (String values). Version-4 segments were
//                    written by the release that moved the stored values to
//                    Strings; the one older reading that took them as wide
//                    strings would have shown every value of such a segment
//                    garbled.
//   version 0:       one byte at dataOffset, the title's word positions (D,
//                    which version-0 document records lack); at dataOffset +
//                    B (the document's sentence count) a VInt pair count,
//                    then that many pairs of VInt attribute number counted
//                    from 0 and value as VInt byte count + UTF-8, without a
//                    terminator; then VLong dsnOffset.
// Every reader hands out 1-based attribute numbers, whatever the version.
#pragma once

#include <cstdint>
#include <vector>

#include "index/format/DocumentRecord.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

struct StoredAttribute {
  int32_t number = 0;
  WString value;

  friend bool operator==(const StoredAttribute&, const StoredAttribute&) = default;
};

// REQUIRES: number >= 1.
void WriteStoredAttribute(OutputStream& out, int32_t number, WStringView value);
// The end of the pairs and the ".dsn" offset.
void WriteStoredAttributesEnd(OutputStream& out, uint64_t dsnOffset);

// Reads the current form at the stream's position, appends its pairs and
// returns its dsnOffset. An attribute number above the largest int32 raises
// 15; stream errors pass through. Numbers are not checked against a table
// (their users raise 15 for a number the segment's table does not hold).
uint64_t ReadStoredAttributes(InputStream& in, std::vector<StoredAttribute>& out);
// Reads past the pairs of the current form at the stream's position and
// returns its dsnOffset.
uint64_t SkipStoredAttributes(InputStream& in);

// The same for the record of `record`'s document in a segment of format
// `version` (any of the forms above): the stream is moved to the record
// first. A version-0 pair count that cannot fit in the rest of the file, or
// an attribute number that overflows, raises 15; stream errors pass through.
uint64_t ReadStoredAttributes(InputStream& in, const DocumentRecord& record, int32_t version,
                              std::vector<StoredAttribute>& out);
uint64_t SkipStoredAttributes(InputStream& in, const DocumentRecord& record, int32_t version);
// The title's word positions of a version-0 document: the byte at its
// dataOffset. A dataOffset past the file raises 15.
int32_t ReadOldestTitlePositions(InputStream& in, uint64_t dataOffset);

}  // namespace Toveld

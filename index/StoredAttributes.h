// StoredAttributes: one document's record in the "document_data" sub-file of
// ".ddi", the attribute values handed back with results.
//
//   zero or more pairs: VInt attribute number (>= 1, the 1-based place of
//                       the name in the segment's attribute table), String
//                       value
//   VInt 0              end of the pairs
//   VLong dsnOffset     the document's record in ".dsn" (0 without ".dsn")
//
// This is the form of format versions 5 to 8. Older versions store values
// differently (and version 0 counts its pairs); their readers branch on the
// version before reaching these functions.
#pragma once

#include <cstdint>
#include <vector>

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

// Reads the record at the stream's position, appends its pairs and returns
// its dsnOffset. An attribute number above the largest int32 raises 15;
// stream errors pass through. Numbers are not checked against a table (the
// table raises 26 when asked for a number it does not hold).
uint64_t ReadStoredAttributes(InputStream& in, std::vector<StoredAttribute>& out);
// Reads past the pairs of the record at the stream's position and returns
// its dsnOffset.
uint64_t SkipStoredAttributes(InputStream& in);

}  // namespace Toveld

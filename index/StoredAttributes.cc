/*
 * Encodes and decodes a document's attribute pairs, which run until a number 0 and are followed by
 * one offset. The writer must put out all pairs before the end mark. Reading and skipping share
 * ReadNumber, so both stop and fail at the same numbers.
 */
#include "index/StoredAttributes.h"

#include "index/CorruptFile.h"

namespace Toveld {

namespace {

// The next attribute number, 0 at the end of the pairs.
int32_t ReadNumber(InputStream& in) {
  const uint32_t number = in.ReadVInt();
  if (number > 0x7FFFFFFFu) ThrowCorruptFile(in);
  return static_cast<int32_t>(number);
}

}  // namespace

void WriteStoredAttribute(OutputStream& out, int32_t number, WStringView value) {
  out.WriteVInt(static_cast<uint32_t>(number));
  out.WriteString(value);
}

void WriteStoredAttributesEnd(OutputStream& out, uint64_t dsnOffset) {
  out.WriteVInt(0);
  out.WriteVLong(dsnOffset);
}

uint64_t ReadStoredAttributes(InputStream& in, std::vector<StoredAttribute>& out) {
  for (;;) {
    const int32_t number = ReadNumber(in);
    if (number == 0) break;
    StoredAttribute& pair = out.emplace_back();
    pair.number = number;
    in.ReadString(pair.value);
  }
  return in.ReadVLong();
}

uint64_t SkipStoredAttributes(InputStream& in) {
  // The record holds no total length, so skipping has to decode each value; one string serves them
  // all.
  WString value;
  while (ReadNumber(in) != 0) in.ReadString(value);
  return in.ReadVLong();
}

}  // namespace Toveld

/*
 * Rebuilds 16-bit units from their 1- to 3-byte sequences, moving the position only after a whole
 * sequence has been accepted. The consumed count therefore stops exactly before a cut or invalid
 * sequence.
 */
#include "index/format/StoredTextDecoder.h"

namespace Toveld {

namespace {

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

StoredTextDecoding DecodeStoredText(const uint8_t* bytes, size_t length, size_t room, WString& out) {
  StoredTextDecoding result;
  size_t p = 0;
  while (p < length && room > 0) {
    const uint32_t b = bytes[p];
    size_t size;
    uint32_t unit;
    if (b < 0x80) {
      size = 1;
      unit = b;
    } else if ((b & 0xE0) == 0xC0) {
      size = 2;
      unit = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      size = 3;
      unit = b & 0x0F;
    } else {
      result.invalid = true;
      break;
    }
    // The bytes that are there must continue the sequence, whether or not
    // the chunk holds all of it.
    size_t i = 1;
    for (; i < size && p + i < length; ++i) {
      if (!IsContinuation(bytes[p + i])) {
        result.invalid = true;
        break;
      }
      // Each continuation byte adds six low bits: E2 82 AC goes from 0x02 through 0x82 to 0x20AC.
      unit = (unit << 6) | (bytes[p + i] & 0x3F);
    }
    // A cut sequence ends the loop without the invalid mark, so the caller can tell it from
    // damage.
    if (result.invalid || i < size) break;
    out.push_back(static_cast<WChar>(unit));
    p += size;
    --room;
  }
  result.consumed = p;
  return result;
}

WString DecodeStoredText(const uint8_t* bytes, size_t length) {
  WString out;
  // A unit takes at least one byte, so the byte length bounds the number of units.
  out.reserve(length);
  DecodeStoredText(bytes, length, length, out);
  return out;
}

}  // namespace Toveld

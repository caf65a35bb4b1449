// Utf8: conversions between the server's 16-bit text and UTF-8.
//
// Encoding works one 16-bit unit at a time and never combines surrogate
// pairs: a pair becomes two 3-byte sequences, which is the form stored in
// index files and sent on the wire. Decoding is lenient: a malformed
// sequence yields a partial unit and decoding goes on. Two consecutive line
// feeds decode as one U+2029 paragraph separator, because sentence breaking
// relies on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/Text.h"

namespace Toveld {

// Writes the UTF-8 form of `codePoint` to `out` (at least 4 bytes, may be
// null to only count) and returns its byte count: 1-4, or 0 above 0x1FFFFF.
size_t EncodeUtf8(uint32_t codePoint, char* out);

// Number of UTF-8 bytes of one 16-bit unit (1, 2 or 3).
inline size_t Utf8LengthOfUnit(WChar c) { return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3); }

// Writes the UTF-8 form of each unit of `in` to `out`, which has room for 3
// bytes a unit, and returns the number of bytes written.
size_t EncodeUtf8Units(WStringView in, char* out);

// Encodes each unit of `in`; an empty input leaves `out` as it was.
void WideToUtf8(WStringView in, std::string& out);
std::string ToUtf8String(WStringView in);

// Appends `in` as well-formed UTF-8, for text that leaves the server's own
// formats (file paths, formatted messages): a high surrogate followed by a
// low one becomes the 4-byte sequence of their code point; every other unit,
// a lone surrogate included, is encoded alone as above.
void AppendUtf8CodePoints(WStringView in, std::string& out);

// Decodes one unit at *p and advances p past the bytes used. A 0 byte
// returns 0 without advancing.
WChar DecodeUTF8Char(const unsigned char*& p);

// Empties `out` and appends decoded units until a unit is 0 or `length`
// bytes are consumed.
void AppendUTF8(const char* bytes, size_t length, WString& out);
WString UTF8ToWide(const char* bytes, size_t length);
WString UTF8ToWide(const std::string& in);

// Decodes into a caller buffer of `capacity` units; returns the units
// written. A terminating 0 follows them only when the buffer is not full.
size_t DecodeUTF8ToBuffer(const char* bytes, size_t length, WChar* buffer, size_t capacity);

// Strict conversion for text that is real UTF-8 (file names, library
// messages): well-formed sequences become UTF-16 (with surrogate pairs above
// U+FFFF), anything else becomes U+FFFD. No paragraph-separator rule.
WString DecodeUtf8Strict(std::string_view in);

}  // namespace Toveld

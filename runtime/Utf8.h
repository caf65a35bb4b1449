// Utf8: conversions between the server's 16-bit text and UTF-8.
//
// Encoding works one 16-bit unit at a time and never combines surrogate
// pairs: a pair becomes two 3-byte sequences, which is the form stored in
// index files and sent on the wire. Decoding reads that form back unit for
// unit (a lone surrogate included) and also reads UTF-8 from outside: a
// 4-byte sequence becomes its surrogate pair, and a byte that starts no
// sequence, or a sequence cut short, becomes one U+FFFD; decoding goes on
// after it and only a 0 byte ends a text early. Two consecutive line feeds
// decode as one U+2029 paragraph separator, because sentence breaking relies
// on it.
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

// Writes the UTF-16 form of `code` (at most U+10FFFF) to `units`: one unit,
// or the surrogate pair above U+FFFF; returns the unit count.
size_t EncodeUtf16(char32_t code, WChar units[2]);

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

// Decodes the character at *p and advances p past its bytes. Returns its
// code point: above 0xFFFF for a 4-byte sequence (a surrogate pair in
// UTF-16), a surrogate for the 3-byte form of one, U+FFFD for a malformed
// sequence (p then passes the bytes that began it: the lead and the
// continuation bytes that fit it, never a byte that may start the next
// character). A 0 byte returns 0 without advancing.
char32_t DecodeUTF8Char(const unsigned char*& p);

// Empties `out` and appends the decoded units of the `length` bytes, up to
// a 0 byte if there is one.
void AppendUTF8(const char* bytes, size_t length, WString& out);
WString UTF8ToWide(const char* bytes, size_t length);
WString UTF8ToWide(const std::string& in);

// Decodes into a caller buffer of `capacity` units; returns the units
// written. A character whose surrogate pair no longer fits ends the
// decoding before it. A terminating 0 follows the units only when the
// buffer is not full.
size_t DecodeUTF8ToBuffer(const char* bytes, size_t length, WChar* buffer, size_t capacity);

// Strict conversion for text that is real UTF-8 (file names, library
// messages): well-formed sequences become UTF-16 (with surrogate pairs above
// U+FFFF), anything else becomes U+FFFD. No paragraph-separator rule.
WString DecodeUtf8Strict(std::string_view in);

// Whether every byte of `in` belongs to a sequence that DecodeUtf8Strict
// takes as it is, with no U+FFFD in its place.
bool IsWellFormedUtf8(std::string_view in);

// Names on Linux are bytes. A name (or path) read from the system decodes
// as DecodeUtf8Strict does, except that a byte that belongs to no
// well-formed sequence is held as the lone surrogate kEscapedByteBase +
// byte (U+DC80 to U+DCFF), and AppendSystemName gives the same bytes back,
// so that every file can be opened, compared and deleted by its name.
inline constexpr WChar kEscapedByteBase = 0xDC00;
WString DecodeSystemName(std::string_view in);
// The bytes of `in` for the system: as AppendUtf8CodePoints, except that
// an escaped byte is that byte.
void AppendSystemName(WStringView in, std::string& out);
// The byte that the unit at `i` of `text` holds when it is an escaped byte
// (U+DC80 to U+DCFF, not the low half of a surrogate pair); -1 otherwise.
int EscapedByteAt(WStringView text, size_t i);
// `text` for text that leaves the server (XML): each escaped byte as "%"
// and its two hexadecimal digits ("%E9"), everything else as it is.
WString WithEscapedBytesEncoded(WStringView text);

}  // namespace Toveld

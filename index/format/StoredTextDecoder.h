// StoredTextDecoder: turns stored text back into 16-bit units.
//
// Index files store text as the UTF-8 form of each 16-bit unit: 1 to 3
// bytes per unit, a surrogate being its own 3-byte sequence. That is not
// well-formed UTF-8 for text outside the Basic Multilingual Plane, so a
// general converter would stop at the first such character; this decoder
// takes every 1-, 2- or 3-byte sequence as one unit. Unlike the general
// UTF-8 decoder it has no paragraph rule: two line feeds stay two units.
//
// Decoding may run over a text in chunks: a sequence cut at the end of a
// chunk is left unconsumed, for the caller to carry into the next one.
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

struct StoredTextDecoding {
  // Bytes of whole sequences decoded.
  size_t consumed = 0;
  // Decoding stopped at a byte that starts no sequence of this form, or at
  // a sequence with a byte that does not continue it.
  bool invalid = false;
};

// Appends the units of the whole sequences of bytes[0, length) to `out`, at
// most `room` of them. It stops before a sequence cut by the end of the
// bytes, after `room` units, or at an invalid sequence.
StoredTextDecoding DecodeStoredText(const uint8_t* bytes, size_t length, size_t room, WString& out);

// The whole text; an invalid sequence ends it. For the short stored forms
// (stored words).
WString DecodeStoredText(const uint8_t* bytes, size_t length);

}  // namespace Toveld

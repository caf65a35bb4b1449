// TermText: the byte form of index terms in the term dictionary files.
//
// A term is stored as the UTF-8 form of each of its 16-bit units (1 to 3
// bytes per unit; a surrogate pair is two 3-byte sequences). That form sorts
// byte by byte (unsigned) exactly as the terms sort unit by unit, so the
// dictionary readers search and compare terms in their byte form and decode
// only the terms they hand out.
#pragma once

#include <string>
#include <string_view>

#include "runtime/Text.h"

namespace Toveld {

// The byte form of `term`, replacing the content of `out`.
void EncodeTermBytes(WStringView term, std::string& out);

// The units of a term's byte form, replacing the content of `out`. Every
// sequence of 1 to 3 bytes becomes one unit, so EncodeTermBytes' output
// comes back exactly (also 0 units and line feeds). A sequence cut short by
// the end of the bytes, or by a byte that does not continue it, yields the
// unit of the bits read so far; decoding goes on at that byte.
void DecodeTermBytes(std::string_view bytes, WString& out);

}  // namespace Toveld

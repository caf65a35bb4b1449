// ClientText: the checks of the names, paths and other texts that clients
// hand the server, so that what it stores reads back the same after a
// restart and nothing reaches a file name, a path or an HTTP request other
// than the client meant.
//
// - A name (of a collection, a crawler, an attribute) holds no control
//   character and no unpaired surrogate: a name becomes a file name or a
//   term, and a lone surrogate has no form on disk that lists back as it.
// - A text that is stored (a description, a tag, a crawler's setting) holds
//   no NUL: a stored String ends at its first NUL, so the rest would be
//   lost at the next start.
// - A path, and a text that goes into an HTTP request, holds no control
//   character: the system cuts a path at a NUL, and a line break would add
//   a header of the client's own.
//
// Control characters are U+0000 to U+001F and U+007F; in 8-bit text also
// the bytes C0 80, a Java client's form of U+0000. Pure functions;
// callable from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/Text.h"

namespace Toveld {

bool HasControlCharacter(WStringView text);
bool HasControlCharacter(std::string_view text);
// A surrogate unit that is not part of a high-low pair.
bool HasUnpairedSurrogate(WStringView text);

// Raises 86 (`what`) when `text` holds a NUL.
void RequireNoNul(WStringView text, WStringView what);
// Raises 87 (`what`, the character) when `text` holds a control character.
void RequireNoControlCharacter(WStringView text, WStringView what);
void RequireNoControlCharacter(std::string_view text, WStringView what);

// Raises 91 (`what`, the value, the range) when `value` is outside
// `lowest` to `highest`.
void RequireInRange(WStringView what, int32_t value, int32_t lowest, int32_t highest);

}  // namespace Toveld

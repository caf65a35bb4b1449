// UndeclaredCharset: the character set in which Fennick's parsers read a
// document that does not name its own.
//
// Callers pass a default set: the crawler's configured one, ISO-8859-1
// unless changed. Text on Linux is UTF-8, and text in a single-byte set is
// almost never well-formed UTF-8 once it holds a byte above 0x7F, so such
// bytes are read as UTF-8 whatever the default; any other text keeps it.
// A document's own declaration ("meta" in HTML) still overrides the choice.
//
// Stateless; any thread.
#pragma once

#include <string_view>

namespace Toveld {

// kCharsetUtf8 when `bytes` are well-formed UTF-8 holding at least one
// multi-byte sequence and `charset` is a number of CharsetTable; `charset`
// otherwise (a number outside the table keeps naming no converter).
int CharsetOfUndeclaredText(std::string_view bytes, int charset);

}  // namespace Toveld

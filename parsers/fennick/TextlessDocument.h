// TextlessDocument: the report of a document whose bytes hold text but
// whose parse gives none, as a page whose markup its character set hides
// (UTF-16 served as windows-1252) or a page without a body gives. The
// crawl indexes no such document, so the collection log says so at level
// 2, with the document's name and the set it was read in:
//   No text in <http://host/page.html>: its 1200 bytes read as WINDOWS-1252
//   give none (no body element was found)
//
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/Text.h"

namespace Toveld {

// The name of a page in a report: its URL in angle brackets; empty for an
// empty URL.
std::string DocumentNameOfUrl(std::string_view url);

// The name of a file in a report: its path (for a descriptor's path, the
// path of the file it is open on), in the bytes the system has it in.
std::string DocumentNameOfPath(const WChar* path);

// Whether `bytes` hold a byte other than white space (tab, line feed,
// carriage return, space) and NUL.
bool BytesHoldText(std::string_view bytes);

// Whether `text` holds a unit other than white space.
bool TextHoldsText(WStringView text);

// Logs at level 2 that the document `name` (a document of the caller's
// when empty) of `bytes` bytes read as `charset` gives no text; `why`, when
// not empty, is said in parentheses.
void ReportTextlessDocument(const std::string& name, size_t bytes, std::string_view charset, std::string_view why);

}  // namespace Toveld

// KvFormat: the formats this KeyView kit reads, recognised from a file's
// first bytes by a small table of signatures: a control file (KvScript),
// HTML (a document starting, after a byte-order mark and white space, with
// a doctype, <html>, <head>, <body> or <title>, any case), and plain text
// (no NUL or other control bytes but tab, line feed, form feed and
// carriage return in the first 4096 bytes). Anything else, an empty file
// included, is not recognised.
#pragma once

#include <cstdint>
#include <string>

namespace Toveld {

// The format values recognition reports; 0 is none.
enum class KvFormat : int32_t { None = 0, Text = 1, Html = 2, Script = 3 };

KvFormat RecognizeFormat(const std::string& bytes);

}  // namespace Toveld

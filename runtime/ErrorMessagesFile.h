// ErrorMessagesFile: fills the process-wide message catalogue from
// "ErrorMsgs.dat".
//
// The file is a sequence of records, one per error code from 0 on with no
// gaps: a VInt byte length, then that many bytes of UTF-8 text, the wide
// printf template of the code (record i goes under key i + 2). A record of
// length 0, or the end of the file, ends the catalogue. The server only
// reads the file; the build writes it (tools/MakeErrorMsgs.cc).
//
// Loading happens once, before worker threads start; the catalogue is only
// read afterwards.
#pragma once

#include "runtime/Directory.h"

namespace Toveld {

// Inserts the built-in templates (keys 0 and 1), then the records of
// "ErrorMsgs.dat" in `directory`. Insertion never replaces a key, so a
// second load changes nothing the first one set. A missing file, a file cut
// short (inside a record or right after one, without the 0-length end) or a
// record longer than the whole file writes "Warning Error Messages File Not
// Found" to the general log and keeps the records read before; codes
// without a text then get key 0's template. Other failures (out of memory)
// pass to the caller.
void LoadErrorMessages(Directory& directory);

}  // namespace Toveld

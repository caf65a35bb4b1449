// HostCallbackTable: the host's functions for a parser library, as the
// table handed to its ToveldInitializeDLL.
//
// Every entry may be called from any thread at any time the library is
// loaded, and never lets an exception out.
#pragma once

#include "parsers/ParserContract.h"

namespace Toveld {

// CreateDocument and CreateDocument2: new empty collection documents;
// OutputToLog and OutputToGeneralLog: the thread's log sink and the general
// log; GetTempDirectory: the server's temporary folder; ParseHtmlFile: the
// registry's "text/html" parser.
HostCallbacks MakeHostCallbacks();

}  // namespace Toveld

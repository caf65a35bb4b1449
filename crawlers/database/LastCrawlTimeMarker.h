// LastCrawlTimeMarker: the marker "[[LCT]]" of a database crawler's
// statement, which stands for the crawler's last crawl time so that the
// statement can select the rows changed since.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

// `sql` with its first "[[LCT]]" replaced by the ODBC timestamp
// "{ts 'YYYY-MM-DD hh:mm:ss'}" of `lastCrawlTime` (seconds since 1970) in
// UTC; later markers stay. `*found` tells whether there was one.
WString ReplaceLastCrawlTimeMarker(const WString& sql, int32_t lastCrawlTime, bool* found);

}  // namespace Toveld

/*
 * Splices a time into a statement as literal text, and hands back a statement without the marker
 * unchanged.
 */
#include "crawlers/database/LastCrawlTimeMarker.h"

#include <ctime>

#include "runtime/Format.h"

namespace Toveld {

WString ReplaceLastCrawlTimeMarker(const WString& sql, int32_t lastCrawlTime, bool* found) {
  constexpr WStringView kMarker = u"[[LCT]]";
  const size_t position = sql.find(kMarker);
  *found = position != WString::npos;
  if (!*found) return sql;
  const time_t seconds = lastCrawlTime;
  struct tm utc = {};
  gmtime_r(&seconds, &utc);
  // struct tm counts years from 1900 and months from 0, so a time of 0 gives {ts '1970-01-01
  // 00:00:00'}.
  const WString stamp = FormatWide(u"{ts '%d-%02d-%02d %02d:%02d:%02d'}", utc.tm_year + 1900, utc.tm_mon + 1,
                                   utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  WString statement = sql;
  statement.replace(position, kMarker.size(), stamp);
  return statement;
}

}  // namespace Toveld

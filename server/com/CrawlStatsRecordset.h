// CrawlStatsRecordset: a crawler's statistics as the one-row recordset of
// a crawler object's GetCrawlStats.
//
// The columns are "StartTime" and "EndTime" (adDate: TimeToDate of entries
// 0 and 1, passed as VT_R8; 0.0 for a crawler that never ran), then the
// kind's counter columns (adInteger, each the entry it names, as VT_I4),
// every defined size -1. Entries no column names are not shown.
//
// Thread-safety: any thread; `statistics` is a copy the caller owns.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/ado/AdoRecordset.h"

namespace Toveld {

struct CounterColumn {
  const char* name;
  int entry;
};

// The recordset, with one reference, goes to `*out` (null when it raises
// ComError).
void CrawlStatsRecordset(const int32_t* statistics, std::initializer_list<CounterColumn> counters, Recordset** out);

}  // namespace Toveld

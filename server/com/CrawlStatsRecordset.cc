/*
 * Builds a one-row recordset from two parallel lists, the columns and their values, which must
 * agree in order and length. `*out` is set last, so an exception on the way leaves it null.
 */
#include "server/com/CrawlStatsRecordset.h"

#include <vector>

#include "platform/automation/Variant.h"
#include "platform/com/ComPtr.h"
#include "server/com/ComTime.h"
#include "server/com/Recordsets.h"

namespace Toveld {

void CrawlStatsRecordset(const int32_t* statistics, std::initializer_list<CounterColumn> counters, Recordset** out) {
  *out = nullptr;
  std::vector<RecordsetColumn> columns = {{"StartTime", adDate, -1}, {"EndTime", adDate, -1}};
  std::vector<VARIANT> values(2 + counters.size());
  for (VARIANT& value : values) VariantInit(&value);
  values[0].vt = VT_R8;
  values[0].dblVal = TimeToDate(statistics[0]);
  values[1].vt = VT_R8;
  values[1].dblVal = TimeToDate(statistics[1]);
  size_t column = 2;
  for (const CounterColumn& counter : counters) {
    columns.push_back({counter.name, adInteger, -1});
    values[column].vt = VT_I4;
    // The entry is used as an index without a check, so it must lie inside the caller's array.
    values[column].lVal = statistics[counter.entry];
    ++column;
  }
  ComPtr<Recordset> recordset;
  CreateRecordset(recordset, columns.data(), static_cast<int16_t>(columns.size()));
  AddRecordsetRow(recordset.get(), values.data(), static_cast<int16_t>(values.size()));
  // This reference is the caller's; the ComPtr gives up its own on return.
  recordset->AddRef();
  *out = recordset.get();
}

}  // namespace Toveld

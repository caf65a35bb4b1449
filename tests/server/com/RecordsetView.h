// RecordsetView: what a client sees of a recordset: its columns (name, ADO
// type, defined size) and its rows, each value written as text (a BSTR as
// itself, "I2:<n>", "I4:<n>" and "R8:<%.10g>" for numbers, "DATE:<%.10g>" for dates, "BOOL:-1" and
// "BOOL:0" for booleans, "" for no value).
#pragma once

#include <string>
#include <vector>

#include "platform/ado/AdoRecordset.h"

namespace Toveld {

struct ColumnView {
  std::u16string name;
  DataTypeEnum type;
  int32_t definedSize;
  bool operator==(const ColumnView&) const = default;
};

class RecordsetView {
 public:
  // Fails the test when `recordset` is null or not open.
  explicit RecordsetView(Recordset* recordset) : recordset_(recordset) {}

  std::vector<ColumnView> Columns() const;
  std::vector<std::vector<std::u16string>> Rows() const;

 private:
  Recordset* recordset_;
};

}  // namespace Toveld

// Recordsets: the ADO recordsets that COM members hand to their clients:
// open, client-side, static recordsets held in memory.
//
// CreateRecordset replaces what `recordset` holds with a new open, empty
// recordset with those columns (each nullable, no value). AddRecordsetRow
// appends one row: AddNew, then each value that is not VT_EMPTY into the
// field of its index; the row is not committed with Update (the next
// AddNew commits it). Both raise ComError with the failing call's HRESULT.
//
// RecordsetOfList builds the recordset of a core list: a VT_BSTR column
// becomes adBSTR sized by its longest text in 16-bit units (at least 1),
// any integer column adInteger of defined size -1; each row's integers are
// passed as the column's VARIANT type (VT_I2: the low 16 bits).
//
// Thread-safety: a recordset is filled by one thread.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "platform/ado/AdoRecordset.h"
#include "platform/automation/Variant.h"
#include "platform/com/ComPtr.h"
#include "runtime/Text.h"

namespace Toveld {

struct RecordsetColumn {
  const char* name;
  DataTypeEnum type;
  int16_t definedSize;  // -1 stays -1
};

void CreateRecordset(ComPtr<Recordset>& recordset, const RecordsetColumn* columns, int16_t count);
void AddRecordsetRow(Recordset* recordset, const VARIANT* values, int16_t count);

struct ListColumn {
  const char* name;
  VARTYPE type;  // VT_BSTR, VT_I2 or VT_I4
};

using ListCell = std::variant<WString, int32_t>;

// The recordset, with one reference, goes to `*out` (null when it raises).
void RecordsetOfList(const std::vector<ListColumn>& columns, const std::vector<std::vector<ListCell>>& rows,
                     Recordset** out);

}  // namespace Toveld

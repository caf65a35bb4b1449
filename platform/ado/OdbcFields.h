// OdbcFields: the columns of an ODBC statement's result, as ADO's Fields,
// in the statement's order. Items are found by their number from 0 (VT_I2
// or VT_I4) or their name (VT_BSTR, without regard to ASCII case). The
// columns are the statement's: Append fails with adErrObjectOpen.
//
// Thread-safety: as the recordset's, whose reference count it shares.
#pragma once

#include <sql.h>

#include <memory>
#include <vector>

#include "platform/ado/AdoFields.h"
#include "platform/ado/OdbcField.h"

namespace Toveld {

class OdbcFields final : public Fields {
 public:
  // `owner` is the recordset, which counts the references and outlives the
  // list.
  explicit OdbcFields(IUnknown& owner) : owner_(owner) {}

  // Describes the result columns of `statement`, whose driver hands BLOB
  // values as text with `hexBlobs` (OdbcField.h); false when the driver
  // fails.
  bool Describe(SQLHSTMT statement, bool hexBlobs);
  // Reads every column of the statement's current row; false when the
  // driver fails.
  bool Read(SQLHSTMT statement);
  // No current record.
  void Clear();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override { return owner_.AddRef(); }
  uint32_t Release() override { return owner_.Release(); }
  HRESULT get_Count(int32_t* count) override;
  HRESULT get_Item(const VARIANT& index, Field** field) override;
  HRESULT Append(BSTR name, DataTypeEnum type, int32_t definedSize, FieldAttributeEnum attributes,
                 const VARIANT& value) override;

 private:
  IUnknown& owner_;
  std::vector<std::unique_ptr<OdbcField>> columns_;
};

}  // namespace Toveld

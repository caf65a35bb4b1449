// AdoTypes: the enumerations and result codes of the ADO object model
// (ActiveX Data Objects), with ADO's own names and numbers.
#pragma once

#include <cstdint>

#include "platform/HResult.h"

namespace Toveld {

enum DataTypeEnum : int32_t {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adUnsignedSmallInt = 18,
  adUnsignedInt = 19,
  adBigInt = 20,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

enum CursorLocationEnum : int32_t { adUseServer = 2, adUseClient = 3 };

enum CursorTypeEnum : int32_t {
  adOpenUnspecified = -1,
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3,
};

enum LockTypeEnum : int32_t {
  adLockUnspecified = -1,
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4,
};

enum FieldAttributeEnum : int32_t {
  adFldUnspecified = -1,
  adFldMayDefer = 0x2,
  adFldUpdatable = 0x4,
  adFldFixed = 0x10,
  adFldIsNullable = 0x20,
  adFldMayBeNull = 0x40,
  adFldLong = 0x80,
};

// What Field::get_Status says of the value at the current record.
enum FieldStatusEnum : int32_t {
  adFieldOK = 0,
  adFieldCantConvertValue = 2,
  adFieldIsNull = 3,
  adFieldDataOverflow = 6,
};

// Options of Connection::Open and Connection::Execute.
inline constexpr int32_t adOptionUnspecified = -1;
inline constexpr int32_t adCmdText = 1;

// The failures ADO reports.
inline constexpr HRESULT adErrInvalidArgument = MakeHResult(0x800A0BB9);
inline constexpr HRESULT adErrNoCurrentRecord = MakeHResult(0x800A0BCD);
inline constexpr HRESULT adErrItemNotFound = MakeHResult(0x800A0CC1);
inline constexpr HRESULT adErrObjectInCollection = MakeHResult(0x800A0D27);
inline constexpr HRESULT adErrObjectClosed = MakeHResult(0x800A0E78);
inline constexpr HRESULT adErrObjectOpen = MakeHResult(0x800A0E79);
inline constexpr HRESULT adErrDataOverflow = MakeHResult(0x800A0E89);

}  // namespace Toveld

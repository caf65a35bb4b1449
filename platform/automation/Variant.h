// Variant: VARIANT, the typed values of OLE Automation (late-bound
// arguments, recordset fields, array elements).
//
// The value's type is `vt` (the VT_ numbers of VarType.h); the union member
// of that type holds the value. A VARIANT owns its value: a VT_BSTR its
// string, a VT_ARRAY its SAFEARRAY, a VT_RECORD its record memory and a
// reference to its IRecordInfo, a VT_DISPATCH or VT_UNKNOWN one reference
// to its object. A VT_BYREF value points at storage it does not own.
//
// Thread-safety: none; a value is used by one thread.
#pragma once

#include <cstdint>

#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/automation/Bstr.h"
#include "platform/automation/VarType.h"

namespace Toveld {

class IRecordInfo;
struct SAFEARRAY;

// OLE Automation booleans: true is -1, false 0.
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// OLE Automation dates: days since 1899-12-30, the time of day as fraction.
using DATE = double;

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1;
  uint16_t wReserved2;
  uint16_t wReserved3;
  union {
    int32_t lVal;
    int16_t iVal;
    uint8_t bVal;
    double dblVal;
    DATE date;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    // The dispatch interface derives from IUnknown; only its reference
    // count is used here.
    IUnknown* pdispVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
    void* byref;
    struct {
      void* pvRecord;
      IRecordInfo* pRecInfo;
    };
  };
};

// Flag of VariantChangeType: booleans become "True" and "False" rather
// than "-1" and "0".
inline constexpr uint16_t VARIANT_ALPHABOOL = 0x2;

// Makes `value` VT_EMPTY without freeing anything.
void VariantInit(VARIANT* value);
// Frees what `value` owns and makes it VT_EMPTY. S_OK; E_INVALIDARG for a
// null value; DISP_E_BADVARTYPE (value untouched) for a type not listed
// in VarType.h.
HRESULT VariantClear(VARIANT* value);
// Clears `target`, then makes it a deep copy of `source`: strings, arrays
// (with their elements) and records are duplicated, objects get a
// reference more; VT_BYREF copies the pointer. On failure (E_OUTOFMEMORY,
// DISP_E_BADVARTYPE) `target` is left VT_EMPTY.
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// Converts `source` to type `vt` into `target` (which may be `source`):
// between VT_EMPTY, VT_I2, VT_I4, VT_UI1, VT_R8, VT_DATE, VT_BOOL and
// VT_BSTR. Text is read and written without regard to the process locale:
// numbers as C literals, dates as "YYYY-MM-DD[ hh:mm:ss]", booleans as
// "-1"/"0" (or "True"/"False" with VARIANT_ALPHABOOL; both are read back).
// VT_EMPTY gives 0, false or "". Failures leave `target` as it was:
// DISP_E_TYPEMISMATCH (VT_NULL to anything else, unreadable text, other
// types), DISP_E_OVERFLOW (a number out of the target's range),
// E_OUTOFMEMORY.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE vt);

}  // namespace Toveld

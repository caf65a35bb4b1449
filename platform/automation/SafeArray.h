// SafeArray: SAFEARRAY, the bounded arrays of OLE Automation, of VARIANT,
// BSTR, UI1 and records (VT_RECORD, described by an IRecordInfo).
//
// Dimensions are given left-most first when creating and indexing (a
// two-dimensional array of rows and columns is created {rows, columns} and
// indexed {row, column}); the left-most index varies fastest in memory, and
// `rgsabound` holds the bounds in reverse order, right-most first.
// Dimension numbers of the bound queries count from 1, left-most first.
// An array owns its elements: destroying it clears every element (strings,
// nested arrays in VARIANTs and records) and releases its IRecordInfo.
// Access and unaccess pair as locks; a locked array cannot be destroyed.
//
// Thread-safety: none; an array is used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/HResult.h"
#include "platform/automation/RecordInfo.h"
#include "platform/automation/VarType.h"

namespace Toveld {

struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};

struct SAFEARRAY {
  uint16_t cDims;
  uint16_t fFeatures;
  uint32_t cbElements;
  uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims entries, right-most dimension first
};

// A new zero-filled array of `vt` elements (VT_VARIANT, VT_BSTR, VT_UI1)
// with `dims` dimensions (1 or 2); null for another type, a count of
// dimensions out of range or when memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds);
// As SafeArrayCreate; for VT_RECORD `extra` is the IRecordInfo of the
// elements (the array takes its own reference) and the records start
// zero-filled.
SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds, void* extra);
// Clears every element and frees the array; null is ignored (S_OK).
// DISP_E_ARRAYISLOCKED while the array is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A deep copy of `source` in `*out` (null for a null source). On failure
// (E_OUTOFMEMORY) `*out` is null.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** out);
// Locks the array and gives its element memory; unlock with
// SafeArrayUnaccessData. E_UNEXPECTED when unaccessing an unlocked array.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Copies the element at `indices` into `*value` (a VARIANT, BSTR, byte or
// record of the element type; strings and records duplicated; what
// `*value` held is not freed). DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* indices, void* value);
// Replaces the element at `indices` by a copy of `*value` (a VARIANT*,
// a BSTR for VT_BSTR arrays, a byte, a record), freeing the old one.
// DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* value);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
uint32_t SafeArrayGetDim(SAFEARRAY* array);
// The element type; E_INVALIDARG for a null array.
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// The IRecordInfo of a VT_RECORD array, with a reference added.
HRESULT SafeArrayGetRecordInfo(SAFEARRAY* array, IRecordInfo** info);

}  // namespace Toveld

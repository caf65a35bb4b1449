// MakeRecordArray: a new one-dimensional, zero-filled SAFEARRAY of
// VT_RECORD with lower bound 0, whose elements are records of ToveldLib
// 1.0 described by the registered record information of `record`.
//
// An array already in `*array` is destroyed first. When the library's
// record is not registered the HRESULT of GetRecordInfoFromGuids is
// returned and `*array` stays null. The array belongs to the caller, who
// fills the elements between SafeArrayAccessData and SafeArrayUnaccessData.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/automation/SafeArray.h"

namespace Toveld {

HRESULT MakeRecordArray(SAFEARRAY** array, const GUID& record, uint32_t count);

}  // namespace Toveld

// RecordInfoRegistry: the record descriptions of the registered type
// libraries, found by library and record GUID (GetRecordInfoFromGuids).
//
// A type library's registration registers the IRecordInfo of each of its
// records under the library's LIBID and version; the registry keeps a
// reference until the record is unregistered. GetRecordInfoFromGuids
// hands out the description with a reference added:
// TYPE_E_LIBNOTREGISTERED when no record of that library and version is
// registered, TYPE_E_ELEMENTNOTFOUND when the library has no record of
// that GUID; `*info` is null on failure. The locale is not used.
//
// Thread-safety: any thread; the registry takes its own lock.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/automation/RecordInfo.h"
#include "platform/com/Dispatch.h"

namespace Toveld {

// Registers `info` under its own GUID, replacing an earlier registration
// of that record. E_POINTER for a null description.
HRESULT RegisterRecordInfo(REFGUID libid, uint16_t major, uint16_t minor, IRecordInfo* info);
// TYPE_E_ELEMENTNOTFOUND when the record is not registered.
HRESULT UnregisterRecordInfo(REFGUID libid, uint16_t major, uint16_t minor, REFGUID record);
HRESULT GetRecordInfoFromGuids(REFGUID libid, uint16_t major, uint16_t minor, LCID locale, REFGUID record,
                               IRecordInfo** info);

}  // namespace Toveld

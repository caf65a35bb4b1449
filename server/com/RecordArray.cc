/*
 * Creates record arrays for COM callers: it clears the old array, looks up the record's
 * description and then allocates, so a failed lookup leaves null behind.
 */
#include "server/com/RecordArray.h"

#include "platform/com/ComPtr.h"
#include "platform/com/RecordInfoRegistry.h"
#include "platform/com/ToveldGuids.h"

namespace Toveld {

HRESULT MakeRecordArray(SAFEARRAY** array, const GUID& record, uint32_t count) {
  if (*array != nullptr) {
    SafeArrayDestroy(*array);
    *array = nullptr;
  }
  ComPtr<IRecordInfo> info;
  const HRESULT found = GetRecordInfoFromGuids(LIBID_ToveldLib, 1, 0, 0, record, info.Out());
  if (FAILED(found)) return found;
  // The element count comes first, then the lower bound.
  SAFEARRAYBOUND bound{count, 0};
  *array = SafeArrayCreateEx(VT_RECORD, 1, &bound, info.get());
  return *array == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace Toveld

/*
 * Opens a script's summary set, checking the set's identifier before the script's failure code, so
 * another set is reported as not found even when the summary is scripted to fail.
 */
#include "platform/filtering/query/ScriptedPropertySets.h"

#include <new>

#include "platform/filtering/query/ScriptedPropertyStorage.h"

namespace Toveld {

HRESULT ScriptedPropertySets::Open(REFFMTID set, uint32_t, IPropertyStorage** storage) {
  if (storage == nullptr) return E_POINTER;
  *storage = nullptr;
  if (set != FMTID_SummaryInformation) return STG_E_FILENOTFOUND;
  if (FAILED(script_->summaryOpen)) return script_->summaryOpen;
  *storage = new (std::nothrow) ScriptedPropertyStorage(script_);
  return *storage ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Toveld

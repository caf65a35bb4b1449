/*
 * Answers a request for the property sets with a new object on the same script, counted apart from
 * the storage, and leaves other identifiers and a null pointer to Counted.
 */
#include "platform/filtering/query/ScriptedStorage.h"

#include <new>

#include "platform/filtering/PropertyStorage.h"
#include "platform/filtering/query/ScriptedPropertySets.h"

namespace Toveld {

HRESULT ScriptedStorage::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr || iid != IID_IPropertySetStorage) return Counted::QueryInterface(iid, object);
  *object = static_cast<IPropertySetStorage*>(new (std::nothrow) ScriptedPropertySets(script_));
  return *object ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Toveld

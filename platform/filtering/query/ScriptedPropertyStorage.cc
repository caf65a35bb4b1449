/*
 * Answers reads by number from the script's property list and hands the same script to each
 * enumeration.
 */
#include "platform/filtering/query/ScriptedPropertyStorage.h"

#include <new>

#include "platform/filtering/query/ScriptedPropertyEnumeration.h"

namespace Toveld {

HRESULT ScriptedPropertyStorage::ReadMultiple(uint32_t count, const PROPSPEC* specs, PROPVARIANT* values) {
  if (count > 0 && (specs == nullptr || values == nullptr)) return E_POINTER;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    // Done before any test, so a name or an unknown number leaves an empty value; S_FALSE tells
    // that nothing at all was found.
    PropVariantInit(&values[i]);
    if (specs[i].ulKind != PRSPEC_PROPID) continue;
    for (const ScriptProperty& property : script_->properties) {
      if (property.id != specs[i].propid) continue;
      if (!property.value.CopyTo(values[i])) {
        // Releases the copies made for earlier entries. It stops at i because this call has not
        // initialised the entries after it.
        for (uint32_t k = 0; k <= i; ++k) PropVariantClear(&values[k]);
        return E_OUTOFMEMORY;
      }
      found = true;
      break;
    }
  }
  return found ? S_OK : S_FALSE;
}

HRESULT ScriptedPropertyStorage::Enum(IEnumSTATPROPSTG** enumeration) {
  if (enumeration == nullptr) return E_POINTER;
  *enumeration = new (std::nothrow) ScriptedPropertyEnumeration(script_);
  return *enumeration ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Toveld

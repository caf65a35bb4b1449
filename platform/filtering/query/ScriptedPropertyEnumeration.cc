/*
 * Hands out a script's properties in batches, keeping its place between calls: with 3 properties
 * and a count of 2, the first call fills 2 and returns S_OK, the second fills 1 and returns
 * S_FALSE.
 */
#include "platform/filtering/query/ScriptedPropertyEnumeration.h"

namespace Toveld {

HRESULT ScriptedPropertyEnumeration::Next(uint32_t count, STATPROPSTG* entries, uint32_t* fetched) {
  if (count > 0 && entries == nullptr) return E_POINTER;
  uint32_t filled = 0;
  for (; filled < count && next_ < script_->properties.size(); ++filled, ++next_) {
    const ScriptProperty& property = script_->properties[next_];
    entries[filled] = STATPROPSTG{nullptr, property.id, property.value.type};
  }
  if (fetched) *fetched = filled;
  return filled == count ? S_OK : S_FALSE;
}

}  // namespace Toveld

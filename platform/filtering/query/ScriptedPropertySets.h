// ScriptedPropertySets: the property sets of a ScriptedStorage: only the
// summary information set, which opens as the script says.
//
// Thread-safety: one thread uses the object.
#pragma once

#include <memory>

#include "platform/filtering/PropertyStorage.h"
#include "platform/filtering/Storage.h"
#include "platform/filtering/query/Counted.h"
#include "platform/filtering/query/FilterScript.h"

namespace Toveld {

class ScriptedPropertySets final : public Counted<IPropertySetStorage, IID_IPropertySetStorage> {
 public:
  explicit ScriptedPropertySets(std::shared_ptr<const FilterScript> script) : script_(std::move(script)) {}

  // The script's summary failure code, or its summary properties;
  // STG_E_FILENOTFOUND for any other set.
  HRESULT Open(REFFMTID set, uint32_t mode, IPropertyStorage** storage) override;

 private:
  ~ScriptedPropertySets() override = default;

  const std::shared_ptr<const FilterScript> script_;
};

}  // namespace Toveld

// ScriptedPropertyStorage: the summary information set of a
// ScriptedStorage: the script's properties.
//
// Thread-safety: one thread uses the object.
#pragma once

#include <memory>

#include "platform/filtering/PropertyStorage.h"
#include "platform/filtering/query/Counted.h"
#include "platform/filtering/query/FilterScript.h"

namespace Toveld {

class ScriptedPropertyStorage final : public Counted<IPropertyStorage, IID_IPropertyStorage> {
 public:
  explicit ScriptedPropertyStorage(std::shared_ptr<const FilterScript> script) : script_(std::move(script)) {}

  // Properties by number only; a name reads as missing.
  HRESULT ReadMultiple(uint32_t count, const PROPSPEC* specs, PROPVARIANT* values) override;
  HRESULT Enum(IEnumSTATPROPSTG** enumeration) override;

 private:
  ~ScriptedPropertyStorage() override = default;

  const std::shared_ptr<const FilterScript> script_;
};

}  // namespace Toveld

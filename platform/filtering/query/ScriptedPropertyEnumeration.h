// ScriptedPropertyEnumeration: the properties of a script's summary set,
// in the script's order, without names.
//
// Thread-safety: one thread uses the object.
#pragma once

#include <memory>

#include "platform/filtering/PropertyStorage.h"
#include "platform/filtering/query/Counted.h"
#include "platform/filtering/query/FilterScript.h"

namespace Toveld {

class ScriptedPropertyEnumeration final : public Counted<IEnumSTATPROPSTG, IID_IEnumSTATPROPSTG> {
 public:
  explicit ScriptedPropertyEnumeration(std::shared_ptr<const FilterScript> script) : script_(std::move(script)) {}

  HRESULT Next(uint32_t count, STATPROPSTG* entries, uint32_t* fetched) override;

 private:
  ~ScriptedPropertyEnumeration() override = default;

  const std::shared_ptr<const FilterScript> script_;
  size_t next_ = 0;
};

}  // namespace Toveld

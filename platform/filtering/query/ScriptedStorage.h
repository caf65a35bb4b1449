// ScriptedStorage: a script file that says it is a structured storage
// (FilterScript): its filter is the script's, and it offers the script's
// summary properties through IID_IPropertySetStorage.
//
// Thread-safety: one thread uses a storage.
#pragma once

#include <memory>

#include "platform/filtering/Storage.h"
#include "platform/filtering/query/Counted.h"
#include "platform/filtering/query/FilterScript.h"

namespace Toveld {

class ScriptedStorage final : public Counted<IStorage, IID_IStorage> {
 public:
  explicit ScriptedStorage(std::shared_ptr<const FilterScript> script) : script_(std::move(script)) {}

  // IStorage, IUnknown and IPropertySetStorage.
  HRESULT QueryInterface(REFIID iid, void** object) override;

  const std::shared_ptr<const FilterScript>& script() const { return script_; }

 private:
  ~ScriptedStorage() override = default;

  const std::shared_ptr<const FilterScript> script_;
};

}  // namespace Toveld

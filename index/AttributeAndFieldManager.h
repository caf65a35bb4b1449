// AttributeAndFieldManager: stand-in for the attribute registry interface
// until the index interfaces land.
#pragma once

#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class AttributeDefinition : public Referable<AtomicCounter> {
 public:
  WString name;
  int32_t type = 0;
  bool sortable = false;
  bool returnedWithResults = false;
  bool tokenized = false;
  bool indexed = false;
  int32_t dimension = 0;
};

class AttributeAndFieldManager {
 public:
  virtual ~AttributeAndFieldManager() = default;
  virtual bool FindAttribute(WStringView name, Ref<AttributeDefinition>& definition) = 0;
};

}  // namespace Toveld

// IndexSettings: a collection's index options (stand-in until the index
// interfaces land).
#pragma once

#include <cstdint>

namespace Toveld {

class AttributeAndFieldManager;

struct IndexSettings {
  bool WantRelatedWords = true;
  int32_t ExtraDataSize = 0;
  bool IndexNoiseWords = true;
  bool UsesSentences = true;
  bool ReadOnly = false;
  bool AllowDuplicateDocuments = false;
  bool SaveDeltaInformation = false;
  AttributeAndFieldManager* attributeManager = nullptr;
};

}  // namespace Toveld

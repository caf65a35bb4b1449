// TopicInformation: one dimension value of a search result with the number
// of documents that carry it (or, for a selected value, 0).
//
// A plain value record, kept in the result's per-dimension lists.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/Text.h"

namespace Toveld {

struct TopicInformation {
  TopicInformation(WString name, int32_t topicId, int32_t documentCount)
      : name(std::move(name)), topicId(topicId), documentCount(documentCount) {}

  // The value's text.
  WString name;
  // The value's number among the collection's dimension values (1 or more).
  int32_t topicId;
  int32_t documentCount;
};

}  // namespace Toveld

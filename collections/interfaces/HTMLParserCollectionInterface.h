// HTMLParserCollectionInterface: a collection's start and end tags as an
// HTML parser would ask for them. The local collection implements it; the
// operations keep this order. Thread-safety: any thread.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

class HTMLParserCollectionInterface {
 public:
  virtual ~HTMLParserCollectionInterface() = default;
  // The `length` units at `text` are a known start tag (any case).
  virtual bool IsStartTag(const WChar* text, int32_t length) = 0;
  // The same for the end tags.
  virtual bool IsEndTag(const WChar* text, int32_t length) = 0;
  // At least one tag pair exists.
  virtual bool HasStartEndTags() = 0;
};

}  // namespace Toveld

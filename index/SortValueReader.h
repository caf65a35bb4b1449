// ISortValueReader: the per-document, per-attribute 32-bit sort values of an
// index, as the attribute comparison streams read them.
//
// The stored-data reader of an index derives from it. A reader belongs to one
// thread at a time (plain count).
#pragma once

#include <cstdint>

#include "runtime/Ref.h"

namespace Toveld {

class ISortValueReader : public Referable<int> {
 public:
  // The sort value of `document` for the attribute sort number `key`; 0 when
  // the index keeps none for that attribute.
  // REQUIRES: 0 <= document < the index's document-number bound.
  virtual int32_t GetSortValue(int document, uint16_t key) = 0;
};

}  // namespace Toveld

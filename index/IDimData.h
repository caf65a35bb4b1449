// IDimData: an index's dimension data, from which searches count how many
// documents carry each dimension value.
//
// One object is shared by every search of its segment, which take and drop
// references on several threads (interlocked count). The counting
// operations are declared with the search result records they fill.
#pragma once

#include <cstdint>

#include "runtime/Ref.h"

namespace Toveld {

class IDimData : public Referable<AtomicCounter> {
 public:
  // The collection's dimension count when the object was made.
  virtual int32_t GetDimensionCount() = 0;
  // The number of distinct dimension rows (0 without dimension data).
  virtual int32_t GetRowCount() = 0;
};

}  // namespace Toveld

// MultipleDimData: the dimension data of an index made of parts, over the
// parts' own dimension data: CountRows counts every part's rows into the
// caller's DimensionCounts, CountDocument passes the document to the part
// that holds it with the part's own number.
//
// Made by the index of parts on every GetDimData call, so it always holds
// the parts' current data. Shared like any IDimData (interlocked count);
// after construction it is only read, and the parts' objects take their
// own locks.
#pragma once

#include <cstdint>
#include <vector>

#include "index/multi/DocumentBases.h"
#include "index/IDimData.h"

namespace Toveld {

class MultipleDimData : public IDimData {
 public:
  // One entry per part in the index's order: the part's document-number
  // bound (above 0) and its dimension data (may be empty).
  void AddPart(int32_t maxDocument, Ref<IDimData> data);

  void CountRows(std::span<const SelectedValues> selected, std::span<const int32_t> selectedCounts,
                 int32_t dimensionsToTest, DimensionCounts& counts) override;
  void CountDocument(int32_t document, DimensionCounts& counts) override;
  // The largest dimension count of the parts.
  int32_t GetDimensionCount() override;
  // The sum of the parts' row counts.
  int32_t GetRowCount() override;

 private:
  DocumentBases bases_;
  std::vector<Ref<IDimData>> parts_;
};

}  // namespace Toveld

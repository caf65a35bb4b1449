// SegmentDimData: the dimension data of one segment, over its mapped ".dim"
// (distinct rows of dimension values with their live-document counts) and
// ".dmm" (each document's row); file layouts in DimensionFiles.h.
//
// The segment makes one on the first GetDimData call and keeps it until it
// is destroyed or drops its readers; searches share it (interlocked count).
// The dimension count is the segment's own, derived from its files
// (DimensionCountOf): a segment written before the collection gained a
// dimension keeps its narrower rows, and has no value (0) in the dimensions
// it lacks. The number of values per dimension comes with each caller's
// table (DimensionCounts), so the object never has to be remade when the
// collection gains values or dimensions.
//
// ".dim" is mapped writable (a shared mapping: writes reach the file)
// unless the segment is read-only; RemoveFromRow lowers a row's count in
// place. Counts are read and lowered atomically: a search may hold an
// older object over the same file (the segment drops and remakes its
// dimension data), so no lock of one object could order them. The row
// values and the map never change.
#pragma once

#include <cstdint>

#include "index/AttributeAndFieldManager.h"
#include "index/format/DimensionFiles.h"
#include "index/IDimData.h"
#include "runtime/Directory.h"

namespace Toveld {

class SegmentDimData : public IDimData {
 public:
  // Maps name + ".dim" (writable unless `readOnly`) and name + ".dmm"
  // (read-only). Without ".dim", or with an empty one, the object has no
  // rows, no dimension, and every operation does nothing. A ".dim" without
  // ".dmm" raises 12, a failed (or misaligned) mapping 28, files that fit
  // no row width (DimensionCountOf) or a row count beyond the int32 range
  // 15; nothing is kept then. `manager` is not owned and outlives the
  // object.
  SegmentDimData(Directory& directory, const WString& name, AttributeAndFieldManager* manager, bool readOnly);

  void CountRows(std::span<const SelectedValues> selected, std::span<const int32_t> selectedCounts,
                 int32_t dimensionsToTest, DimensionCounts& counts) override;
  // Raises 15 when the document's ".dmm" entry is not the start of a row.
  void CountDocument(int32_t document, DimensionCounts& counts) override;
  // The segment's own dimension count; 0 without rows.
  int32_t GetDimensionCount() override { return dimensions_; }
  int32_t GetRowCount() override { return rows_.RowCount(); }

  // The document's row; -1 without rows or for a document the map has no
  // entry for. Raises 15 as CountDocument.
  int32_t RowOf(int32_t document) const;
  // Lowers the live count of a row from RowOf by one in the mapped ".dim".
  // Nothing for -1, for a row whose count is already 0, or when ".dim" was
  // mapped read-only (a read-only segment changes no file). Never raises,
  // so a deletion looks the row up first and changes nothing on an error.
  void RemoveFromRow(int32_t row);
  // Whether RemoveFromRow can change the file.
  bool IsWritable() const { return writable_; }

  // The mapped rows and document map (empty without rows), for the merger,
  // which reads the value columns (never changed in place) and the map.
  const DimensionRows& Rows() const { return rows_; }
  const DimensionMap& Map() const { return map_; }

 private:
  AttributeAndFieldManager* manager_;
  int32_t dimensions_ = 0;
  bool writable_ = false;
  Ref<MappedFile> rowsFile_;
  Ref<MappedFile> mapFile_;
  DimensionRows rows_;
  DimensionMap map_;
};

}  // namespace Toveld

/*
 * Maps a segment's two dimension files once, at construction, and answers every later question
 * from the mapped memory. A counting pass walks the distinct rows instead of the documents: a row
 * that meets the selection lists its values with its live count as their weight. Lowering that
 * count is the one write made here, and the passes read the same place in the file, so a deletion
 * shows in later counts without a rebuild. A deletion first looks up the document's row, a step
 * that can raise, and then lowers the row, which cannot.
 */
#include "index/segment/SegmentDimData.h"

#include <algorithm>

#include "index/format/SegmentFileNames.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The whole file mapped; none for an empty file, which has nothing to map.
Ref<MappedFile> MapWhole(Directory& directory, const WString& name, bool readOnly, uint64_t& length) {
  length = directory.FileLength(name);
  if (length == 0) return nullptr;
  return directory.OpenMappedFile(name, readOnly);
}

uint8_t* DataOf(const Ref<MappedFile>& file) { return file ? file->Data() : nullptr; }

// Whether every selected value occurs in the set; both ascending.
bool SetHoldsAll(const std::vector<int32_t>& set, const int32_t* selected, int32_t count) {
  // Each search resumes at the last hit, as the ascending order allows. The hit is not stepped
  // over, so a value selected twice still passes. With the set {2, 5, 9}, {5, 9} passes, while for
  // {5, 7} the search for 7 stops at 9 and fails.
  auto it = set.begin();
  for (int32_t i = 0; i < count; ++i) {
    it = std::lower_bound(it, set.end(), selected[i]);
    if (it == set.end() || *it != selected[i]) return false;
  }
  return true;
}

}  // namespace

SegmentDimData::SegmentDimData(Directory& directory, const WString& name, AttributeAndFieldManager* manager,
                               bool readOnly)
    : manager_(manager) {
  const WString rowsName = SegmentFileName(name, kDimensionRowsExtension);
  if (!directory.FileExists(rowsName)) return;
  OutputToLog(3, "Memory Mapping DIM file");
  uint64_t rowsLength = 0;
  Ref<MappedFile> rowsFile = MapWhole(directory, rowsName, readOnly, rowsLength);
  OutputToLog(3, "DIM file Mapped");
  // The row width is derived from both files, so ".dmm" is mapped first.
  const WString mapName = SegmentFileName(name, kDimensionMapExtension);
  uint64_t mapLength = 0;
  Ref<MappedFile> mapFile = MapWhole(directory, mapName, true, mapLength);
  const int32_t dimensions = rowsFile ? DimensionCountOf(rowsLength, rowsName, DataOf(mapFile), mapLength, mapName) : 0;
  DimensionRows rows(DataOf(rowsFile), rowsLength, dimensions, rowsName);
  if (!rows.IsAligned()) throw ServerRuntimeError(kErrorMapView, rowsName);
  OutputToLog(3, "Number of DIM items %d.  Mapping DMN file", rows.RowCount());
  map_ = DimensionMap(DataOf(mapFile), mapLength, rows, mapName);
  rows_ = rows;
  dimensions_ = dimensions;
  // The tables were built on plain pointers into these mappings, so the mappings must live as long
  // as the object does.
  rowsFile_ = std::move(rowsFile);
  mapFile_ = std::move(mapFile);
  writable_ = !readOnly && rowsFile_;
}

void SegmentDimData::CountRows(std::span<const SelectedValues> selected, std::span<const int32_t> selectedCounts,
                               int32_t dimensionsToTest, DimensionCounts& counts) {
  const int32_t tested = static_cast<int32_t>(std::min<int64_t>(
      {dimensionsToTest, static_cast<int64_t>(selected.size()), static_cast<int64_t>(selectedCounts.size())}));
  for (int32_t row = 0; row < rows_.RowCount(); ++row) {
    bool passes = true;
    for (int32_t d = 0; d < tested && passes; ++d) {
      const int32_t count = std::min(selectedCounts[static_cast<size_t>(d)], kMaxSelectedValues);
      const SelectedValues& values = selected[static_cast<size_t>(d)];
      // No count, or a first value of 0, means that the dimension is not restricted.
      if (count <= 0 || values[0] == 0) continue;
      // A selection in a dimension the segment lacks rejects the row: with two dimensions stored
      // and 7 selected in the third, x is 0 and 7 == 0 fails.
      const int32_t x = d < dimensions_ ? rows_.Value(row, d) : 0;
      if (x >= 0) {
        passes = count == 1 && values[0] == x;
      } else {
        // A negative value names a set kept by the manager. The row must hold all the selected
        // values, and an unknown set fails.
        IdList set = manager_->GetIdList(x);
        passes = set && SetHoldsAll(*set, values.data(), count);
      }
    }
    // Read once, so that the listed values and the total agree even if a deletion lowers the count
    // meanwhile.
    const int32_t live = rows_.AtomicCount(row);
    if (!passes || live <= 0) continue;
    for (int32_t d = 0; d < dimensions_; ++d) counts.ListRowValue(*manager_, d, rows_.Value(row, d), live);
    counts.AddResults(live);
  }
}

void SegmentDimData::CountDocument(int32_t document, DimensionCounts& counts) {
  const int32_t row = RowOf(document);
  if (row < 0) return;
  for (int32_t d = 0; d < dimensions_; ++d) counts.ListRowValue(*manager_, d, rows_.Value(row, d), 1);
}

int32_t SegmentDimData::RowOf(int32_t document) const {
  if (rows_.RowCount() == 0) return -1;
  return map_.RowOf(document);
}

void SegmentDimData::RemoveFromRow(int32_t row) {
  // The mapping may be read-only, where a write would fault, so the flag is tested before the row
  // is touched.
  if (writable_ && row >= 0) rows_.LowerCount(row);
}

}  // namespace Toveld

/*
 * Counts documents per dimension value: the selection turns the filter text into table marks and
 * value lists, CountRows works through the index data with them, and the selection then orders the
 * lists and logs the full ones.
 */
#include "search/results/DimensionCounting.h"

#include "index/DimensionCounts.h"
#include "index/IDimData.h"
#include "search/results/DimensionSelection.h"

namespace Toveld {

bool CountDimensions(SearchHost& host, const QueryRequest& request, SearchResultSet& results) {
  Ref<IIndex> index = host.GetIndexManager().GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0) return true;
  Ref<IDimData> data = index->GetDimData();
  if (!data) return true;
  AttributeAndFieldManager& manager = host.GetAttributeManager();
  const int32_t dimensions = manager.GetDimensionCount();
  DimensionSelection selection(dimensions, manager.GetNumberedValueCount());
  results.numberOfResults = 0;
  selection.SelectForCounting(host, request.topicFilters, results);
  // Built only after SelectForCounting, which marks the selected values in the table and sizes
  // topicsResults.
  DimensionCounts counts(selection.Table(), selection.ValuesPerDimension(), results.numberOfResults,
                         results.topicsResults);
  data->CountRows(selection.SelectedValueLists(), selection.SelectedCounts(), dimensions, counts);
  selection.OrderResults(results);
  DimensionSelection::ReportFullLists(results);
  return true;
}

}  // namespace Toveld

/*
 * Reads filter text into the values selected per dimension and keeps the table that counting works
 * with. Scan parses the text and hands each number in range to a callback, which marks it through
 * MarkSelected and lists it in the results. Dimensions and values count from 1, the table and
 * lists from 0. A selecting method must run first, since it sizes the result lists that the later
 * methods order, clear or report.
 */
#include "search/results/DimensionSelection.h"

#include <algorithm>

#include "index/DimensionCounts.h"
#include "index/ReservedTerms.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

// Negative sizes become 0 before the cast to size_t, which would turn them into huge ones. table_
// is sized from dimensions_ and values_, so the class must declare both before it.
DimensionSelection::DimensionSelection(int32_t dimensions, int32_t values)
    : dimensions_(std::max(dimensions, 0)),
      values_(std::max(values, 0)),
      table_(static_cast<size_t>(dimensions_) * static_cast<size_t>(values_), 0),
      selected_(static_cast<size_t>(dimensions_), SelectedValues{}),
      selectedCounts_(static_cast<size_t>(dimensions_), 0) {}

// A name before a bar sets the dimension for the numbers after it, up to the next name. In
// topic|n:3;7 the bar is at index 5, the letter n asks for order by count, the colon at 7 is
// skipped, and 3 and 7 go to onValue. Values are handed on while reading, so an error at a later
// name leaves earlier ones marked.
template <typename OnValue>
void DimensionSelection::Scan(SearchHost& host, WStringView text, OnValue onValue) {
  int32_t dimension = 1;
  size_t segmentStart = 0;
  for (size_t i = 0;; ++i) {
    const bool atEnd = i == text.size();
    const WChar unit = atEnd ? u'\0' : text[i];
    // A bar after an overlong segment does not end it: the segment runs on to the next colon,
    // semicolon or end and is dropped there.
    if (unit == u'|' && i - segmentStart < kMaxSegmentLength) {
      dimension = DimensionOf(host, text.substr(segmentStart, i - segmentStart));
      if (i + 1 == text.size()) return;
      const WChar letter = text[i + 1];
      if (letter == u'a' || letter == u'A') orders_[static_cast<size_t>(dimension - 1)] = kByText;
      if (letter == u'n' || letter == u'N') orders_[static_cast<size_t>(dimension - 1)] = kByCount;
      if (i + 2 == text.size()) return;
      // The unit after the letter separates it from the values.
      i += 2;
      segmentStart = i + 1;
      continue;
    }
    if (!atEnd && unit != u':' && unit != u';') continue;
    if (i - segmentStart < kMaxSegmentLength) {
      const int32_t value = ParseInt32(text.substr(segmentStart, i - segmentStart));
      if (value >= 1 && value <= values_) onValue(dimension, value);
    }
    if (atEnd) return;
    segmentStart = i + 1;
  }
}

int32_t DimensionSelection::DimensionOf(SearchHost& host, WStringView name) const {
  const Ref<AttributeDefinition> definition = host.GetAttribute(name);
  if (definition->dimension <= 0) throw ServerRuntimeError(kErrorNotADimension, WString(name));
  // The number later indexes orders_ and the table without another check.
  if (definition->dimension > std::min(dimensions_, kMaxDimensions)) {
    throw ServerRuntimeError(kErrorDimensionSelection, WString(name), kMaxSelectedValues,
                             std::min(dimensions_, kMaxDimensions));
  }
  return definition->dimension;
}

// Rows are dimensions: with 100 values, dimension 2 and value 5 give index 104. Neither argument
// is checked here.
uint16_t& DimensionSelection::Entry(int32_t dimension, int32_t value) {
  return table_[static_cast<size_t>(dimension - 1) * static_cast<size_t>(values_) + static_cast<size_t>(value - 1)];
}

bool DimensionSelection::MarkSelected(AttributeAndFieldManager& manager, int32_t dimension, int32_t value) {
  uint16_t& entry = Entry(dimension, value);
  // A repeated value returns before the limit test, so it takes no second place and raises no
  // error.
  if (entry == DimensionCounts::kSelected) return false;
  int32_t& distinct = selectedCounts_[static_cast<size_t>(dimension - 1)];
  if (distinct == kMaxSelectedValues) {
    throw ServerRuntimeError(kErrorDimensionSelection, manager.GetDimensionName(dimension), kMaxSelectedValues,
                             std::min(dimensions_, kMaxDimensions));
  }
  selected_[static_cast<size_t>(dimension - 1)][static_cast<size_t>(distinct++)] = value;
  entry = DimensionCounts::kSelected;
  return true;
}

void DimensionSelection::GiveLists(SearchResultSet& results) const {
  results.topicsResults.assign(static_cast<size_t>(dimensions_), {});
  results.topicsSelected.assign(static_cast<size_t>(dimensions_), {});
}

void DimensionSelection::SelectForSearch(SearchHost& host, WStringView text, SearchResultSet& results) {
  GiveLists(results);
  AttributeAndFieldManager& manager = host.GetAttributeManager();
  Scan(
      host, text,
      [&](int32_t dimension, int32_t value) {
        // The result is ignored: a repeated value is marked once but listed and given a term each
        // time.
        MarkSelected(manager, dimension, value);
        const WString valueText = manager.GetNumberedValueEntry(value).text;
        results.topicsSelected[static_cast<size_t>(dimension - 1)].emplace_back(valueText, value, 0);
        terms_.push_back(DimensionTermPrefix(manager.GetDimensionName(dimension)) + ToLower(valueText));
      });
}

void DimensionSelection::SelectForCounting(SearchHost& host, WStringView text, SearchResultSet& results) {
  GiveLists(results);
  AttributeAndFieldManager& manager = host.GetAttributeManager();
  Scan(
      host, text,
      [&](int32_t dimension, int32_t value) {
        if (!MarkSelected(manager, dimension, value)) return;
        const WString valueText = manager.GetNumberedValueEntry(value).text;
        results.topicsSelected[static_cast<size_t>(dimension - 1)].emplace_back(valueText, value, 0);
      });
  for (size_t d = 0; d < selected_.size(); ++d) {
    // Sorts only the places in use, so unused ones do not mix with the values. The text 9;2;5
    // gives 2, 5, 9 here, while topicsSelected keeps the order of the text.
    std::sort(selected_[d].begin(), selected_[d].begin() + selectedCounts_[d]);
  }
}

void DimensionSelection::ForgetCounts(SearchResultSet& results) {
  for (uint16_t& entry : table_) {
    // Selected marks survive, so counting can start again without reading the text again.
    if (entry != DimensionCounts::kSelected) entry = 0;
  }
  for (std::vector<TopicInformation>& list : results.topicsResults) list.clear();
}

void DimensionSelection::OrderResults(SearchResultSet& results) const {
  const size_t ordered = std::min({results.topicsResults.size(), static_cast<size_t>(dimensions_),
                                   static_cast<size_t>(kMaxDimensions)});
  for (size_t d = 0; d < ordered; ++d) {
    std::vector<TopicInformation>& list = results.topicsResults[d];
    if (orders_[d] == kByCount) {
      // Largest count first; values with equal counts come in no fixed order.
      std::sort(list.begin(), list.end(), [](const TopicInformation& a, const TopicInformation& b) {
        return a.documentCount > b.documentCount;
      });
    } else {
      std::sort(list.begin(), list.end(),
                [](const TopicInformation& a, const TopicInformation& b) { return a.name < b.name; });
    }
  }
}

void DimensionSelection::ReportFullLists(const SearchResultSet& results) {
  for (size_t d = 0; d < results.topicsResults.size(); ++d) {
    if (results.topicsResults[d].size() < DimensionCounts::kLastPlace) continue;
    // topicNames may be shorter than the lists; the message then carries an empty name.
    const WString name = d < results.topicNames.size() ? results.topicNames[d] : WString();
    OutputToLog(1, "The counts of dimension %ls list only its first %d values; documents with later values are not counted",
                name, static_cast<int32_t>(DimensionCounts::kLastPlace));
  }
}

}  // namespace Toveld

// SearchArrays: the arrays in which the COM front hands out the lists of a
// search's result set and of a collection (topics, languages, summaries).
// All have lower bounds 0; every text is a new BSTR.
//
// StringArray: one-dimensional, VT_BSTR, one element per text.
// WordArray: one-dimensional, VT_VARIANT, one VT_BSTR per text.
// TopicArray: (D, 3) of VT_VARIANT for the D dimensions: the name; a (M, 3)
// array of each value found (name, topic id, document count); a (K, 2)
// array of each value selected (name, topic id).
// ClusterArray: one-dimensional, VT_VARIANT, one word array per cluster.
// NameIdArray: (N, 2) of VT_VARIANT: each topic's name and id.
// ShortArray: one-dimensional, VT_VARIANT, the low 16 bits of each number
// as VT_I2.
//
// Each raises ComError{E_OUTOFMEMORY} when an array cannot be made; the
// caller owns the array returned.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/automation/SafeArray.h"
#include "runtime/Text.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

SAFEARRAY* StringArray(const std::vector<WString>& texts);
SAFEARRAY* WordArray(const std::vector<WString>& texts);
SAFEARRAY* TopicArray(const SearchResultSet& results);
SAFEARRAY* ClusterArray(const SearchResultSet& results);
SAFEARRAY* NameIdArray(const std::vector<TopicInformation>& topics);
SAFEARRAY* ShortArray(const std::vector<int32_t>& numbers);

}  // namespace Toveld

// ToveldLibRecords: the records of the type library ToveldLib as the C++
// structs of this build, the memory that record arrays and the COM members
// pass. Enumeration fields are 32-bit integers of their enumeration's
// values; a record owns the strings and arrays of its fields (see
// RecordInfo.h). The library's 32-bit layout of each is in its description
// (ToveldLib.h).
#pragma once

#include <cstdint>

#include "platform/automation/Bstr.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"

namespace Toveld::ToveldLib {

struct Query2 {
  BSTR query;
  BSTR filters;
  int32_t queryLanguage;  // Language
  int32_t SortCriteria;   // SortCriteria
  BSTR sortAttribute;
  int32_t type;           // QueryType
  int32_t SortDirection;  // SortDirection
  VARIANT_BOOL wantsTopics;
  BSTR dimensionFilters;
  VARIANT_BOOL clusterResults;
  int16_t numPassagesToReturn;
  VARIANT_BOOL useThesaurus;
  int32_t filterId;
  int32_t filterContext;
};

struct DocAttribute {
  BSTR Name;
  BSTR value;
  int32_t type;  // AttributeType
};

struct Result {
  double score;
  SAFEARRAY* bestPassages;  // of BSTR
  SAFEARRAY* attributes;    // of DocAttribute
};

struct QuerySearchResults {
  int32_t NumResults;
  BSTR query;
  SAFEARRAY* RelatedWords;  // of BSTR
  SAFEARRAY* QueryWords;    // of BSTR
  SAFEARRAY* Results;       // of Result
  SAFEARRAY* topicInfo;     // of VARIANT, two dimensions
  SAFEARRAY* Clusters;      // of VARIANT, two dimensions
};

struct WordDataPair {
  int32_t wordIndex;
  int32_t dataOffset;
};

struct CollectionInfo {
  BSTR collectionName;
  int32_t Status;  // CollectionStatus
};

}  // namespace Toveld::ToveldLib

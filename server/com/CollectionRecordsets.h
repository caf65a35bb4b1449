// CollectionRecordsets: the recordsets in which the COM collection object
// hands out a collection's lists, one row per item in the list's order.
//
// AttributeRecordset: "AttributeName", "SearchName" (adVarWChar, 250),
// "Type" (adInteger), "Sortable", "Returned", "Tokenized", "Searchable"
// (adBoolean), "Dimension" (adInteger, 0 for no dimension).
// CrawlerStatusRecordset: "CrawlerName" (adVarWChar, 256), "Status" and
// "Type" (adInteger, passed as the low 16 bits), "LCT" and "NCT" (adDate,
// 0.0 for no time).
// TagRecordset: "start_tag" and "end_tag" (adVarWChar, 256).
// CategoryRecordset: "Category" (adVarChar, 256) and "Score" (adDouble).
// PartitionRecordset: "ID" (low 16 bits), "Location" (adVarWChar, 256),
// "NumDocs", "NumSegments", "NumCached", "Status" (low 16 bits but for
// "NumDocs"), all numbers adInteger.
//
// A text longer than its column's size is cut to the size (never inside a
// surrogate pair) rather than failing the list. Numbers have the defined
// size -1. Each stores the recordset, with one reference, in `*out` (null
// when it raises ComError).
//
// Thread-safety: any thread; the lists are the caller's copies.
#pragma once

#include <vector>

#include "collections/interfaces/Collection.h"
#include "index/AttributeAndFieldManager.h"
#include "index/PartitionInformation.h"
#include "platform/ado/AdoRecordset.h"
#include "runtime/Ref.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

void AttributeRecordset(const std::vector<Ref<AttributeDefinition>>& definitions, Recordset** out);
void CrawlerStatusRecordset(const std::vector<CrawlerInfo>& crawlers, Recordset** out);
void TagRecordset(const std::vector<StartEndTagPair>& pairs, Recordset** out);
void CategoryRecordset(const std::vector<CategoryScore>& categories, Recordset** out);
void PartitionRecordset(const std::vector<PartitionInformation>& partitions, Recordset** out);

}  // namespace Toveld

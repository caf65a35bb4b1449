// RemoteRecords: the records of the remote collection protocol as they
// travel in XDR words, written by the answering side and read by the
// requesting side (and the other way round for the arguments).
//
// Layouts (fields in wire order; "list" is a count word, then the elements):
//   AttributeDefinition  name, search name, int type, bool sortable, bool
//                        returned with results, bool tokenized, bool
//                        searchable, int dimension (owners, sort key: not
//                        carried)
//   DocAttribute         name, value text, int type
//   PartitionInformation int id, location, int documents, int segments,
//                        int cached, int status
//   CrawlerInfo          name, int type, int status, int last crawl time,
//                        int next scheduled time
//   CrawlSchedule        int type, param, hour, minute, schedule id
//   directory statistics 11 ints: entries 1, 4, 5, 2, 6, 7, 3, 0, 10, 9, 11
//                        of the 12-entry array (entry 8 not carried, read 0)
//   search hit           list of passages, int hit count, double score,
//                        list of DocAttribute
//   search request       query, filter, topic filters, int language, int
//                        sort criteria, int sort direction, int query type,
//                        bool wants topics, sort attribute, bool cluster
//                        results, int start, int count
//   search results       int result count, list of hits, list related
//                        words, list query words, list of lists of topics
//                        (results), list of lists of topics (selected),
//                        list topic names, list of lists of cluster labels
//
// Readers clear their target list, then append; a stream that fails in the
// middle leaves the list cleared again and the stream failed. The counts
// come from the peer: a count above kMaxListElements raises 31 before
// anything is read or reserved, so that a broken or hostile peer cannot make
// the reader allocate or loop without bound (the request stream then closes
// the connection). Each reader returns whether the stream is still good.
#pragma once

#include <cstdint>
#include <vector>

#include "collections/interfaces/Collection.h"
#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "index/AttributeAndFieldManager.h"
#include "index/PartitionInformation.h"
#include "runtime/Ref.h"
#include "runtime/XdrStream.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// The most elements a list on the wire may announce.
inline constexpr uint32_t kMaxListElements = 1'000'000;

// The size of the directory crawler's statistics array, and how many of its
// entries travel.
inline constexpr int32_t kDirectoryStatisticsEntries = kDirectoryCrawlStatistics.count;
inline constexpr int32_t kWireStatisticsEntries = 11;

// The reply's status word 4 (success; the results follow).
void WriteSuccess(Util::oXDR_Stream& out);
// The reply of an operation without a result: the status 4 and the word 0.
void WriteNoResult(Util::oXDR_Stream& out);
void WriteBool(Util::oXDR_Stream& out, bool value);
void WriteInt(Util::oXDR_Stream& out, int32_t value);
void XDRWriteIntVector(Util::oXDR_Stream& out, const std::vector<int32_t>& values);
void WriteStringList(Util::oXDR_Stream& out, const std::vector<WString>& texts);
void WriteAttributeDefinition(Util::oXDR_Stream& out, const AttributeDefinition& definition);
void WriteAttributeDefinitions(Util::oXDR_Stream& out, const std::vector<Ref<AttributeDefinition>>& definitions);
// PartitionInformation, one record.
void WriteRecordA(Util::oXDR_Stream& out, const PartitionInformation& partition);
// CrawlerInfo, one record.
void WriteRecordB(Util::oXDR_Stream& out, const CrawlerInfo& crawler);
void XdrWriteCrawlSchedule(Util::oXDR_Stream& out, const CrawlSchedule& schedule);
// The 11 carried entries of a 12-entry directory statistics array.
void XdrWriteCrawlStatistics(Util::oXDR_Stream& out, const int32_t* statistics);
void WriteSearchRequest(Util::oXDR_Stream& out, const QueryRequest& request, int32_t start, int32_t count);
void WriteSearchResults(Util::oXDR_Stream& out, const SearchResultSet& results);

// Raises 31 when `count` is above kMaxListElements.
bool ReadListCount(Util::iXDR_Stream& in, uint32_t& count);
bool ReadIntList(Util::iXDR_Stream& in, std::vector<int32_t>& values);
bool ReadStringList(Util::iXDR_Stream& in, std::vector<WString>& texts);
bool ReadAttributeDefinition(Util::iXDR_Stream& in, AttributeDefinition& definition);
bool ReadAttributeDefinitions(Util::iXDR_Stream& in, std::vector<Ref<AttributeDefinition>>& definitions);
bool ReadPartitions(Util::iXDR_Stream& in, std::vector<PartitionInformation>& partitions);
bool ReadCrawlerInfos(Util::iXDR_Stream& in, std::vector<CrawlerInfo>& crawlers);
bool ReadCrawlSchedules(Util::iXDR_Stream& in, std::vector<CrawlSchedule>& schedules);
// Fills all 12 entries of `statistics` (entry 8 with 0).
bool ReadCrawlStatistics(Util::iXDR_Stream& in, int32_t* statistics);
// Fills the fields the request carries; the others keep their values.
bool ReadSearchRequest(Util::iXDR_Stream& in, QueryRequest& request, int32_t& start, int32_t& count);
// Fills the fields the results carry; the query echo and the spelling texts
// keep their values.
bool ReadSearchResults(Util::iXDR_Stream& in, SearchResultSet& results);

}  // namespace Toveld

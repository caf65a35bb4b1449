/*
 * Turns the records of the remote protocol into XDR words and back, with a writer for the sending
 * side and a reader for the receiving one. The wire names no fields, so a reader must take them in
 * exactly the order its writer put them. Lists without null entries go through WriteList and
 * ReadList, which carry the count first. Record readers ignore the results of their earlier reads:
 * they rely on a failed stream staying failed, so that the last read answers for the whole record.
 * No state is kept between calls.
 */
#include "collections/remote/RemoteRecords.h"

#include <bit>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

using Util::iXDR_Stream;
using Util::oXDR_Stream;

// The directory crawler's statistics in the order they travel (entries 1,
// 4, 5, 2, 6, 7, 3, 0, 10, 9, 11); the duplicate count (entry 8) does not.
constexpr CrawlStatisticsLayout kLayout = kDirectoryCrawlStatistics;
// Both XdrWriteCrawlStatistics and ReadCrawlStatistics walk this one table, so the two directions
// cannot drift apart. The values are indexes into the caller's array: the fourth word on the wire
// is entry 2, the new documents.
constexpr int32_t kWireStatisticsOrder[kWireStatisticsEntries] = {
    kLayout.endTime,        kLayout.changedDocuments, kLayout.deletedDocuments,   kLayout.newDocuments,
    kLayout.processedFiles, kLayout.seenFiles,        kLayout.unchangedDocuments, kLayout.startTime,
    kLayout.errors,         kLayout.parsingErrors,    kLayout.directories};
constexpr int32_t kUncarriedStatistic = kLayout.duplicateDocuments;

// `writeOne` must write exactly what the matching `readOne` takes, since nothing on the wire
// separates elements. An empty list is the single word 0.
template <typename T, typename WriteOne>
void WriteList(oXDR_Stream& out, const std::vector<T>& list, WriteOne writeOne) {
  out.WriteU32(static_cast<uint32_t>(list.size()));
  for (const T& element : list) writeOne(out, element);
}

// `readOne(in, list)` appends one element and returns whether the stream is
// still good.
template <typename T, typename ReadOne>
bool ReadList(iXDR_Stream& in, std::vector<T>& list, ReadOne readOne) {
  list.clear();
  uint32_t count = 0;
  if (!ReadListCount(in, count)) return false;
  // Nothing is reserved from the announced count; the list grows only as elements are read, and a
  // stream that ends early stops the loop at the first failed element.
  for (uint32_t i = 0; i < count; ++i) {
    if (!readOne(in, list)) {
      // The failed element may already have been appended half filled, so the whole list is
      // dropped rather than its last entry.
      list.clear();
      return false;
    }
  }
  return true;
}

// The bit pattern travels, not a rounded text, so the score comes back bit for bit. 1.0 goes out
// as 0x3FF0000000000000.
void WriteDouble(oXDR_Stream& out, double value) { out.WriteU64(std::bit_cast<uint64_t>(value)); }

bool ReadDouble(iXDR_Stream& in, double& value) {
  uint64_t bits = 0;
  const bool good = in.ReadU64(bits);
  value = std::bit_cast<double>(bits);
  return good;
}

void WriteTopic(oXDR_Stream& out, const TopicInformation& topic) {
  out.WriteString(topic.name);
  WriteInt(out, topic.topicId);
  WriteInt(out, topic.documentCount);
}

// Reads into locals and appends only once the last field has arrived, so a broken topic never
// enters the list.
bool ReadTopic(iXDR_Stream& in, std::vector<TopicInformation>& topics) {
  WString name;
  int32_t topicId = 0;
  int32_t documentCount = 0;
  in.ReadString(name);
  in.ReadInt(topicId);
  if (!in.ReadInt(documentCount)) return false;
  topics.emplace_back(std::move(name), topicId, documentCount);
  return true;
}

// Two levels of counts: the lists {{a, b}, {}} go out as 2, then 2, a, b, then 0.
void WriteTopicLists(oXDR_Stream& out, const std::vector<std::vector<TopicInformation>>& lists) {
  WriteList(out, lists, [](oXDR_Stream& o, const std::vector<TopicInformation>& topics) {
    WriteList(o, topics, WriteTopic);
  });
}

bool ReadTopicLists(iXDR_Stream& in, std::vector<std::vector<TopicInformation>>& lists) {
  return ReadList(in, lists, [](iXDR_Stream& i, std::vector<std::vector<TopicInformation>>& l) {
    // The inner list is appended empty and filled in place. If it fails it clears itself and
    // returns false, and the outer ReadList then drops the lists read before it.
    return ReadList(i, l.emplace_back(), ReadTopic);
  });
}

bool ReadOneString(iXDR_Stream& in, std::vector<WString>& texts) { return in.ReadString(texts.emplace_back()); }

// Dereferences without a check, so the reference must not be null; WriteHit filters the nulls out
// before calling.
void WriteDocAttribute(oXDR_Stream& out, const Ref<DocAttribute>& attribute) {
  out.WriteString(attribute->name);
  out.WriteString(attribute->value);
  WriteInt(out, attribute->type);
}

bool ReadDocAttribute(iXDR_Stream& in, std::vector<Ref<DocAttribute>>& attributes) {
  WString name;
  WString value;
  int32_t type = 0;
  in.ReadString(name);
  in.ReadString(value);
  if (!in.ReadInt(type)) return false;
  attributes.push_back(MakeRef<DocAttribute>(std::move(name), std::move(value), type));
  return true;
}

void WriteHit(oXDR_Stream& out, const ResultHit& hit) {
  WriteStringList(out, hit.passage);
  WriteInt(out, hit.hitCount);
  WriteDouble(out, hit.score);
  // Null records are left out; the count is of the records sent.
  uint32_t present = 0;
  // The count goes ahead of the records, so the nulls have to be found in a pass of their own.
  // Three references with one null among them give the count 2.
  for (const Ref<DocAttribute>& attribute : hit.attributes) present += attribute ? 1 : 0;
  out.WriteU32(present);
  // Must skip exactly the entries the count left out; otherwise the reader would take words of the
  // next field for an attribute, or the reverse.
  for (const Ref<DocAttribute>& attribute : hit.attributes) {
    if (attribute) WriteDocAttribute(out, attribute);
  }
}

bool ReadHit(iXDR_Stream& in, std::vector<ResultHit>& hits) {
  // The reference stays valid because nothing is appended to `hits` again until this hit is
  // complete.
  ResultHit& hit = hits.emplace_back();
  ReadStringList(in, hit.passage);
  in.ReadInt(hit.hitCount);
  ReadDouble(in, hit.score);
  return ReadList(in, hit.attributes, ReadDocAttribute);
}

}  // namespace

void WriteSuccess(oXDR_Stream& out) { out.WriteU32(4); }

void WriteNoResult(oXDR_Stream& out) {
  WriteSuccess(out);
  out.WriteU32(0);
}

void WriteBool(oXDR_Stream& out, bool value) { out.WriteU32(value ? 1 : 0); }

// The cast keeps the bits of a negative number: -1 travels as 0xFFFFFFFF.
void WriteInt(oXDR_Stream& out, int32_t value) { out.WriteU32(static_cast<uint32_t>(value)); }

void XDRWriteIntVector(oXDR_Stream& out, const std::vector<int32_t>& values) { WriteList(out, values, WriteInt); }

void WriteStringList(oXDR_Stream& out, const std::vector<WString>& texts) {
  WriteList(out, texts, [](oXDR_Stream& o, const WString& text) { o.WriteString(text); });
}

void WriteAttributeDefinition(oXDR_Stream& out, const AttributeDefinition& definition) {
  out.WriteString(definition.name);
  out.WriteString(definition.searchName);
  WriteInt(out, definition.type);
  WriteBool(out, definition.sortable);
  WriteBool(out, definition.returnedWithResults);
  WriteBool(out, definition.tokenized);
  WriteBool(out, definition.searchable);
  WriteInt(out, definition.dimension);
}

// Counts by hand instead of using WriteList, because null references are skipped and must not be
// announced. The reader creates one definition for each record counted, so its list holds no nulls
// and may be shorter than the one sent.
void WriteAttributeDefinitions(oXDR_Stream& out, const std::vector<Ref<AttributeDefinition>>& definitions) {
  uint32_t present = 0;
  for (const auto& definition : definitions) present += definition ? 1 : 0;
  out.WriteU32(present);
  for (const auto& definition : definitions) {
    if (definition) WriteAttributeDefinition(out, *definition);
  }
}

// ReadPartitions takes these fields back; a change of order here has to be made there too.
void WriteRecordA(oXDR_Stream& out, const PartitionInformation& partition) {
  WriteInt(out, partition.partitionId);
  out.WriteString(partition.location);
  WriteInt(out, partition.numberOfDocuments);
  WriteInt(out, partition.numberOfSegments);
  WriteInt(out, partition.numberCached);
  WriteInt(out, partition.status);
}

// ReadCrawlerInfos takes these fields back in the same order, with the status as a plain integer.
void WriteRecordB(oXDR_Stream& out, const CrawlerInfo& crawler) {
  out.WriteString(crawler.name);
  WriteInt(out, crawler.type);
  WriteInt(out, crawler.status);
  WriteInt(out, crawler.lastCrawlTime);
  WriteInt(out, crawler.nextScheduledTime);
}

void XdrWriteCrawlSchedule(oXDR_Stream& out, const CrawlSchedule& schedule) {
  WriteInt(out, schedule.type);
  WriteInt(out, schedule.param);
  WriteInt(out, schedule.hour);
  WriteInt(out, schedule.minute);
  WriteInt(out, schedule.scheduleId);
}

// `statistics` is indexed by entry number, so it must be the full 12-entry array although only 11
// words go out.
void XdrWriteCrawlStatistics(oXDR_Stream& out, const int32_t* statistics) {
  for (int32_t entry : kWireStatisticsOrder) WriteInt(out, statistics[entry]);
}

// `start` and `count` are not part of the request record; they follow it as the last two words,
// and ReadSearchRequest hands them back separately.
void WriteSearchRequest(oXDR_Stream& out, const QueryRequest& request, int32_t start, int32_t count) {
  out.WriteString(request.query);
  out.WriteString(request.filters);
  out.WriteString(request.topicFilters);
  WriteInt(out, request.language);
  WriteInt(out, request.sortCriteria);
  WriteInt(out, request.sortDirection);
  WriteInt(out, request.queryType);
  WriteBool(out, request.wantsTopics);
  out.WriteString(request.sortAttribute);
  WriteBool(out, request.clusterResults);
  WriteInt(out, start);
  WriteInt(out, count);
}

void WriteSearchResults(oXDR_Stream& out, const SearchResultSet& results) {
  WriteInt(out, results.numberOfResults);
  WriteList(out, results.results, WriteHit);
  WriteStringList(out, results.relatedWords);
  WriteStringList(out, results.queryWords);
  WriteTopicLists(out, results.topicsResults);
  WriteTopicLists(out, results.topicsSelected);
  WriteStringList(out, results.topicNames);
  // Clusters are a list of string lists, so WriteStringList itself serves as the element writer.
  WriteList(out, results.clusters, WriteStringList);
}

bool ReadListCount(iXDR_Stream& in, uint32_t& count) {
  if (!in.ReadU32(count)) return false;
  // Exactly 1,000,000 elements still pass. The exception skips the clearing in the enclosing
  // ReadList calls, so after a refused inner count an outer list may still hold the elements read
  // so far.
  if (count > kMaxListElements) throw ServerRuntimeError(kErrorUnexpectedReply);
  return true;
}

bool ReadIntList(iXDR_Stream& in, std::vector<int32_t>& values) {
  return ReadList(in, values, [](iXDR_Stream& i, std::vector<int32_t>& v) { return i.ReadInt(v.emplace_back()); });
}

bool ReadStringList(iXDR_Stream& in, std::vector<WString>& texts) { return ReadList(in, texts, ReadOneString); }

bool ReadAttributeDefinition(iXDR_Stream& in, AttributeDefinition& definition) {
  in.ReadString(definition.name);
  in.ReadString(definition.searchName);
  in.ReadInt(definition.type);
  in.ReadBool(definition.sortable);
  in.ReadBool(definition.returnedWithResults);
  in.ReadBool(definition.tokenized);
  in.ReadBool(definition.searchable);
  return in.ReadInt(definition.dimension);
}

bool ReadAttributeDefinitions(iXDR_Stream& in, std::vector<Ref<AttributeDefinition>>& definitions) {
  return ReadList(in, definitions, [](iXDR_Stream& i, std::vector<Ref<AttributeDefinition>>& d) {
    // The definition is created before its fields are read, so the reference is valid even when
    // the read fails and ReadList clears the list.
    return ReadAttributeDefinition(i, *d.emplace_back(MakeRef<AttributeDefinition>()));
  });
}

bool ReadPartitions(iXDR_Stream& in, std::vector<PartitionInformation>& partitions) {
  return ReadList(in, partitions, [](iXDR_Stream& i, std::vector<PartitionInformation>& p) {
    PartitionInformation& partition = p.emplace_back();
    i.ReadInt(partition.partitionId);
    i.ReadString(partition.location);
    i.ReadInt(partition.numberOfDocuments);
    i.ReadInt(partition.numberOfSegments);
    i.ReadInt(partition.numberCached);
    return i.ReadInt(partition.status);
  });
}

bool ReadCrawlerInfos(iXDR_Stream& in, std::vector<CrawlerInfo>& crawlers) {
  return ReadList(in, crawlers, [](iXDR_Stream& i, std::vector<CrawlerInfo>& c) {
    CrawlerInfo& crawler = c.emplace_back();
    // ReadInt fills an int32_t, so the status goes through a local and is then cast. The cast does
    // not check the range: a number outside the known statuses is stored as it came.
    int32_t status = 0;
    i.ReadString(crawler.name);
    i.ReadInt(crawler.type);
    i.ReadInt(status);
    crawler.status = static_cast<CrawlerStatus>(status);
    i.ReadInt(crawler.lastCrawlTime);
    return i.ReadInt(crawler.nextScheduledTime);
  });
}

bool ReadCrawlSchedules(iXDR_Stream& in, std::vector<CrawlSchedule>& schedules) {
  return ReadList(in, schedules, [](iXDR_Stream& i, std::vector<CrawlSchedule>& s) {
    CrawlSchedule& schedule = s.emplace_back();
    i.ReadInt(schedule.type);
    i.ReadInt(schedule.param);
    i.ReadInt(schedule.hour);
    i.ReadInt(schedule.minute);
    return i.ReadInt(schedule.scheduleId);
  });
}

bool ReadCrawlStatistics(iXDR_Stream& in, int32_t* statistics) {
  for (int32_t entry : kWireStatisticsOrder) in.ReadInt(statistics[entry]);
  // Set here because the entry does not travel; without this the caller's array would keep
  // whatever it held there before.
  statistics[kUncarriedStatistic] = 0;
  // The loop ignores the single results, so the state of the stream answers for all eleven reads.
  return in.Good();
}

bool ReadSearchRequest(iXDR_Stream& in, QueryRequest& request, int32_t& start, int32_t& count) {
  in.ReadString(request.query);
  in.ReadString(request.filters);
  in.ReadString(request.topicFilters);
  in.ReadInt(request.language);
  in.ReadInt(request.sortCriteria);
  in.ReadInt(request.sortDirection);
  in.ReadInt(request.queryType);
  in.ReadBool(request.wantsTopics);
  in.ReadString(request.sortAttribute);
  in.ReadBool(request.clusterResults);
  in.ReadInt(start);
  return in.ReadInt(count);
}

// After a failure in the middle the lists read before it keep their contents, while the later ones
// are cleared by ReadList and stay empty. Callers must therefore go by the returned value, not by
// whether there are hits.
bool ReadSearchResults(iXDR_Stream& in, SearchResultSet& results) {
  in.ReadInt(results.numberOfResults);
  ReadList(in, results.results, ReadHit);
  ReadStringList(in, results.relatedWords);
  ReadStringList(in, results.queryWords);
  ReadTopicLists(in, results.topicsResults);
  ReadTopicLists(in, results.topicsSelected);
  ReadStringList(in, results.topicNames);
  return ReadList(in, results.clusters, [](iXDR_Stream& i, std::vector<std::vector<WString>>& c) {
    return ReadStringList(i, c.emplace_back());
  });
}

}  // namespace Toveld

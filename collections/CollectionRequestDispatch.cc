// The collection table of the remote dispatch: one handler per operation
// code of object kind 1, each reading its arguments, calling the collection
// and writing the reply (RemoteDispatch.h).
#include <array>

#include "collections/RemoteDispatch.h"
#include "collections/remote/RemoteEndpoint.h"
#include "collections/remote/RemoteOperationCodes.h"
#include "collections/remote/RemoteRecords.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

using Util::XDR_Stream;
using Handler = void (*)(XDR_Stream&, Collection&);

// A getter writes the status before it calls the operation: should the
// operation fail, the listener discards the reply and answers with status 5.
template <auto Get>
void IntGetter(XDR_Stream& s, Collection& c) {
  WriteSuccess(s);
  // GetStatus, code 28, is answered here too: its enumeration value goes out as a plain integer,
  // so a disabled collection answers 3.
  WriteInt(s, (c.*Get)());
}

// The order is that of IntGetter: the success status is already in the reply when the operation
// runs, so a failure has to leave by exception for the listener to discard it.
template <auto Get>
void BoolGetter(XDR_Stream& s, Collection& c) {
  WriteSuccess(s);
  WriteBool(s, (c.*Get)());
}

// The argument is read before the call and the status written after it. A setter that throws
// therefore leaves no success in the reply.
template <auto Set>
void IntSetter(XDR_Stream& s, Collection& c) {
  int32_t value = 0;
  s.ReadInt(value);
  (c.*Set)(value);
  WriteNoResult(s);
}

// This also carries operations that are not setters but take one flag: Optimize (17), Flush (18)
// and Rebalance (45). The reply waits until the call returns.
template <auto Set>
void BoolSetter(XDR_Stream& s, Collection& c) {
  bool value = false;
  s.ReadBool(value);
  (c.*Set)(value);
  WriteNoResult(s);
}

// Any operation whose sole argument is one string fits here, so the table also uses it for
// deleting a crawler or attribute and for removing a document.
template <auto Set>
void TextSetter(XDR_Stream& s, Collection& c) {
  WString text;
  s.ReadString(text);
  (c.*Set)(text);
  WriteNoResult(s);
}

// For operations without arguments: nothing is read from the stream, and success is written once
// the call has returned.
template <auto Act>
void Action(XDR_Stream& s, Collection& c) {
  (c.*Act)();
  WriteNoResult(s);
}

// Answers success without reading arguments or touching the collection. It fills table positions
// whose codes have no work here, so that later codes keep their index.
void NoOperation(XDR_Stream& s, Collection&) { WriteNoResult(s); }

void GetDescription(XDR_Stream& s, Collection& c) {
  WriteSuccess(s);
  s.WriteString(c.GetDescription());
}

// The list is fetched before the status is written, so a failing call leaves the reply empty,
// unlike in the getters above.
void GetLanguages(XDR_Stream& s, Collection& c) {
  std::vector<int32_t> languages;
  c.GetLanguages(languages);
  WriteSuccess(s);
  XDRWriteIntVector(s, languages);
}

void GetRelatedDocuments(XDR_Stream& s, Collection&) {
  // The search is not run: the arguments are read and "not found" answered.
  WString url;
  int32_t count = 0;
  s.ReadString(url);
  s.ReadInt(count);
  WriteSuccess(s);
  // The flag ends the reply, as it does in Search when nothing is found: no result set follows a
  // false.
  WriteBool(s, false);
}

// The reply is the status, a found flag and, when the flag is true, the results. A reader must
// test the flag before it expects a result set.
void Search(XDR_Stream& s, Collection& c) {
  QueryRequest request;
  int32_t start = 0;
  int32_t count = 0;
  ReadSearchRequest(s, request, start, count);
  SearchResultSet results;
  WriteSuccess(s);
  const bool found = c.Search(request, start, count, results);
  WriteBool(s, found);
  if (found) WriteSearchResults(s, results);
}

void CreateCrawler(XDR_Stream& s, Collection& c) {
  int32_t type = 0;
  WString name;
  s.ReadInt(type);
  s.ReadString(name);
  // The arguments arrive as type, then name. The reply carries no crawler, just the status.
  c.CreateCrawler(type, name);
  WriteNoResult(s);
}

void GetCrawler(XDR_Stream& s, Collection& c) {
  WString name;
  s.ReadString(name);
  try {
    c.GetCrawler(name);
  } catch (const ServerRuntimeError& e) {
    // The reply does not say whether the crawler exists: the proxy's first
    // call finds out.
    if (e.code != kErrorNoSuchCrawler) throw;
  }
  // Reached for an existing crawler and for an unknown one alike; any other error has already left
  // through the rethrow.
  WriteNoResult(s);
}

void GetAllCrawlerStatus(XDR_Stream& s, Collection& c) {
  std::vector<CrawlerInfo> crawlers;
  c.GetAllCrawlerStatus(crawlers);
  WriteSuccess(s);
  // The count goes first so that the reader knows how many records follow. Both come from the same
  // local vector, so they agree even if crawlers change meanwhile.
  s.WriteU32(static_cast<uint32_t>(crawlers.size()));
  for (const CrawlerInfo& crawler : crawlers) WriteRecordB(s, crawler);
}

void AddAttribute2(XDR_Stream& s, Collection& c) {
  WString name;
  WString searchName;
  bool returnedWithResults = false;
  bool sortable = false;
  bool tokenized = false;
  int32_t type = 0;
  bool isDimension = false;
  // The reads follow the order of the fields in the request. Three flags stand in a row, so
  // swapping two of them would still compile and read without error, but set the wrong properties.
  s.ReadString(name);
  s.ReadString(searchName);
  s.ReadBool(returnedWithResults);
  s.ReadBool(sortable);
  s.ReadBool(tokenized);
  s.ReadInt(type);
  s.ReadBool(isDimension);
  c.AddAttribute2(name, searchName, returnedWithResults, sortable, tokenized, type, isDimension);
  WriteNoResult(s);
}

void GetAllAttributes(XDR_Stream& s, Collection& c) {
  std::vector<Ref<AttributeDefinition>> definitions;
  c.GetAllAttributes(definitions);
  WriteSuccess(s);
  WriteAttributeDefinitions(s, definitions);
}

void GetAttribute(XDR_Stream& s, Collection& c) {
  WString name;
  s.ReadString(name);
  WriteSuccess(s);
  const Ref<AttributeDefinition> definition = c.GetAttribute(name);
  // A null definition becomes an error that names the attribute. The success status is already
  // written by then, so this too relies on the listener discarding the reply.
  if (!definition) throw ServerRuntimeError(kErrorNoSuchAttribute, name);
  WriteAttributeDefinition(s, *definition);
}

// The reply is laid out like the crawler list: status, count, then one record per partition, but
// with the other record writer.
void GetListOfPartitions(XDR_Stream& s, Collection& c) {
  std::vector<PartitionInformation> partitions;
  c.GetListOfPartitions(partitions);
  WriteSuccess(s);
  s.WriteU32(static_cast<uint32_t>(partitions.size()));
  for (const PartitionInformation& partition : partitions) WriteRecordA(s, partition);
}

void DeletePartitions(XDR_Stream& s, Collection& c) {
  std::vector<int32_t> ids;
  bool inBackground = false;
  // The id list comes before the flag in the request; both are read in full before any partition
  // is deleted.
  ReadIntList(s, ids);
  s.ReadBool(inBackground);
  c.DeletePartitions(ids, inBackground);
  WriteNoResult(s);
}

void GetNumberOfDocuments(XDR_Stream& s, Collection& c) {
  int32_t language = 0;
  s.ReadInt(language);
  WriteSuccess(s);
  WriteInt(s, c.GetNumberOfDocuments(language));
}

// The position in the table is the operation code, so entries must not be reordered or inserted in
// the middle: code 5 reads the maximum of search threads, while its setter is 12. An entry too
// many fails to compile, but one too few compiles and leaves a null pointer at the end.
constexpr std::array<Handler, kCollectionCodes> kHandlers = {
    GetDescription,                                         // 0
    TextSetter<&Collection::SetDescription>,                // 1
    GetLanguages,                                           // 2
    IntGetter<&Collection::GetMaxDocumentAge>,              // 3
    IntSetter<&Collection::SetMaxDocumentAge>,              // 4
    IntGetter<&Collection::GetMaxSearchThreads>,            // 5
    BoolGetter<&Collection::GetWantRelatedWords>,           // 6
    BoolGetter<&Collection::GetAutoRelatedFeedback>,        // 7
    BoolGetter<&Collection::GetUsesSentences>,              // 8
    IntGetter<&Collection::GetExtraDataSize>,               // 9
    BoolGetter<&Collection::GetIndexNoiseWords>,            // 10
    BoolSetter<&Collection::SetIndexNoiseWords>,            // 11
    IntSetter<&Collection::SetMaxSearchThreads>,            // 12
    BoolSetter<&Collection::SetWantRelatedWords>,           // 13
    BoolSetter<&Collection::SetAutoRelatedFeedback>,        // 14
    BoolSetter<&Collection::SetUsesSentences>,              // 15
    IntSetter<&Collection::SetExtraDataSize>,               // 16
    BoolSetter<&Collection::Optimize>,                      // 17
    BoolSetter<&Collection::Flush>,                         // 18
    GetRelatedDocuments,                                    // 19
    Search,                                                 // 20
    NoOperation,                                            // 21
    NoOperation,                                            // 22
    NoOperation,                                            // 23
    Action<&Collection::PurgeCollection>,                   // 24
    Action<&Collection::DisableCollection>,                 // 25
    Action<&Collection::EnableCollection>,                  // 26
    Action<&Collection::CloseCollection>,                   // 27
    IntGetter<&Collection::GetStatus>,                      // 28
    CreateCrawler,                                          // 29
    GetCrawler,                                             // 30
    TextSetter<&Collection::DeleteCrawler>,                 // 31
    GetAllCrawlerStatus,                                    // 32
    AddAttribute2,                                          // 33
    TextSetter<&Collection::AddAttribute>,                  // 34
    GetAllAttributes,                                       // 35
    GetAttribute,                                           // 36
    TextSetter<&Collection::DeleteAttribute>,               // 37
    IntGetter<&Collection::GetLogLevel>,                    // 38
    IntSetter<&Collection::SetLogLevel>,                    // 39
    TextSetter<&Collection::RemoveDocument>,                // 40
    IntGetter<&Collection::GetNumberOfPartitions>,          // 41
    NoOperation,                                            // 42 goes through the manager (below)
    GetListOfPartitions,                                    // 43
    TextSetter<&Collection::AddPartition>,                  // 44
    BoolSetter<&Collection::Rebalance>,                     // 45
    DeletePartitions,                                       // 46
    IntGetter<&Collection::GetMinPassageLength>,            // 47
    IntGetter<&Collection::GetMaxPassageLength>,            // 48
    BoolGetter<&Collection::GetReadOnly>,                   // 49
    IntSetter<&Collection::SetMinPassageLength>,            // 50
    IntSetter<&Collection::SetMaxPassageLength>,            // 51
    BoolSetter<&Collection::SetReadOnly>,                   // 52
    BoolSetter<&Collection::SetAllowDuplicateDocuments>,    // 53
    BoolGetter<&Collection::GetAllowDuplicateDocuments>,    // 54
    GetNumberOfDocuments,                                   // 55
};

}  // namespace

void DispatchCollectionRequest(CollectionManagerImpl& manager, XDR_Stream& stream, uint32_t handle, uint32_t code) {
  // This must precede the indexing below, which checks no bounds. The code is unsigned, so one
  // comparison covers the range.
  if (code >= kHandlers.size()) {
    throw ServerRuntimeError(kErrorUnknownRemoteOperation, uint32_t{kRemoteCollection}, code);
  }
  // The handle is the collection's id, cast as the manager casts ids for its index: 4294967295
  // looks up -1. An unknown id throws before any reply is written. The reference keeps the
  // collection alive for this request, even if another thread unlists it.
  const Ref<Collection> collection = manager.GetCollectionById(static_cast<int32_t>(handle));
  if (code == kDeleteCollection) {
    // As the manager's own delete: the collection is unlisted and logged.
    manager.DeleteCollection(*collection);
    // Deleting drops the manager's own references, so the local one is what keeps the object valid
    // during the call. A failed delete throws before this success is written.
    WriteNoResult(stream);
    return;
  }
  // The manager's lock was released when the lookup returned, so a long search here does not block
  // the list for other requests.
  kHandlers[code](stream, *collection);
}

}  // namespace Toveld

// RemoteCollectionImpl: a collection that lives on another server, reached
// through the remote collection protocol (RemoteEndpoint.h, RemoteRecords.h).
//
// Most operations are one exchange (object kind 1, the handle the other
// server gave the collection, the operation's code); the others are
// answered here without sending anything:
//   GetName, GetPath ("host:port"), GetId (the handle)      local values
//   GetDescription, SearchXml                                empty texts
//   AddDocument 3 (not added), GetAllowEstimatedResultCount true,
//   GetSaveDeltaInformation false, GetStatus 0 (in use),
//   GetNumberOfDocuments 0, BuildCollectionDelta 2,
//   GetLastDocumentModificationTime 0, CategorizeDocument false,
//   GetTopics null, ReservedSlot76 null
//   every other operation without a code                     does nothing
// Getters of lists clear the caller's list, then fill it from the reply;
// GetAttribute returns a new definition (owners and sort key empty).
// Search fills the caller's results only when the reply says found; the
// query echo and the spelling texts are not carried and keep their values.
//
// Crawlers: CreateCrawler (any type) and GetCrawler hand out directory
// crawler proxies (RemoteDirCrawlerImpl.h), cached by exact name:
// GetCrawler returns a cached proxy without a request; otherwise it asks
// the other server (whose reply does not say whether the crawler exists)
// and caches a new proxy. CreateCrawler replaces the cached proxy of its
// name; DeleteCrawler leaves the cache as it is.
//
// Nothing is sent when the object is made. Every remote operation raises
// the errors of the exchange (RemoteEndpoint.h) and those the other server
// answers with. Thread-safety: any thread may call any operation; the
// proxy cache has its own lock, exchanges run in parallel.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "collections/interfaces/Collection.h"
#include "collections/remote/RemoteEndpoint.h"
#include "runtime/SocketPool.h"

namespace Toveld {

class RemoteCollectionImpl final : public Collection {
 public:
  // Sends nothing. `pool` gives the connections (the process's by default)
  // and must outlive the object and its proxies.
  RemoteCollectionImpl(WString host, int32_t port, WString name, uint32_t handle,
                       SocketPool& pool = SocketPool::Instance());

  WString GetName() override { return name_; }
  WString GetPath() override { return path_; }
  WString GetDescription() override { return {}; }
  int32_t GetId() override { return static_cast<int32_t>(endpoint_.handle()); }
  void SetDescription(const WString& description) override;
  int32_t AddDocument(IDocumentBase* document) override;
  void RemoveDocument(const WString& url) override;
  void GetLanguages(std::vector<int32_t>& languages) override;
  int32_t GetMaxDocumentAge() override;
  void SetMaxDocumentAge(int32_t days) override;
  int32_t GetNumberOfPartitions() override;
  int32_t GetMaxSearchThreads() override;
  bool GetWantRelatedWords() override;
  bool GetAutoRelatedFeedback() override;
  bool GetUsesSentences() override;
  int32_t GetExtraDataSize() override;
  bool GetIndexNoiseWords() override;
  bool GetAllowDuplicateDocuments() override;
  bool GetAllowEstimatedResultCount() override { return true; }
  void SetAllowEstimatedResultCount(bool) override {}
  void SetAllowDuplicateDocuments(bool value) override;
  void SetIndexNoiseWords(bool value) override;
  void SetMaxSearchThreads(int32_t value) override;
  void SetWantRelatedWords(bool value) override;
  void SetAutoRelatedFeedback(bool value) override;
  void SetUsesSentences(bool value) override;
  void SetExtraDataSize(int32_t value) override;
  int32_t GetMinPassageLength() override;
  int32_t GetMaxPassageLength() override;
  void SetMinPassageLength(int32_t value) override;
  void SetMaxPassageLength(int32_t value) override;
  bool GetReadOnly() override;
  void SetReadOnly(bool value) override;
  bool GetSaveDeltaInformation() override { return false; }
  void SetSaveDeltaInformation(bool) override {}
  void Optimize(bool inBackground) override;
  void Flush(bool inBackground) override;

  bool GetRelatedDocuments(const WString& url, SearchResultSet& results, int32_t count) override;
  void SearchXml(const QueryRequest& request, int32_t start, int32_t count, std::string& xml) override;
  bool Search(const QueryRequest& request, int32_t start, int32_t count, SearchResultSet& results) override;
  void GetWordData(const QueryRequest&, const WString&, std::vector<WString>&, std::vector<WordDataPair>&,
                   std::vector<uint8_t>&) override {}
  bool CategorizeDocument(IDocument*, std::vector<CategoryScore>&) override { return false; }
  Ref<Topics> GetTopics() override { return nullptr; }
  void CreateCategorizationModel(int32_t) override {}

  void PurgeCollection() override;
  void DeleteCollection() override;
  // The other server's collection changes state; each returns 0 (in use):
  // the reply carries no status.
  CollectionStatus DisableCollection() override;
  CollectionStatus EnableCollection() override;
  CollectionStatus CloseCollection() override;
  CollectionStatus GetStatus() override { return COLLECTION_IN_USE; }

  Ref<ICrawler> CreateCrawler(int32_t type, const WString& name) override;
  Ref<ICrawler> GetCrawler(const WString& name) override;
  void DeleteCrawler(const WString& name) override;
  // Replaces `crawlers` by the other server's list.
  void GetAllCrawlerStatus(std::vector<CrawlerInfo>& crawlers) override;

  void AddAttribute(const WString& name) override;
  void AddAttribute2(const WString& name, const WString& searchName, bool returnedWithResults, bool sortable,
                     bool tokenized, int32_t type, bool isDimension) override;
  void GetAllAttributes(std::vector<Ref<AttributeDefinition>>& definitions) override;
  Ref<AttributeDefinition> GetAttribute(WStringView name) override;
  void DeleteAttribute(const WString& name) override;
  void GetValuesForAttribute(const WString&, std::vector<WString>&) override {}
  void GetWildcards(const WString&, int32_t, std::vector<WString>&) override {}

  int32_t GetLogLevel() override;
  void SetLogLevel(int32_t level) override;
  int32_t GetNumberOfDocuments(int32_t) override { return 0; }

  void AddStartEnd(const WString&, const WString&) override {}
  void RemoveStartEnd(const WString&, const WString&) override {}
  void GetStartEndTags(std::vector<StartEndTagPair>&) override {}
  void MergeCollection(const WString&) override {}
  // Replaces `partitions` by the other server's list.
  void GetListOfPartitions(std::vector<PartitionInformation>& partitions) override;
  void AddPartition(const WString& path) override;
  void Rebalance(bool inBackground) override;
  void DeletePartitions(const std::vector<int32_t>& ids, bool inBackground) override;
  int32_t BuildCollectionDelta(int32_t, const WString&) override { return 2; }
  void ApplyCollectionDelta(const WString&) override {}
  int32_t GetLastDocumentModificationTime() override { return 0; }

  Ref<Collection> ReservedSlot76(const WString&, int32_t) override { return nullptr; }
  void ReservedSlot77(const WString&, int32_t) override {}
  void ReservedSlot78(std::vector<WString>&, int32_t, int32_t) override {}
  void ReservedSlot79(int32_t) override {}
  void GetDocumentSummary(const WString&, int32_t, std::vector<WString>&) override {}

 private:
  template <typename Write, typename Read>
  void Exchange(uint32_t code, Write&& write, Read&& read) {
    endpoint_.Exchange(kRemoteCollection, code, std::forward<Write>(write), std::forward<Read>(read));
  }
  // An operation without a result, with `write` writing its arguments.
  template <typename Write>
  void Send(uint32_t code, Write&& write) {
    Exchange(code, std::forward<Write>(write), ReadNoResult);
  }
  void SendText(uint32_t code, const WString& text);
  void SendInt(uint32_t code, int32_t value);
  void SendBool(uint32_t code, bool value);
  int32_t GetInt(uint32_t code);
  bool GetBool(uint32_t code);
  // Makes a proxy for `name` and caches it, replacing one of that name.
  Ref<ICrawler> CacheProxy(const WString& name);

  const RemoteEndpoint endpoint_;
  const WString name_;
  const WString path_;
  std::mutex proxiesLock_;
  // By exact (case-sensitive) name.
  std::map<WString, Ref<ICrawler>> proxies_;
};

}  // namespace Toveld

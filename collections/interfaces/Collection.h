// Collection: one collection of documents as everything outside it reaches
// it: the fronts, the collection manager, the scheduler and the merge job.
// CollectionImpl is the local collection; a remote collection answers the
// same operations over the network. The operations keep this order.
//
// Ownership: counted with an interlocked count, shared through
// Ref<Collection>; the last reference deletes it. Thread-safety: any
// thread may call any operation at any time; the collection guards its own
// state. Failures raise ServerRuntimeError.
//
// In the local collection, the operations that say "one use" run with the
// collection as the calling thread's log sink and inside one use of it
// (raising 2 with the name, doing nothing, while it is disabled); the
// setters of settings save the settings file only when the value changes
// unless they say otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crawlers/interfaces/CrawlerStatus.h"
#include "crawlers/interfaces/ICrawler.h"
#include "index/AttributeAndFieldManager.h"
#include "index/DocumentInterfaces.h"
#include "index/PartitionInformation.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/records/SearchRecords.h"
#include "search/topics/Topics.h"

namespace Toveld {

// The state of a collection; the numbers are those clients see.
enum CollectionStatus : int32_t {
  COLLECTION_IN_USE = 0,
  COLLECTION_CLOSED = 1,
  COLLECTION_CLOSE_PENDING = 2,
  COLLECTION_DISABLED = 3,
  COLLECTION_DISABLE_PENDING = 4,
};

// One crawler of a collection as GetAllCrawlerStatus lists it.
struct CrawlerInfo {
  WString name;
  CrawlerStatus status = CRAWLER_STOPPED;
  // The crawler type; -1 for a crawler that could not be loaded.
  int32_t type = 0;
  // Seconds since 1970; 0 for none.
  int32_t lastCrawlTime = 0;
  int32_t nextScheduledTime = 0;

  friend bool operator==(const CrawlerInfo&, const CrawlerInfo&) = default;
};

// A start tag and its end tag.
using StartEndTagPair = std::pair<WString, WString>;

// The language number that selects the documents of every language.
inline constexpr int32_t kLanguageAll = 99;

class Collection : public Referable<AtomicCounter> {
 public:
  ~Collection() override = default;

  virtual WString GetName() = 0;
  // The collection folder, ending with '/'.
  virtual WString GetPath() = 0;
  virtual WString GetDescription() = 0;
  // The collection manager's number for it.
  virtual int32_t GetId() = 0;
  // Stores the text and always saves the settings file.
  virtual void SetDescription(const WString& description) = 0;
  // One use. 0: accepted, the index owns the document from now on; 1 the
  // same content is indexed under another URL, 2 the URL is indexed with
  // unchanged content, 4 no "__url": with these the caller keeps it.
  virtual int32_t AddDocument(IDocumentBase* document) = 0;
  // One use; the document of that URL leaves every partition.
  virtual void RemoveDocument(const WString& url) = 0;
  // One use; appends the language numbers that live documents have, in
  // ascending order (documents written before their language was indexed
  // have none).
  virtual void GetLanguages(std::vector<int32_t>& languages) = 0;
  // Days; 0 keeps documents however old.
  virtual int32_t GetMaxDocumentAge() = 0;
  virtual void SetMaxDocumentAge(int32_t days) = 0;
  virtual int32_t GetNumberOfPartitions() = 0;
  virtual int32_t GetMaxSearchThreads() = 0;
  virtual bool GetWantRelatedWords() = 0;
  virtual bool GetAutoRelatedFeedback() = 0;
  virtual bool GetUsesSentences() = 0;
  virtual int32_t GetExtraDataSize() = 0;
  virtual bool GetIndexNoiseWords() = 0;
  virtual bool GetAllowDuplicateDocuments() = 0;
  virtual bool GetAllowEstimatedResultCount() = 0;
  virtual void SetAllowEstimatedResultCount(bool value) = 0;
  virtual void SetAllowDuplicateDocuments(bool value) = 0;
  virtual void SetIndexNoiseWords(bool value) = 0;
  // A value below 1 is stored as 1.
  virtual void SetMaxSearchThreads(int32_t value) = 0;
  virtual void SetWantRelatedWords(bool value) = 0;
  virtual void SetAutoRelatedFeedback(bool value) = 0;
  virtual void SetUsesSentences(bool value) = 0;
  virtual void SetExtraDataSize(int32_t value) = 0;
  virtual int32_t GetMinPassageLength() = 0;
  virtual int32_t GetMaxPassageLength() = 0;
  virtual void SetMinPassageLength(int32_t value) = 0;
  virtual void SetMaxPassageLength(int32_t value) = 0;
  virtual bool GetReadOnly() = 0;
  // When it changes: saves, then (one use) the index drops its readers and
  // passes the flag to every segment.
  virtual void SetReadOnly(bool value) = 0;
  virtual bool GetSaveDeltaInformation() = 0;
  virtual void SetSaveDeltaInformation(bool value) = 0;
  // One use. With `inBackground` the work is queued and the call returns.
  virtual void Optimize(bool inBackground) = 0;
  virtual void Flush(bool inBackground) = 0;

  // The search: documents like the one of `url`; false when it returned
  // without searching.
  virtual bool GetRelatedDocuments(const WString& url, SearchResultSet& results, int32_t count) = 0;
  // Search, its results written as one XML document in UTF-8.
  virtual void SearchXml(const QueryRequest& request, int32_t start, int32_t count, std::string& xml) = 0;
  // The ranked search over every partition; true.
  virtual bool Search(const QueryRequest& request, int32_t start, int32_t count, SearchResultSet& results) = 0;
  // Where the words of `request` occur in the document of `url`.
  virtual void GetWordData(const QueryRequest& request, const WString& url, std::vector<WString>& words,
                           std::vector<WordDataPair>& pairs, std::vector<uint8_t>& data) = 0;
  // One use; the categories of the document by the categorization model.
  virtual bool CategorizeDocument(IDocument* document, std::vector<CategoryScore>& categories) = 0;
  virtual Ref<Topics> GetTopics() = 0;
  virtual void CreateCategorizationModel(int32_t language) = 0;

  // One use; removes every document and resets the attributes.
  virtual void PurgeCollection() = 0;
  // One use; removes every document and the collection folder.
  virtual void DeleteCollection() = 0;
  // The state changes; each returns the status seen before.
  virtual CollectionStatus DisableCollection() = 0;
  virtual CollectionStatus EnableCollection() = 0;
  virtual CollectionStatus CloseCollection() = 0;
  virtual CollectionStatus GetStatus() = 0;

  // Crawlers, by name compared without regard to case. Create and Delete
  // save the settings file; 6 for a name in use, 7 for an unknown one.
  virtual Ref<ICrawler> CreateCrawler(int32_t type, const WString& name) = 0;
  // Null for a crawler that could not be loaded.
  virtual Ref<ICrawler> GetCrawler(const WString& name) = 0;
  virtual void DeleteCrawler(const WString& name) = 0;
  // Appends one record per crawler, in table order.
  virtual void GetAllCrawlerStatus(std::vector<CrawlerInfo>& crawlers) = 0;

  // Attributes, owned by "__user" when added here.
  virtual void AddAttribute(const WString& name) = 0;
  virtual void AddAttribute2(const WString& name, const WString& searchName, bool returnedWithResults, bool sortable,
                             bool tokenized, int32_t type, bool isDimension) = 0;
  virtual void GetAllAttributes(std::vector<Ref<AttributeDefinition>>& definitions) = 0;
  // 44 (the name) when there is none.
  virtual Ref<AttributeDefinition> GetAttribute(WStringView name) = 0;
  virtual void DeleteAttribute(const WString& name) = 0;
  virtual void GetValuesForAttribute(const WString& name, std::vector<WString>& values) = 0;
  // At most `maximum` index words matching the wildcard `pattern`.
  virtual void GetWildcards(const WString& pattern, int32_t maximum, std::vector<WString>& words) = 0;

  // The collection log's level (lines up to it are written); 0 by default.
  virtual int32_t GetLogLevel() = 0;
  virtual void SetLogLevel(int32_t level) = 0;
  // One use; the live documents of `language` (kLanguageAll: of every
  // language, which counts documents of no known language too), 0 without
  // any.
  virtual int32_t GetNumberOfDocuments(int32_t language) = 0;

  // Start and end tag pairs, kept in the order added. Add does nothing
  // when both tags are known already (any case); Remove does nothing unless
  // both are known, and then forgets both tags and removes the pair equal
  // to (start, end). Both save.
  virtual void AddStartEnd(const WString& start, const WString& end) = 0;
  virtual void RemoveStartEnd(const WString& start, const WString& end) = 0;
  // Replaces `pairs` by a copy of the pairs.
  virtual void GetStartEndTags(std::vector<StartEndTagPair>& pairs) = 0;

  // Brings every document of the collection in the folder `path` into this
  // one.
  virtual void MergeCollection(const WString& path) = 0;
  // Appends one record per partition, in partition order.
  virtual void GetListOfPartitions(std::vector<PartitionInformation>& partitions) = 0;
  // A new partition in the folder `path`, an absolute path, made when
  // missing (82 for a relative one, 89 for one in use, 19 when it cannot be
  // made, 20 when it is no folder: nothing added); always saves the
  // settings file.
  virtual void AddPartition(const WString& path) = 0;
  // Evens out the partitions; with `inBackground` queued on the pool.
  virtual void Rebalance(bool inBackground) = 0;
  // Moves the documents of the partitions `ids` to the others and drops
  // them, then saves; with `inBackground` queued on the pool.
  virtual void DeletePartitions(const std::vector<int32_t>& ids, bool inBackground) = 0;
  // A delta or purge package of the changes since `since` (seconds since
  // 1970) at `path`.
  virtual int32_t BuildCollectionDelta(int32_t since, const WString& path) = 0;
  virtual void ApplyCollectionDelta(const WString& path) = 0;
  // The latest "__inserted" of the index; 0 without documents or without
  // a sortable "__inserted".
  virtual int32_t GetLastDocumentModificationTime() = 0;

  // Reserved: nothing calls them. 76 returns null, 77 and 79 do nothing,
  // 78 empties its vector.
  virtual Ref<Collection> ReservedSlot76(const WString& first, int32_t second) = 0;
  virtual void ReservedSlot77(const WString& text, int32_t value) = 0;
  virtual void ReservedSlot78(std::vector<WString>& texts, int32_t first, int32_t second) = 0;
  virtual void ReservedSlot79(int32_t value) = 0;

  // Appends the summary sentences of the document of `url` (`percentage`
  // sets how many); nothing for an unknown URL.
  virtual void GetDocumentSummary(const WString& url, int32_t percentage, std::vector<WString>& summary) = 0;
};

}  // namespace Toveld

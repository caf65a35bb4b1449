// CollectionImpl: the local collection: one folder that holds its settings
// file "collections", its log (the name and ".log"), the index of its first
// partition, its crawlers' files, its topic tree, thesaurus and
// categorization model. It owns the index manager, the attribute registry,
// the crawler table, the start and end tags, the URL mapping, the log and
// the search side, and counts its users (CollectionState.h).
//
// Opening and creating are one constructor: the folder is opened, or
// created when missing; the settings file is read (without usable settings
// and without partitions, the folder becomes the first partition); the six
// reserved attributes are defined where missing (owner "__internal":
// "__title" by the simple add; "__url", "__raw_url", "__category" strings,
// "__context" an integer and "__inserted" a sortable time, each returned
// with results, by the full add); then the search side reads the topic tree
// and the thesaurus. The collection is the calling thread's log sink while
// the constructor runs and the previous sink comes back when it ends.
// Failures of the folder (18, 19, 20) leave the constructor; an unreadable
// settings file does not.
//
// Index operations run as one use (CollectionUse.h): a disabled collection
// refuses them with 2 and the collection is the thread's log sink, so that
// the index jobs they queue log into its log. The search operations run as
// one use as well. Background rebalancing and partition deletion run as a
// job group of one on the shared pool, holding a reference to the
// collection until they have run.
//
// Locks: the settings lock guards the crawler table, the description and
// every read and write of the settings file (CollectionSettingsFile.h
// gives the order below it); the state, tag, URL-mapping and log locks are
// taken alone. A crawler's own locks come before all of these: a crawler
// calls its collection holding them (a Java crawler's reinitialization
// declares its attributes, which saves the settings, holding the lock its
// crawl waits for). So the collection never calls into a crawler, nor
// waits for one, while it holds the settings lock: it copies the table
// under the lock and calls the crawlers (removals, stops, waits, getters)
// after it. A crawler being made or loaded, which no other thread can
// reach yet, is the one exception.
//
// Ownership: counted (Collection). The shared pool current at construction
// (SharedPoolScope) must outlive the collection. Destruction first stops
// the crawlers' running crawls and waits for their threads (a paused crawl
// is resumed to see the stop), then clears the thread's log sink when it
// is this collection, drops the search side and the crawlers, then the
// index manager (which flushes every partition).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "collections/ClosableFolders.h"
#include "collections/CollectionLog.h"
#include "collections/CollectionSearchHost.h"
#include "collections/CollectionState.h"
#include "collections/StartEndTags.h"
#include "collections/UrlMappingTable.h"
#include "collections/interfaces/Collection.h"
#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "collections/interfaces/HTMLParserCollectionInterface.h"
#include "collections/packages/CollectionDeltaHost.h"
#include "collections/settings/AttributeRegistry.h"
#include "collections/settings/AttributeRegistryHost.h"
#include "collections/settings/CollectionSettings.h"
#include "collections/settings/CollectionSettingsFile.h"
#include "collections/settings/CollectionSettingsHost.h"
#include "index/partition/IndexManager.h"
#include "runtime/Directory.h"
#include "runtime/Log.h"
#include "runtime/Mutex.h"
#include "runtime/ThreadPoolThread.h"
#include "search/CollectionSearch.h"

namespace Toveld {

class CollectionImpl final : public Collection,
                             public CrawlerCollectionInterface,
                             public HTMLParserCollectionInterface,
                             public LogSink,
                             public AttributeRegistryHost,
                             public CollectionSettingsHost,
                             public CollectionDeltaHost {
 public:
  // Opens (or creates) the collection `name` in the folder `path` (a
  // trailing '/' or '\' is optional), with the collection manager's `id`.
  CollectionImpl(const WString& path, const WString& name, int32_t id);
  ~CollectionImpl() override;

  // Collection.
  WString GetName() override;
  WString GetPath() override { return path_; }
  WString GetDescription() override;
  int32_t GetId() override { return id_; }
  void SetDescription(const WString& description) override;
  int32_t AddDocument(IDocumentBase* document) override;
  void RemoveDocument(const WString& url) override;
  void GetLanguages(std::vector<int32_t>& languages) override;
  int32_t GetMaxDocumentAge() override { return settings_.MaxDocumentAge; }
  void SetMaxDocumentAge(int32_t days) override;
  int32_t GetNumberOfPartitions() override;
  int32_t GetMaxSearchThreads() override { return settings_.MaxSearchThreads; }
  bool GetWantRelatedWords() override { return settings_.Index.WantRelatedWords; }
  bool GetAutoRelatedFeedback() override { return settings_.AutoRelatedFeedback; }
  bool GetUsesSentences() override { return settings_.Index.UsesSentences; }
  int32_t GetExtraDataSize() override { return settings_.Index.ExtraDataSize; }
  bool GetIndexNoiseWords() override { return settings_.Index.IndexNoiseWords; }
  bool GetAllowDuplicateDocuments() override { return settings_.Index.AllowDuplicateDocuments; }
  bool GetAllowEstimatedResultCount() override { return settings_.AllowEstimatedResultCount; }
  void SetAllowEstimatedResultCount(bool value) override;
  void SetAllowDuplicateDocuments(bool value) override;
  void SetIndexNoiseWords(bool value) override;
  void SetMaxSearchThreads(int32_t value) override;
  void SetWantRelatedWords(bool value) override;
  void SetAutoRelatedFeedback(bool value) override;
  void SetUsesSentences(bool value) override;
  void SetExtraDataSize(int32_t value) override;
  int32_t GetMinPassageLength() override { return settings_.MinPassageLength; }
  int32_t GetMaxPassageLength() override { return settings_.MaxPassageLength; }
  void SetMinPassageLength(int32_t value) override;
  void SetMaxPassageLength(int32_t value) override;
  bool GetReadOnly() override { return settings_.Index.ReadOnly; }
  // Making it read-only stops its crawls first (CrawlStop).
  void SetReadOnly(bool value) override;
  bool GetSaveDeltaInformation() override { return settings_.Index.SaveDeltaInformation; }
  void SetSaveDeltaInformation(bool value) override;
  void Optimize(bool inBackground) override;
  void Flush(bool inBackground) override;
  bool GetRelatedDocuments(const WString& url, SearchResultSet& results, int32_t count) override;
  void SearchXml(const QueryRequest& request, int32_t start, int32_t count, std::string& xml) override;
  bool Search(const QueryRequest& request, int32_t start, int32_t count, SearchResultSet& results) override;
  void GetWordData(const QueryRequest& request, const WString& url, std::vector<WString>& words,
                   std::vector<WordDataPair>& pairs, std::vector<uint8_t>& data) override;
  bool CategorizeDocument(IDocument* document, std::vector<CategoryScore>& categories) override;
  Ref<Topics> GetTopics() override;
  void CreateCategorizationModel(int32_t language) override;
  // Writes "Collection Purged" at level 1, empties the index, keeps only
  // the "__user" attributes and defines the reserved ones again, has every
  // crawler remove its documents and declare its attributes anew (one
  // deleted meanwhile is passed over), and saves with the last purge time
  // set to now. A failure is written to the
  // log at level 1 and passes on (the use ends).
  void PurgeCollection() override;
  // One use: ends every crawl of its crawlers for good and waits for their
  // threads (at most kCrawlStopLimit, ICrawler.h, whoever else holds
  // the collection); empties the index (partition folders outside the
  // collection folder stay, empty) and has every crawler remove its
  // documents; then refuses every use from now on (84), waits within the
  // same limit for the uses under way, closes the log for good, closes
  // every folder of the collection (ClosableFolders.h: whatever it still
  // holds writes nothing more) and deletes the folder's files and the
  // folder; its crawlers are then deleted crawlers to whoever holds them.
  // 84 when it was deleted already.
  void DeleteCollection() override;
  // Stops its crawls first (CrawlStop), then disables it.
  CollectionStatus DisableCollection() override;
  CollectionStatus EnableCollection() override { return state_.Enable(); }
  // Closes the collection (CollectionState) and its files: the index drops
  // its readers and gives back every descriptor it does not use at that
  // moment, its journals close, and so does the log file. Searches under
  // way keep what they hold; everything opens again at its next use.
  CollectionStatus CloseCollection() override;
  CollectionStatus GetStatus() override { return state_.GetStatus(); }
  Ref<ICrawler> CreateCrawler(int32_t type, const WString& name) override;
  Ref<ICrawler> GetCrawler(const WString& name) override;
  // Marks the crawler deleted (ICrawler::MarkDeleted: its running crawl
  // ends and its thread is waited for, without the settings lock; its
  // schedules go) before the entry goes: whoever still holds it is refused
  // every crawl and every change with 7. Its files stay.
  void DeleteCrawler(const WString& name) override;
  void GetAllCrawlerStatus(std::vector<CrawlerInfo>& crawlers) override;
  void AddAttribute(const WString& name) override;
  void AddAttribute2(const WString& name, const WString& searchName, bool returnedWithResults, bool sortable,
                     bool tokenized, int32_t type, bool isDimension) override;
  void GetAllAttributes(std::vector<Ref<AttributeDefinition>>& definitions) override;
  Ref<AttributeDefinition> GetAttribute(WStringView name) override;
  void DeleteAttribute(const WString& name) override;
  void GetValuesForAttribute(const WString& name, std::vector<WString>& values) override;
  void GetWildcards(const WString& pattern, int32_t maximum, std::vector<WString>& words) override;
  int32_t GetLogLevel() override { return settings_.LogLevel; }
  void SetLogLevel(int32_t level) override;
  int32_t GetNumberOfDocuments(int32_t language) override;
  void AddStartEnd(const WString& start, const WString& end) override;
  void RemoveStartEnd(const WString& start, const WString& end) override;
  void GetStartEndTags(std::vector<StartEndTagPair>& pairs) override;
  // Brings the live documents of the collection in the folder `path` into
  // this one, one use: the other collection is opened and optimized; the
  // definitions this collection lacks are taken over with their owners
  // (those it has stay as they are); its documents are written as one
  // segment into a working folder inside this collection, their sort
  // values and dimension values numbered anew in this collection
  // (CollectionValueTranslation.h); this collection's documents with the
  // same URLs are removed; then the segment is taken in and this collection
  // optimized. The other folder keeps its documents. Raises 20 when the
  // folder does not exist, 11 when it is this collection's, 69 when the
  // other collection has more than one partition (nothing changed then), and
  // the errors of opening, copying and optimizing; definitions taken over
  // and removals made before such an error stay.
  void MergeCollection(const WString& path) override;
  void GetListOfPartitions(std::vector<PartitionInformation>& partitions) override;
  void AddPartition(const WString& path) override;
  void Rebalance(bool inBackground) override;
  void DeletePartitions(const std::vector<int32_t>& ids, bool inBackground) override;
  int32_t BuildCollectionDelta(int32_t since, const WString& path) override;
  void ApplyCollectionDelta(const WString& path) override;
  int32_t GetLastDocumentModificationTime() override;
  Ref<Collection> ReservedSlot76(const WString&, int32_t) override { return nullptr; }
  void ReservedSlot77(const WString&, int32_t) override {}
  void ReservedSlot78(std::vector<WString>& texts, int32_t, int32_t) override { texts.clear(); }
  void ReservedSlot79(int32_t) override {}
  void GetDocumentSummary(const WString& url, int32_t percentage, std::vector<WString>& summary) override;
  // One use; with a maximum document age, removes the documents older than
  // that many days.
  void RemoveExpiredDocuments();
  // The collection is listed under `name` from now on (the manager's
  // rename): GetName, its errors and its log (whose file takes the new
  // name) say it, and its crawlers' schedules start them under it. Its
  // folder stays.
  void Rename(const WString& name);
  // Whether `folder` is the collection's folder or the folder of one of
  // its partitions (IsSameFolder).
  bool UsesFolder(const WString& folder);

  // CrawlerCollectionInterface.
  void RemoveDocumentsByAttribute(const WString& name, const WString& value) override;
  void SetUrlMapping(const WString& prefix, const WString& replacement) override;
  Ref<Directory> GetDirectory() override { return directory_; }
  void Acquire() override { state_.Acquire(); }
  void Release() override { state_.Release(); }
  StringArrayRange GetDocumentsWithAttribute(const WString& name, const WString& start) override;
  LogSink* GetLogSink() override { return this; }
  AttributeAndFieldManager* GetAttributeAndFieldManager() override { return &registry_; }
  void AddCrawler(Ref<ICrawler> crawler) override;
  // 90 (the name) while the collection is read-only. Every change to its
  // documents (adds, removals, a purge, a package applied, a merge into
  // it, its deletion), to its attributes and every crawl's start and
  // removal of its documents asks it first.
  void RequireWritable() override;
  // RequireWritable, the disabled refusal, and while CrawlStop holds the
  // crawls, its refusal.
  void RequireCrawlable() override;

  // HTMLParserCollectionInterface.
  bool IsStartTag(const WChar* text, int32_t length) override;
  bool IsEndTag(const WChar* text, int32_t length) override;
  bool HasStartEndTags() override { return tags_.HasPairs(); }

  // LogSink: the collection log.
  void LogV(int level, std::string_view format, FormatArgs args) override;

  // AttributeRegistryHost.
  void SaveSettings() override;
  void SaveInternedValues() override;
  void ReleaseIndexReaders() override;

  // CollectionSettingsHost.
  std::vector<WString> GetCrawlerNames() override;
  void LoadCrawler(const WString& name) override;
  void AddUnloadedCrawler(const WString& name) override;
  void CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler) override;
  std::vector<TagPair> GetTagPairs() override { return tags_.Pairs(); }
  void AddTagPair(const WString& start, const WString& end) override { tags_.AddLoaded(start, end); }

  // CollectionDeltaHost.
  // Within the package operation's use (CollectionDeltaHost.h).
  void OptimizeAndWait() override { index_->Optimize(false); }
  uint16_t GetInsertedSortKey() override;
  int32_t GetLastPurgeTime() override { return settings_.LastPurgeTime; }
  IndexManager& GetIndexManager() override { return *index_; }
  WString GetFolderPath() override { return path_; }
  Mutex& GetSettingsLock() override { return settingsLock_; }
  void CheckSettingsFile(Directory& source, const WString& name) override;
  void ReplaceSettingsFile(Directory& source, const WString& name) override;
  // The default limits; a collection has no package limits of its own.
  PackageLimits GetPackageLimits() override { return PackageLimits(); }
  SystemServices& GetSystem() override { return *settings_.Index.System; }

  // Appends the URL mapping, in order.
  void CopyUrlMappings(std::vector<UrlMapping>& mappings) { urlMappings_.CopyTo(mappings); }
  SharedThreadPool& GetThreadPool() { return pool_; }
  // The collection as its search side reads it.
  SearchHost& GetSearchHost() { return searchHost_; }
  // Users of the collection now.
  int32_t GetUsers() { return state_.GetUsers(); }

 private:
  // While it lives, no crawl of the collection starts (RequireCrawlable
  // raises `refusal`, the collection's name); made, it stops every crawl
  // of its crawlers as a stop does, a paused one resumed first, so that
  // what they added is kept (a stopped crawl flushes), tells each stopped
  // at level 1 in the collection's log with `why`, and waits for their
  // threads within kCrawlStopLimit (the general log says when one runs
  // on). A refusal of 0 does nothing. One at a time.
  class CrawlStop {
   public:
    CrawlStop(CollectionImpl& collection, int32_t refusal, const char* why);
    ~CrawlStop();
    CrawlStop(const CrawlStop&) = delete;
    CrawlStop& operator=(const CrawlStop&) = delete;

   private:
    CollectionImpl& collection_;
    std::unique_lock<std::mutex> guard_;
  };

  // Stores `value` in `field` and saves when it differs, under the
  // settings lock.
  template <typename Field, typename Value>
  void SaveIfChanged(Field& field, Value value);
  // Defines the reserved attributes that are missing.
  void DefineReservedAttributes();
  // The crawlers of the table that are loaded, copied under the settings
  // lock for the caller to call without it.
  std::vector<Ref<ICrawler>> LiveCrawlers();
  // Marks every crawler of the collection deleted (ICrawler::MarkDeleted:
  // its running crawl ends and its crawl threads, which use the collection
  // until they end, are waited for). A client that still holds one of them
  // gets the unknown crawler's error instead of reaching a collection that
  // is deleted or gone.
  void DetachCrawlers();
  // Runs `work` on the shared pool as a job group of one, with the
  // collection as log sink and a reference to it until the work has run.
  void RunInBackground(std::function<void()> work);
  // Defines the attributes of `source` that this collection does not
  // define, with each of their owners.
  void AdoptDefinitions(AttributeRegistry& source);
  // Enters `crawler` under `name`; 6 when the name is in the table.
  // REQUIRES: the settings lock.
  void EnterCrawler(const WString& name, Ref<ICrawler> crawler);

  const WString path_;
  // Guarded by nameLock_.
  WString name_;
  std::mutex nameLock_;
  const int32_t id_;
  SharedThreadPool& pool_;
  // The collection folder and every folder of the index come from here
  // (the index's SystemServices); its deletion closes them.
  ClosableFolders folders_;
  Ref<Directory> directory_;
  CollectionSettings settings_;
  Mutex settingsLock_;
  CollectionLog log_;
  CollectionState state_;
  StartEndTags tags_;
  UrlMappingTable urlMappings_;
  AttributeRegistry registry_{*this};
  // Guarded by the settings lock; a null entry is a crawler that could not
  // be loaded.
  std::map<WString, Ref<ICrawler>, NoCaseLess> crawlers_;
  std::unique_ptr<IndexManager> index_;
  std::unique_ptr<CollectionSettingsFile> settingsFile_;
  CollectionSearchHost searchHost_{*this};
  std::unique_ptr<CollectionSearch> search_;
  // CrawlStop's: one at a time, and the error a crawl's start gets while
  // one lives (0: none).
  std::mutex crawlStopLock_;
  std::atomic<int32_t> crawlRefusal_{0};
};

}  // namespace Toveld

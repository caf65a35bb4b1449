/*
 * Runs one document collection kept in a folder. The constructor opens the folder, loads the
 * settings, then builds the index and last the search side; documents go on to the index, queries
 * to the search side and crawl control to the crawlers in the table. Adding or removing documents
 * and searching first take a CollectionUse, and the changes then ask RequireWritable. Changed
 * settings are stored and saved under settingsLock_, whereas stops, removals and status queries
 * run on a copy of the crawler table after that lock is released. Turning read-only, disabling and
 * deleting all bring running crawls to an end before they go on.
 */
#include "collections/CollectionImpl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <exception>
#include <limits>
#include <utility>

#include <sys/stat.h>

#include "collections/CollectionFolders.h"
#include "collections/CrawlerTypeHook.h"
#include "collections/interfaces/CollectionUse.h"
#include "collections/packages/CollectionDelta.h"
#include "collections/packages/DeltaWorkingFolder.h"
#include "collections/settings/CollectionValueTranslation.h"
#include "index/DocumentFilter.h"
#include "index/ReservedTerms.h"
#include "index/UrlLookup.h"
#include "runtime/ClientText.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FreedMemory.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/SharedPoolScope.h"

namespace Toveld {
namespace {

// The folder path ending with '/' (a trailing '\' becomes '/').
WString FolderPath(const WString& path) {
  // Only the last character is changed: "/data/news" becomes "/data/news/", and backslashes
  // further in stay. An empty path stays empty, which MergeCollection tests for.
  WString folder = path;
  if (folder.empty()) return folder;
  if (folder.back() == u'\\') folder.back() = u'/';
  if (folder.back() != u'/') folder.push_back(u'/');
  return folder;
}

// The last name of a folder path that ends with '/'.
WString FolderName(const WString& folder) {
  // For "/data/news/" (11 characters) end is 10, the search from 9 finds the slash at 5, and
  // substr(6, 4) gives "news". The folder must not be empty, since size() - 1 would wrap around.
  const size_t end = folder.size() - 1;
  const size_t slash = folder.find_last_of(u'/', end - 1);
  return slash == WString::npos ? folder.substr(0, end) : folder.substr(slash + 1, end - slash - 1);
}

// The folder, opened when it exists, created (one level) when it does not.
Ref<Directory> OpenOrCreateFolder(ClosableFolders& folders, const WString& path) {
  FileInfo info;
  // Something at the path that is not a folder counts as missing, so Open is then asked to create
  // it.
  const bool exists = GetFileInfo(path, info) == 0 && info.mode == FileInfo::kFolder;
  return folders.Open(path, !exists);
}

// Raises 88 for an attribute name a client may not define: an empty one,
// or one that would not read back as given (a NUL ends it in the settings
// file) or not fold and compare as text.
void RequireAttributeName(const WString& name) {
  if (name.empty() || HasControlCharacter(name) || HasUnpairedSurrogate(name)) {
    throw ServerRuntimeError(kErrorBadAttributeName, name);
  }
}

// Raises 87 for a package path with a control character (the system would
// cut it at a NUL), 82 for a relative one (it would be found from whatever
// the server's working directory happens to be).
void RequirePackagePath(const WString& path) {
  RequireNoControlCharacter(path, u"package path");
  if (!IsAbsolutePath(path)) throw ServerRuntimeError(kErrorRelativePath, u"package", path);
}

// Has `crawler` remove its documents; false, with nothing done, when the
// collection deleted the crawler since the caller listed it.
bool RemoveCrawledArticlesOf(ICrawler& crawler) {
  try {
    crawler.RemoveCrawledArticles();
    return true;
  } catch (const ServerRuntimeError& e) {
    // Both conditions are needed: the code alone does not prove that this crawler was deleted, and
    // any other failure has to reach the caller.
    if (e.code == kErrorNoSuchCrawler && crawler.IsDeleted()) return false;
    throw;
  }
}

// A job that runs collection work on the shared pool.
class CollectionJob final : public ThreadInfoImplBase {
 public:
  CollectionJob(Ref<Collection> collection, LogSink* sink, std::function<void()> work)
      : collection_(std::move(collection)), sink_(sink), work_(std::move(work)) {}

  void Run() override {
    LogSinkScope scope(sink_);
    work_();
  }

 private:
  // Held, not used: the reference keeps the collection alive until the job is destroyed, because
  // the work and the sink may point to it uncounted.
  Ref<Collection> collection_;
  LogSink* const sink_;
  const std::function<void()> work_;
};

}  // namespace

// Members are initialized in the order of their declaration: log_ reads path_ and
// settings_.LogLevel, so both must stay declared before it. The callback given to state_ uses
// search_, which is made only by the last statement of the body.
CollectionImpl::CollectionImpl(const WString& path, const WString& name, int32_t id)
    : path_(FolderPath(path)),
      name_(name),
      id_(id),
      pool_(SharedPoolScope::Get()),
      folders_(name),
      log_(path_ + name + u".log", settings_.LogLevel),
      state_(name, [this] { search_->LoadCategorizationModel(); }) {
  LogSinkScope sink(this);
  // The registry and the folders must be in the index settings before the next steps build the
  // index manager from those settings.
  settings_.Index.AttributeManager = &registry_;
  settings_.Index.System = &folders_;
  directory_ = OpenOrCreateFolder(folders_, path_);
  index_ = std::make_unique<IndexManager>(&settings_.Index, pool_);
  settingsFile_ = std::make_unique<CollectionSettingsFile>(CollectionSettingsFile::Parts{
      directory_, path_, name_, settings_, registry_, *index_, *this, settingsLock_});
  // Load works on the index too, so the partition count is asked only after it. The folder becomes
  // the first partition only when Load returns false and no partition is there.
  if (!settingsFile_->Load() && index_->GetPartitionCount() == 0) index_->AddPartition(path_);
  // The read-only setting is known only once the settings are loaded, so the index is switched
  // here and not when it is built.
  if (settings_.Index.ReadOnly) index_->SetReadOnly(true);
  // Runs after Load, so that reserved attributes already in the registry are found and not added a
  // second time.
  DefineReservedAttributes();
  // Must stay last: ReleaseIndexReaders takes a null search_ as the sign that the constructor is
  // still running.
  search_ = std::make_unique<CollectionSearch>(searchHost_);
}

CollectionImpl::~CollectionImpl() {
  // Crawl threads use the collection until they end, so they are waited for before the search side
  // and the index go.
  DetachCrawlers();
  // Otherwise this thread's next log line would go to a destroyed object.
  if (GetThreadLogSink() == static_cast<LogSink*>(this)) SetThreadLogSink(nullptr);
  search_.reset();
  // Destroyed without the settings lock: a crawler's end takes its own
  // locks and waits for the Java calls inside it.
  std::map<WString, Ref<ICrawler>, NoCaseLess> crawlers;
  {
    MutexGuard guard(settingsLock_);
    crawlers.swap(crawlers_);
  }
  crawlers.clear();
  index_.reset();
  // The index's memory is the bulk of a collection's.
  ReturnFreedMemory();
}

// Returns counted references in the order of the table, leaving out null entries. A crawler
// deleted after the copy stays alive for the caller, who may therefore meet one that is already
// marked deleted.
std::vector<Ref<ICrawler>> CollectionImpl::LiveCrawlers() {
  std::vector<Ref<ICrawler>> crawlers;
  MutexGuard guard(settingsLock_);
  for (const auto& entry : crawlers_) {
    if (entry.second) crawlers.push_back(entry.second);
  }
  return crawlers;
}

void CollectionImpl::DetachCrawlers() {
  // Without the settings lock: a crawl's last steps may still need it.
  for (const Ref<ICrawler>& crawler : LiveCrawlers()) crawler->MarkDeleted();
}

// Can be run repeatedly, since it adds only what is missing. PurgeCollection relies on that to
// bring the reserved attributes back after it has cleared the registry.
void CollectionImpl::DefineReservedAttributes() {
  struct Reserved {
    WStringView name;
    int32_t type;
    bool sortable;
  };
  static constexpr Reserved kFullAdds[] = {
      {u"__url", kAttributeString, false},     {u"__raw_url", kAttributeString, false},
      {u"__category", kAttributeString, false}, {u"__context", kAttributeInteger, false},
      {u"__inserted", kAttributeTime, true},
  };
  // Only receives what FindAttribute finds; the code here uses just the returned bool.
  Ref<AttributeDefinition> found;
  if (!registry_.FindAttribute(u"__title", found)) registry_.AddAttribute(u"__title", kAttributeString, kInternalOwner);
  for (const Reserved& reserved : kFullAdds) {
    if (registry_.FindAttribute(reserved.name, found)) continue;
    // The name serves as search name too. The flags in order are: returned with results, sortable
    // as the table says, not tokenized, then after the type, not a dimension.
    registry_.AddAttributeExclusive(reserved.name, reserved.name, true, reserved.sortable, false, reserved.type, false,
                                    kInternalOwner);
  }
}

// Name and folders.

WString CollectionImpl::GetName() {
  // The name has a lock of its own, so that RequireWritable can put it into an error without the
  // settings lock, even on a crawl thread that holds its crawler's lock.
  std::lock_guard guard(nameLock_);
  return name_;
}

// The new name is stored first and the name lock released, so that a crawler asking GetName from
// CollectionRenamed, called last, gets the new name and does not block. The log moves within the
// same folder, as path_ never changes.
void CollectionImpl::Rename(const WString& name) {
  {
    std::lock_guard guard(nameLock_);
    name_ = name;
  }
  state_.Rename(name);
  folders_.Rename(name);
  log_.MoveTo(path_ + name + u".log");
  for (const Ref<ICrawler>& crawler : LiveCrawlers()) crawler->CollectionRenamed();
}

bool CollectionImpl::UsesFolder(const WString& folder) {
  if (IsSameFolder(path_, folder)) return true;
  std::vector<PartitionInformation> partitions;
  index_->GetPartitionInformation(partitions);
  return std::any_of(partitions.begin(), partitions.end(),
                     [&](const PartitionInformation& partition) { return IsSameFolder(partition.location, folder); });
}

// Settings.

template <typename Field, typename Value>
void CollectionImpl::SaveIfChanged(Field& field, Value value) {
  // SetMinPassageLength and SetMaxPassageLength call this while they already hold the settings
  // lock, so the code depends on Mutex letting one thread lock it again.
  MutexGuard guard(settingsLock_);
  // An unchanged value returns before the save, so setting the same value repeatedly writes no
  // file.
  if (field == value) return;
  field = value;
  SaveSettings();
}

WString CollectionImpl::GetDescription() {
  MutexGuard guard(settingsLock_);
  return settings_.Description;
}

void CollectionImpl::SetDescription(const WString& description) {
  // Checked before the lock and the assignment, so that a refused description leaves the settings
  // and the file as they were.
  RequireNoNul(description, u"description");
  MutexGuard guard(settingsLock_);
  settings_.Description = description;
  SaveSettings();
}

void CollectionImpl::SetMaxDocumentAge(int32_t days) { SaveIfChanged(settings_.MaxDocumentAge, days); }
void CollectionImpl::SetAllowEstimatedResultCount(bool value) {
  SaveIfChanged(settings_.AllowEstimatedResultCount, value);
}
void CollectionImpl::SetAllowDuplicateDocuments(bool value) {
  SaveIfChanged(settings_.Index.AllowDuplicateDocuments, value);
}
void CollectionImpl::SetIndexNoiseWords(bool value) { SaveIfChanged(settings_.Index.IndexNoiseWords, value); }
void CollectionImpl::SetMaxSearchThreads(int32_t value) {
  // Zero and negative limits are stored as 1: a value of -3 becomes 1, so the limit set here
  // always allows one search thread.
  SaveIfChanged(settings_.MaxSearchThreads, std::max(value, 1));
  // A search waiting under the old limit must not keep it.
  search_->MaxSearchThreadsChanged();
}
void CollectionImpl::SetWantRelatedWords(bool value) { SaveIfChanged(settings_.Index.WantRelatedWords, value); }
void CollectionImpl::SetAutoRelatedFeedback(bool value) { SaveIfChanged(settings_.AutoRelatedFeedback, value); }
void CollectionImpl::SetUsesSentences(bool value) { SaveIfChanged(settings_.Index.UsesSentences, value); }
void CollectionImpl::SetExtraDataSize(int32_t value) { SaveIfChanged(settings_.Index.ExtraDataSize, value); }
void CollectionImpl::SetMinPassageLength(int32_t value) {
  // The lock covers the check as well as the store, so the maximum cannot change in between and
  // the minimum stays from 0 up to the maximum. To go from 50..200 to 300..400 a caller must raise
  // the maximum first, because a minimum of 300 is out of range while the maximum is 200.
  MutexGuard guard(settingsLock_);
  RequireInRange(u"minimum passage length", value, 0, settings_.MaxPassageLength);
  SaveIfChanged(settings_.MinPassageLength, value);
}
void CollectionImpl::SetMaxPassageLength(int32_t value) {
  // The same rule from the other side: the maximum may not fall below the present minimum, and has
  // no upper bound besides the largest int32_t.
  MutexGuard guard(settingsLock_);
  RequireInRange(u"maximum passage length", value, settings_.MinPassageLength, std::numeric_limits<int32_t>::max());
  SaveIfChanged(settings_.MaxPassageLength, value);
}
void CollectionImpl::SetSaveDeltaInformation(bool value) {
  SaveIfChanged(settings_.Index.SaveDeltaInformation, value);
}
void CollectionImpl::SetLogLevel(int32_t level) { SaveIfChanged(settings_.LogLevel, level); }

// The CrawlStop lives until the function returns, so no crawl starts between the end of the old
// ones and the index's switch to read-only. Making the collection writable, or read-only again,
// passes refusal 0 and stops nothing.
void CollectionImpl::SetReadOnly(bool value) {
  // The crawls end first, while what they added can still be kept.
  CrawlStop stop(*this, value && !settings_.Index.ReadOnly ? kErrorCollectionReadOnly : 0,
                 "the collection is made read-only");
  {
    MutexGuard guard(settingsLock_);
    if (settings_.Index.ReadOnly == value) return;
    settings_.Index.ReadOnly = value;
    SaveSettings();
  }
  CollectionUse use(*this);
  index_->ReleaseReaders();
  index_->SetReadOnly(value);
}

// The CrawlStop is destroyed only after Disable has returned, so no crawl can start in the gap
// before RequireCrawlable sees the new status. When the collection is already disabled the refusal
// is 0 and no crawl is touched.
CollectionStatus CollectionImpl::DisableCollection() {
  CrawlStop stop(*this, state_.GetStatus() != COLLECTION_DISABLED ? kErrorCollectionDisabled : 0,
                 "the collection is disabled");
  return state_.Disable();
}

CollectionImpl::CrawlStop::CrawlStop(CollectionImpl& collection, int32_t refusal, const char* why)
    : collection_(collection) {
  // The guard stays unlocked here, and by that the destructor knows that it has nothing to undo.
  if (refusal == 0) return;
  guard_ = std::unique_lock(collection_.crawlStopLock_);
  // Set before the table is copied: from now on a start that asks RequireCrawlable is refused, and
  // the loop below deals with the crawls already running.
  collection_.crawlRefusal_.store(refusal);
  // One deadline serves all crawlers, so the limit bounds the whole wait and does not grow with
  // their number.
  const auto deadline = std::chrono::steady_clock::now() + kCrawlStopLimit;
  // Without the settings lock, as DetachCrawlers.
  const std::vector<Ref<ICrawler>> crawlers = collection_.LiveCrawlers();
  LogSinkScope sink(&collection_);
  for (const Ref<ICrawler>& crawler : crawlers) {
    const CrawlerStatus status = crawler->GetStatus();
    // Crawlers in another state are not told to stop, but their threads are still waited for
    // below.
    if (status != CRAWLER_RUNNING && status != CRAWLER_PAUSED) continue;
    OutputToLog(1, "The crawl of %ls is stopped: %s", crawler->GetName(), why);
    // A paused crawl runs on to see the stop.
    crawler->Resume();
    crawler->Stop();
  }
  // All stops have been sent by now, so the crawls wind down side by side. The check ends at the
  // first crawler that reports false.
  const bool ended = std::all_of(crawlers.begin(), crawlers.end(),
                                 [&](const Ref<ICrawler>& crawler) { return crawler->WaitForCrawlThreads(deadline); });
  // A crawl that runs on is only reported: the constructor returns as usual and the caller's
  // change goes ahead.
  if (!ended) {
    OutputToGeneralLog("In Collection %ls a crawl still runs %d seconds after it was told to stop, because %s",
                       collection_.GetName(), static_cast<int>(kCrawlStopLimit.count()), why);
  }
}

// The refusal is cleared while guard_ is still locked, since members are destroyed after this
// body. A CrawlStop waiting for the lock therefore sets its own refusal after this 0 and cannot
// lose it.
CollectionImpl::CrawlStop::~CrawlStop() {
  if (guard_.owns_lock()) collection_.crawlRefusal_.store(0);
}

void CollectionImpl::RequireWritable() {
  // Read without the settings lock: crawl threads ask while holding their
  // crawler's lock.
  if (settings_.Index.ReadOnly) throw ServerRuntimeError(kErrorCollectionReadOnly, GetName());
}

void CollectionImpl::RequireCrawlable() {
  RequireWritable();
  // Refused here, where the caller hears it, rather than by the crawl
  // thread's first use of the collection, which only the log would tell.
  const CollectionStatus status = state_.GetStatus();
  // A collection that is still waiting to become disabled refuses new crawls as well.
  if (status == COLLECTION_DISABLED || status == COLLECTION_DISABLE_PENDING) {
    throw ServerRuntimeError(kErrorCollectionDisabled, GetName());
  }
  // Read once, so that the code tested is the code thrown even if the CrawlStop ends between the
  // two lines.
  const int32_t refusal = crawlRefusal_.load();
  if (refusal != 0) throw ServerRuntimeError(refusal, GetName());
}

void CollectionImpl::SaveSettings() { settingsFile_->Save(); }

void CollectionImpl::SaveInternedValues() { settingsFile_->SaveValues(); }

void CollectionImpl::ReleaseIndexReaders() {
  // The constructor (the search side comes last) defines attributes before
  // anyone else can use the collection, and must leave it closed.
  if (!search_) {
    index_->ReleaseReaders();
    return;
  }
  CollectionUse use(*this);
  index_->ReleaseReaders();
}

void CollectionImpl::CheckSettingsFile(Directory& source, const WString& name) {
  settingsFile_->CheckForeignFile(source, name);
}

void CollectionImpl::ReplaceSettingsFile(Directory& source, const WString& name) {
  settingsFile_->ReplaceFrom(source, name);
}

uint16_t CollectionImpl::GetInsertedSortKey() { return registry_.GetAttributeId(u"__inserted"); }

// The log.

void CollectionImpl::LogV(int level, std::string_view format, FormatArgs args) { log_.Write(level, format, args); }

// Crawlers.

void CollectionImpl::EnterCrawler(const WString& name, Ref<ICrawler> crawler) {
  // The table ignores case, so "News" and "news" are the same name. A null entry counts too: a
  // crawler that could not be loaded keeps its name taken.
  if (crawlers_.count(name) != 0) throw ServerRuntimeError(kErrorCrawlerExists, name);
  crawlers_.emplace(name, std::move(crawler));
}

Ref<ICrawler> CollectionImpl::CreateCrawler(int32_t type, const WString& name) {
  MutexGuard guard(settingsLock_);
  // Asked before the crawler is made, so that a taken name creates nothing. EnterCrawler repeats
  // the test because AddCrawler also relies on it.
  if (crawlers_.count(name) != 0) throw ServerRuntimeError(kErrorCrawlerExists, name);
  Ref<ICrawler> crawler = CreateCrawlerOfType(type, name, this);
  EnterCrawler(name, crawler);
  SaveSettings();
  return crawler;
}

void CollectionImpl::AddCrawler(Ref<ICrawler> crawler) {
  if (!crawler) throw ServerRuntimeError(kErrorNullArgument, u"AddCrawler");
  // Read before the settings lock is taken, since a call into a crawler may need the crawler's own
  // locks, which come first in the lock order.
  const WString name = crawler->GetName();
  MutexGuard guard(settingsLock_);
  EnterCrawler(name, crawler);
  SaveSettings();
}

Ref<ICrawler> CollectionImpl::GetCrawler(const WString& name) {
  MutexGuard guard(settingsLock_);
  const auto found = crawlers_.find(name);
  if (found == crawlers_.end()) throw ServerRuntimeError(kErrorNoSuchCrawler, name);
  // The reference is null when the name belongs to a crawler that could not be loaded.
  return found->second;
}

void CollectionImpl::DeleteCrawler(const WString& name) {
  // The counted reference also keeps the address in use, so no newly made crawler can compare
  // equal to the one just ended.
  Ref<ICrawler> ended;
  // Normally takes two rounds: the first finds the crawler and marks it deleted without the lock,
  // the second finds the same crawler and erases the entry. If another crawler got the name in
  // between, that one is ended first and a third round follows. If the entry is gone by then, the
  // unknown crawler error is raised.
  for (;;) {
    Ref<ICrawler> crawler;
    {
      MutexGuard guard(settingsLock_);
      const auto found = crawlers_.find(name);
      if (found == crawlers_.end()) throw ServerRuntimeError(kErrorNoSuchCrawler, name);
      // A null entry has no crawl to end, so it is erased in the first round.
      if (!found->second || found->second == ended) {
        crawlers_.erase(found);
        SaveSettings();
        return;
      }
      crawler = found->second;
    }
    // Without the settings lock, as DetachCrawlers: a crawl's last steps may
    // still need it. The entry is looked up again, in case another crawler
    // took the name meanwhile. From here whoever holds the crawler changes
    // nothing of it, and its schedules start nothing.
    crawler->MarkDeleted();
    ended = std::move(crawler);
  }
}

void CollectionImpl::GetAllCrawlerStatus(std::vector<CrawlerInfo>& crawlers) {
  std::vector<std::pair<WString, Ref<ICrawler>>> entries;
  {
    MutexGuard guard(settingsLock_);
    // Copies null entries too, unlike LiveCrawlers, so that crawlers that could not be loaded are
    // listed.
    entries.assign(crawlers_.begin(), crawlers_.end());
  }
  for (const auto& [name, crawler] : entries) {
    if (!crawler) {
      // No crawler can be asked, so the entry gets the table's name, the stopped status, type -1
      // and 0 for both times.
      crawlers.push_back({name, CRAWLER_STOPPED, -1, 0, 0});
      continue;
    }
    crawlers.push_back({crawler->GetName(), crawler->GetStatus(), crawler->GetType(), crawler->GetLastCrawlTime(),
                        crawler->GetNextScheduledTime()});
  }
}

std::vector<WString> CollectionImpl::GetCrawlerNames() {
  MutexGuard guard(settingsLock_);
  std::vector<WString> names;
  // Includes the names with a null entry, so a crawler that could not be loaded is not dropped
  // from the list.
  for (const auto& entry : crawlers_) names.push_back(entry.first);
  return names;
}

void CollectionImpl::LoadCrawler(const WString& name) {
  // Loaded before the lock is taken; if loading raises an error, the table has not been touched.
  Ref<ICrawler> crawler = LoadCrawlerFromFolder(directory_, name, this);
  MutexGuard guard(settingsLock_);
  // Replaces an entry of the same name instead of refusing it as EnterCrawler does, and saves
  // nothing.
  crawlers_[name] = std::move(crawler);
}

void CollectionImpl::AddUnloadedCrawler(const WString& name) {
  MutexGuard guard(settingsLock_);
  crawlers_[name] = nullptr;
}

void CollectionImpl::CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler) {
  // The qualifier is needed because the member function hides the free function of the same name.
  // AddCrawler refuses a taken name and saves the settings.
  AddCrawler(Toveld::CreateFirstReleaseCrawler(crawler, this));
}

// Attributes.

void CollectionImpl::AddAttribute(const WString& name) {
  RequireAttributeName(name);
  RequireWritable();
  registry_.AddAttribute(name, kAttributeString, kUserOwner);
}

void CollectionImpl::AddAttribute2(const WString& name, const WString& searchName, bool returnedWithResults,
                                   bool sortable, bool tokenized, int32_t type, bool isDimension) {
  RequireAttributeName(name);
  // An empty search name is let through and passed on to the registry as it is; only a given one
  // must meet the rules for names.
  if (!searchName.empty()) RequireAttributeName(searchName);
  // Types are checked as one range, so every value between the two constants is accepted.
  RequireInRange(u"attribute type", type, kAttributeString, kAttributeTime);
  RequireWritable();
  registry_.AddAttributeExclusive(name, searchName, returnedWithResults, sortable, tokenized, type, isDimension,
                                  kUserOwner);
}

void CollectionImpl::GetAllAttributes(std::vector<Ref<AttributeDefinition>>& definitions) {
  registry_.GetAllAttributes(definitions);
}

Ref<AttributeDefinition> CollectionImpl::GetAttribute(WStringView name) { return registry_.GetAttribute(name); }

void CollectionImpl::DeleteAttribute(const WString& name) {
  RequireWritable();
  registry_.RemoveAttribute(name, kUserOwner);
}

void CollectionImpl::GetValuesForAttribute(const WString& name, std::vector<WString>& values) {
  registry_.GetValuesForAttribute(name, values);
}

// Tags and URL mapping.

void CollectionImpl::AddStartEnd(const WString& start, const WString& end) {
  RequireNoNul(start, u"start tag");
  RequireNoNul(end, u"end tag");
  // Add has returned, and no tag lock is held, when SaveSettings runs. A pair that changes nothing
  // causes no save.
  if (tags_.Add(start, end)) SaveSettings();
}

void CollectionImpl::RemoveStartEnd(const WString& start, const WString& end) {
  if (tags_.Remove(start, end)) SaveSettings();
}

void CollectionImpl::GetStartEndTags(std::vector<StartEndTagPair>& pairs) { pairs = tags_.Pairs(); }

bool CollectionImpl::IsStartTag(const WChar* text, int32_t length) {
  // Null text and negative lengths give false before the cast, which would turn -1 into a huge
  // size. Length 0 is looked up as an empty tag.
  return text != nullptr && length >= 0 && tags_.IsStartTag(WStringView(text, static_cast<size_t>(length)));
}

bool CollectionImpl::IsEndTag(const WChar* text, int32_t length) {
  return text != nullptr && length >= 0 && tags_.IsEndTag(WStringView(text, static_cast<size_t>(length)));
}

void CollectionImpl::SetUrlMapping(const WString& prefix, const WString& replacement) {
  urlMappings_.Set(prefix, replacement);
}

// Takes no CollectionUse, as a use would open again what is being closed. The result is what the
// state's Close returned, before the index and the log let go of their files.
CollectionStatus CollectionImpl::CloseCollection() {
  const CollectionStatus seen = state_.Close();
  index_->ReleaseReaders();
  log_.Close();
  return seen;
}

// Search.

bool CollectionImpl::GetRelatedDocuments(const WString& url, SearchResultSet& results, int32_t count) {
  // Lasts until the function returns, so DeleteCollection, which waits for uses within its limit,
  // counts this search as still under way. The other searches do the same.
  CollectionUse use(*this);
  return search_->GetRelatedDocuments(url, results, count);
}

void CollectionImpl::SearchXml(const QueryRequest& request, int32_t start, int32_t count, std::string& xml) {
  CollectionUse use(*this);
  xml = search_->SearchXml(request, start, count);
}

bool CollectionImpl::Search(const QueryRequest& request, int32_t start, int32_t count, SearchResultSet& results) {
  CollectionUse use(*this);
  return search_->Search(request, start, count, results);
}

void CollectionImpl::GetWordData(const QueryRequest& request, const WString& url, std::vector<WString>& words,
                                 std::vector<WordDataPair>& pairs, std::vector<uint8_t>& data) {
  CollectionUse use(*this);
  search_->GetWordData(request, url, words, pairs, data);
}

bool CollectionImpl::CategorizeDocument(IDocument* document, std::vector<CategoryScore>& categories) {
  if (document == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"CategorizeDocument");
  CollectionUse use(*this);
  return search_->CategorizeDocument(*document, categories);
}

Ref<Topics> CollectionImpl::GetTopics() { return search_->GetTopics(); }

void CollectionImpl::CreateCategorizationModel(int32_t language) {
  CollectionUse use(*this);
  search_->CreateCategorizationModel(language);
}

void CollectionImpl::GetWildcards(const WString& pattern, int32_t maximum, std::vector<WString>& words) {
  CollectionUse use(*this);
  search_->GetWildcards(pattern, maximum, words);
}

// The index.

int32_t CollectionImpl::AddDocument(IDocumentBase* document) {
  CollectionUse use(*this);
  // Asked inside the use, so a disabled collection is reported as disabled even when it is
  // read-only too.
  RequireWritable();
  return index_->AddDocument(document);
}

void CollectionImpl::RemoveDocument(const WString& url) {
  CollectionUse use(*this);
  RequireWritable();
  index_->RemoveDocument(url);
}

void CollectionImpl::RemoveDocumentsByAttribute(const WString& name, const WString& value) {
  const WString term = AttributeTermPrefix(name) + value;
  CollectionUse use(*this);
  RequireWritable();
  index_->RemoveDocumentsByTerm(ToLower(term));
  // The term may have a second lower-cased form, and documents found under that one go as well. An
  // empty result means there is nothing more to remove.
  if (const WString legacy = LegacyLowerCased(term); !legacy.empty()) index_->RemoveDocumentsByTerm(legacy);
}

// Walks the index terms that start with the language prefix and reads the rest of each as a
// number, so a term ending in "10" gives 10. Languages are appended to the vector in rising order;
// without an index or reader it stays as it was.
void CollectionImpl::GetLanguages(std::vector<int32_t>& languages) {
  CollectionUse use(*this);
  Ref<IIndex> index = index_->GetIndexReader();
  Ref<IndexReader> reader = index ? index->GetIndexReader() : nullptr;
  if (!reader) return;
  const Ref<ISearchDocumentFilter> live = MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), kDocumentLive);
  const WString prefix(kLanguagePrefix);
  std::vector<int32_t> found;
  // The terms are sorted, so the first one without the prefix ends the walk.
  for (Ref<WordStreamReader> terms = reader->GetWordStream(prefix);
       !terms->end && terms->GetWord().starts_with(prefix); terms->Next()) {
    // The stream passes only live documents. If it is at its end straight away, the language has
    // deleted documents at most and is left out; nothing needs to be counted.
    if (!reader->GetCurrentWordFreqStream(*terms, live)->end) {
      found.push_back(ParseInt32(WStringView(terms->GetWord()).substr(prefix.size())));
    }
  }
  // The terms are in text order ("10" before "2").
  std::sort(found.begin(), found.end());
  languages.insert(languages.end(), found.begin(), found.end());
}

void CollectionImpl::Optimize(bool inBackground) {
  CollectionUse use(*this);
  index_->Optimize(inBackground);
}

void CollectionImpl::Flush(bool inBackground) {
  CollectionUse use(*this);
  index_->Flush(inBackground);
}

int32_t CollectionImpl::GetNumberOfDocuments(int32_t language) {
  CollectionUse use(*this);
  Ref<IIndex> index = index_->GetIndexReader();
  if (!index) return 0;
  // The total comes from the index directly, whereas a single language is counted by walking its
  // live documents below, which takes longer the more there are.
  if (language == kLanguageAll) return index->GetNumberOfDocuments();
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return 0;
  int32_t count = 0;
  const Ref<ISearchDocumentFilter> live = MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), kDocumentLive);
  for (Ref<WordFreqStreamReader> documents = reader->GetWordFreqStream(LanguageTerm(language), live);
       !documents->end; documents->Next()) {
    ++count;
  }
  return count;
}

int32_t CollectionImpl::GetNumberOfPartitions() { return index_->GetPartitionCount(); }

void CollectionImpl::GetListOfPartitions(std::vector<PartitionInformation>& partitions) {
  index_->GetPartitionInformation(partitions);
}

void CollectionImpl::AddPartition(const WString& path) {
  CheckPartitionFolder(path);
  // Two partitions in one folder would write the same segment files.
  if (UsesFolder(path)) throw ServerRuntimeError(kErrorFolderInUse, path, GetName());
  // A missing folder is made (its parent must exist), as a new
  // collection's is; one that still cannot be opened is refused by the index.
  if (::mkdir(NativePath(path).c_str(), 0777) != 0 && errno != EEXIST) {
    // Only a folder that already exists is accepted as a failure of mkdir. A missing parent ends
    // here, before the index or the settings have changed.
    throw ServerRuntimeError(kErrorCreateFolder, path);
  }
  index_->AddPartition(path);
  // Saved only after the index has taken the partition; if it raises an error, the settings file
  // keeps the old list.
  SaveSettings();
}

void CollectionImpl::RunInBackground(std::function<void()> work) {
  std::vector<Ref<ThreadInfoImplBase>> group;
  // The job's reference to the collection keeps the uncounted `this` valid, both as log sink and
  // in the lambdas that Rebalance and DeletePartitions pass.
  group.push_back(MakeRef<CollectionJob>(Ref<Collection>(this), this, std::move(work)));
  pool_.AddJobGroup(std::move(group));
}

void CollectionImpl::Rebalance(bool inBackground) {
  if (inBackground) {
    // The job calls the same method with false, so both ways of calling end in the same code.
    RunInBackground([this] { Rebalance(false); });
    return;
  }
  index_->ReBalance();
}

void CollectionImpl::DeletePartitions(const std::vector<int32_t>& ids, bool inBackground) {
  if (inBackground) {
    // The ids are captured by copy, because the caller's vector may be gone when the job runs.
    RunInBackground([this, ids] { DeletePartitions(ids, false); });
    return;
  }
  index_->DeletePartitions(ids);
  SaveSettings();
}

void CollectionImpl::PurgeCollection() {
  CollectionUse use(*this);
  RequireWritable();
  try {
    OutputToLog(1, "Collection Purged");
    index_->Purge();
    // The order matters: reserved attributes are defined right after the clearing, and each
    // crawler declares its own only after its documents are gone.
    registry_.ClearAttributes();
    DefineReservedAttributes();
    // Without the settings lock: a removal waits for a finishing crawl,
    // which may wait for what needs the settings lock (a declaration of
    // attributes saves them).
    for (const Ref<ICrawler>& crawler : LiveCrawlers()) {
      if (!RemoveCrawledArticlesOf(*crawler)) continue;
      // A crawler's attributes are owned under its name; dropping them first lets the declaration
      // below start afresh.
      registry_.RemoveOwnerAttributes(crawler->GetName());
      crawler->DeclareAttributes(&registry_);
    }
    {
      MutexGuard guard(settingsLock_);
      // Seconds since 1970, set only when every step before has succeeded, so a failed purge
      // leaves the former time.
      settings_.LastPurgeTime = static_cast<int32_t>(std::time(nullptr));
      SaveSettings();
    }
  } catch (...) {
    OutputToLog(1, "Purging collection %ls failed: %ls", GetName(), DescribeCurrentException());
    throw;
  }
}

void CollectionImpl::DeleteCollection() {
  CollectionUse use(*this);
  // A read-only collection cannot be deleted; it must be made writable first.
  RequireWritable();
  const auto deadline = std::chrono::steady_clock::now() + kCrawlStopLimit;
  // Without the settings lock, as DetachCrawlers. Whoever holds the collection,
  // none of its crawlers crawls again.
  const std::vector<Ref<ICrawler>> crawlers = LiveCrawlers();
  // Every crawl is told to end before the first wait, so they finish side by side within the one
  // deadline.
  for (const Ref<ICrawler>& crawler : crawlers) crawler->EndCrawl();
  const bool ended = std::all_of(crawlers.begin(), crawlers.end(),
                                 [&](const Ref<ICrawler>& crawler) { return crawler->WaitForCrawlThreads(deadline); });
  if (!ended) {
    OutputToGeneralLog("Collection %ls is deleted while a crawl of it still runs %d seconds after it was told to stop; "
                       "the crawl can no longer change it",
                       GetName(), static_cast<int>(kCrawlStopLimit.count()));
  }
  index_->Purge();
  // The table is read again, so a crawler added during the wait is included. One deleted meanwhile
  // returns false, which needs no handling here.
  for (const Ref<ICrawler>& crawler : LiveCrawlers()) RemoveCrawledArticlesOf(*crawler);
  // From here the collection refuses every use; those under way end first
  // (within the same limit: a crawl that did not stop keeps its use).
  state_.Delete();
  // Waits for 1 and not 0, because the use held by this function counts as a user. The deadline is
  // the one the crawls had, so only the time they left remains.
  state_.WaitForUsers(1, deadline);
  log_.CloseForGood();
  // What the collection still holds (its index, a late crawl) can write
  // nothing more, in this folder or any other of its own; every folder of
  // its partitions goes, also one that could not be opened.
  std::vector<WString> partitionFolders;
  std::vector<PartitionInformation> partitions;
  index_->GetPartitionInformation(partitions);
  for (const PartitionInformation& partition : partitions) {
    // The collection's own folder is left out because directory_ stands for it in the call below.
    if (!IsSameFolder(partition.location, path_)) partitionFolders.push_back(partition.location);
  }
  folders_.CloseAndDelete(*directory_, std::move(partitionFolders));
  // A crawl that did not stop is waited for when the collection goes.
  if (ended) DetachCrawlers();
  ReturnFreedMemory();
}

int32_t CollectionImpl::GetLastDocumentModificationTime() {
  Ref<IIndex> index = index_->GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0) return 0;
  const uint16_t key = registry_.GetAttributeId(u"__inserted");
  if (key == kNoAttributeId) return 0;
  // Documents are numbered from 0, so the maximum less 1 is the highest number. Its "__inserted"
  // value answers for the whole index without a scan; an empty index has returned 0 above.
  return index->GetDocDataReader()->GetSortValue(index->GetMaxDocument() - 1, key);
}

void CollectionImpl::GetDocumentSummary(const WString& url, int32_t percentage, std::vector<WString>& summary) {
  Ref<IIndex> index = index_->GetIndexReader();
  const int32_t document = FindDocumentByUrl(index, url);
  // An unknown URL leaves `summary` as it was and raises no error.
  if (document < 0) return;
  index->GetDocDataReader()->GetSummary(document, percentage, summary);
}

StringArrayRange CollectionImpl::GetDocumentsWithAttribute(const WString& name, const WString& start) {
  CollectionUse use(*this);
  const WString prefix = AttributeTermPrefix(name);
  Ref<IIndex> index = index_->GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0) return {AttributeValueIterator(), AttributeValueIterator()};
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return {AttributeValueIterator(), AttributeValueIterator()};
  // Begins at the first term not before prefix + start, so an empty `start` begins with the first
  // value. The iterator gives values without the prefix, and a default-made iterator marks the
  // end.
  return {AttributeValueIterator(reader->GetWordStream(prefix + start), prefix, static_cast<int32_t>(prefix.size())),
          AttributeValueIterator()};
}

void CollectionImpl::RemoveExpiredDocuments() {
  CollectionUse use(*this);
  RequireWritable();
  const int32_t days = settings_.MaxDocumentAge;
  // An age of 0 days means that documents never expire.
  if (days != 0) index_->PurgeOlderThan(days);
}

int32_t CollectionImpl::BuildCollectionDelta(int32_t since, const WString& path) {
  RequirePackagePath(path);
  CollectionUse use(*this);
  return Toveld::BuildCollectionDelta(*this, since, path);
}

void CollectionImpl::ApplyCollectionDelta(const WString& path) {
  RequirePackagePath(path);
  CollectionUse use(*this);
  RequireWritable();
  Toveld::ApplyCollectionDelta(*this, path);
}

void CollectionImpl::MergeCollection(const WString& path) {
  CollectionUse use(*this);
  RequireWritable();
  const WString folder = FolderPath(path);
  FileInfo info;
  if (folder.empty() || GetFileInfo(folder, info) != 0 || info.mode != FileInfo::kFolder)
    throw ServerRuntimeError(kErrorNotAFolder, path);
  if (IsSameFolder(folder, path_)) throw ServerRuntimeError(kErrorMergeWithItself);

  // The constructor would create a missing folder, so the folder test above has to come first. The
  // path is not empty here either, as FolderName requires.
  const Ref<CollectionImpl> other = MakeRef<CollectionImpl>(folder, FolderName(folder), -1);
  const int32_t partitions = other->index_->GetPartitionCount();
  if (partitions > 1) throw ServerRuntimeError(kErrorMergeSeveralPartitions, folder, partitions);
  other->Optimize(false);

  // Must come before the translation is made, which matches the other registry with this one and
  // needs the adopted attributes in place.
  AdoptDefinitions(other->registry_);
  CollectionValueTranslation translation(other->registry_, registry_);
  DeltaWorkingFolder working(path_);
  other->index_->WriteMergedCopy(working.directory(), 0, &translation);
  // A URL names one document: the other collection's copy replaces this
  // one's, as a changed document that is added again does.
  const WString urlPrefix = AttributeTermPrefix(u"__url");
  // The old copies are removed before the segment is taken in; afterwards the same terms would
  // also match the new documents. The URLs are read from the other collection, so these removals
  // do not disturb the iteration.
  const StringArrayRange urls = other->GetDocumentsWithAttribute(u"__url", u"");
  for (AttributeValueIterator url = urls.begin; !(url == urls.end); ++url)
    index_->RemoveDocumentsByTerm(urlPrefix + *url);
  // The copied segments stay in the working folder until the optimization
  // moves their documents into the partition, before the folder goes.
  index_->ReloadSegments(working.path());
  index_->Optimize(false);
}

void CollectionImpl::AdoptDefinitions(AttributeRegistry& source) {
  std::vector<Ref<AttributeDefinition>> definitions = source.CopyTables().definitions;
  Ref<AttributeDefinition> existing;
  for (const Ref<AttributeDefinition>& definition : definitions) {
    // A name already defined is skipped whole: its type, its flags and its owners stay even when
    // the other collection differs.
    if (registry_.FindAttribute(definition->name, existing)) continue;
    // Adds the definition once for each owner, so one with two owners is passed to the registry
    // twice, and one without owners is not taken over.
    for (const WString& owner : definition->owners) {
      if (definition->searchable) {
        registry_.AddAttributeExclusive(definition->name, definition->searchName, definition->returnedWithResults,
                                        definition->sortable, definition->tokenized, definition->type,
                                        definition->dimension != 0, owner);
      } else {
        registry_.AddAttribute(definition->name, definition->type, owner);
      }
    }
  }
}

}  // namespace Toveld

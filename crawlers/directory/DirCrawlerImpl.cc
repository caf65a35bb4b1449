#include "crawlers/directory/DirCrawlerImpl.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "crawlers/base/CrawlLog.h"
#include "crawlers/base/CrawlTime.h"
#include "crawlers/directory/DirWalk.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/SharedPoolScope.h"
#include "runtime/ClientText.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

constexpr int32_t kStatisticsBufferSize = 1024;

void RequireUsableRoot(const WString& root) {
  RequireNoControlCharacter(root, u"root directory");
  if (!root.empty() && !IsAbsolutePath(root)) throw ServerRuntimeError(kErrorRelativeCrawlRoot, root);
}

// `value` with one trailing separator unless it is empty or has one.
WString WithTrailingSeparator(WString value) {
  if (!value.empty() && value.back() != u'/' && value.back() != u'\\') value += u'/';
  return value;
}

// A text of the oldest ".crawler" parts: a byte count, then UTF-8.
WString ReadCountedUtf8(InputStream& in) {
  std::string bytes(in.ReadVInt(), '\0');
  in.ReadBytes(bytes.data(), bytes.size());
  return UTF8ToWide(bytes);
}

}  // namespace

DirCrawlerImpl::DirCrawlerImpl(CrawlerCollectionInterface* collection) : CrawlerImpl(collection) {}

DirCrawlerImpl::~DirCrawlerImpl() = default;

// Settings.

void DirCrawlerImpl::InitializeDirCrawler(const DirCrawlerSettings* settings) {
  if (settings == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"InitializeDirCrawler");
  RequireUsableRoot(settings->rootDirectory);
  InitializeCrawler(settings);
  {
    MutexGuard guard(lock_);
    recursive_ = settings->recursive;
  }
  SetRootDirectory(settings->rootDirectory);
  ReadStatistics();
}

WString DirCrawlerImpl::GetRootDirectory() {
  MutexGuard guard(lock_);
  return root_;
}

WString DirCrawlerImpl::GetVirtualMapping() {
  MutexGuard guard(lock_);
  return mapping_;
}

bool DirCrawlerImpl::IsRecursive() {
  MutexGuard guard(lock_);
  return recursive_;
}

void DirCrawlerImpl::SetRootDirectory(const WString& folder) {
  MutexGuard guard(lock_);
  if (folder == root_) return;
  RequireUsableRoot(folder);
  root_ = WithTrailingSeparator(folder);
  SaveCrawler();
}

void DirCrawlerImpl::SetVirtualMapping(const WString& mapping) {
  RequireNoNul(mapping, u"virtual mapping");
  MutexGuard guard(lock_);
  if (mapping == mapping_) return;
  mapping_ = WithTrailingSeparator(mapping);
  collection_->SetUrlMapping(root_, mapping_);
  SaveCrawler();
}

void DirCrawlerImpl::SetRecursive(bool recursive) {
  MutexGuard guard(lock_);
  if (recursive == recursive_) return;
  recursive_ = recursive;
  SaveCrawler();
}

void DirCrawlerImpl::GetCrawlStats(int32_t* statistics) {
  if (statistics == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"GetCrawlStats (Directory Crawler)");
  for (int i = 0; i < kDirCrawlStatistics; ++i) statistics[i] = statistics_[i].load();
}

void DirCrawlerImpl::DeclareAttributes(AttributeAndFieldManager* attributes) {
  const WString owner = GetName();
  attributes->AddAttributeExclusive(u"__uri", u"__uri", false, false, false, 0, false, owner);
  attributes->AddAttributeExclusive(u"__crawler", u"__crawler", false, false, false, 0, false, owner);
  attributes->AddAttributeExclusive(u"__modified", u"LMT", true, false, false, 2, false, owner);
  attributes->AddAttribute(u"__title", 0, owner);
  attributes->AddAttributeExclusive(u"__url", u"__url", true, false, false, 0, false, owner);
}

// Files.

void DirCrawlerImpl::Save(OutputStream& out) {
  MutexGuard guard(lock_);
  CrawlerImpl::Save(out);
  out.WriteVInt(kDirCrawlerFileVersion);
  out.WriteString(root_);
  out.WriteString(mapping_);
  out.WriteVInt(recursive_ ? 1 : 0);
}

void DirCrawlerImpl::Load(InputStream& in) {
  CrawlerImpl::Load(in);
  const uint32_t version = in.ReadVInt();
  WString root;
  WString mapping;
  if (version <= 1) {
    root = ReadCountedUtf8(in);
    mapping = ReadCountedUtf8(in);
  } else if (version <= 3) {
    ReadWideString(in, root, true);
    ReadWideString(in, mapping, true);
  } else {
    in.ReadString(root);
    in.ReadString(mapping);
  }
  const bool recursive = in.ReadVInt() != 0;
  {
    MutexGuard guard(lock_);
    root_ = root;
    mapping_ = mapping;
    recursive_ = recursive;
  }
  if (!mapping.empty()) collection_->SetUrlMapping(root, mapping);
  ReadStatistics();
}

void DirCrawlerImpl::ReadExtraConfig(const xercesc::DOMDocument& document) { markers_.ReadSection(document); }

void DirCrawlerImpl::WriteExtraConfig(OutputStream& out) {
  if (markers_.HasStartMarkers()) markers_.WriteSection(out);
}

void DirCrawlerImpl::ReadStatistics() {
  for (auto& statistic : statistics_) statistic.store(0);
  try {
    Ref<InputStream> in = collection_->GetDirectory()->OpenInput(GetName() + u".stats", kStatisticsBufferSize);
    for (int i = 0; i < kDirCrawlStatistics; ++i) {
      statistics_[i].store(static_cast<int32_t>(in->ReadVInt()));
      if (i == kStartTime) RestoreLastCrawlTime(statistics_[i].load());
    }
  } catch (const ServerRuntimeError&) {
    // A missing or short file: what was not read stays 0.
  }
}

void DirCrawlerImpl::SetCrawlEndTime(int32_t time) { statistics_[kEndTime].store(time); }

void DirCrawlerImpl::WriteStatistics() {
  int32_t statistics[kDirCrawlStatistics];
  GetCrawlStats(statistics);
  WriteStatisticsFile(statistics, kDirCrawlStatistics);
}

// The crawl.

namespace {

// How far the walk runs ahead of the crawl thread's handling of its steps:
// at most this many steps, of which at most kParsesAhead files are being
// parsed on the pool or parsed and waiting. A parse costs a fraction of
// what indexing its document costs, so a few keep the crawl thread fed;
// their documents and lines wait in memory meanwhile.
constexpr size_t kStepsAhead = 64;
constexpr size_t kParsesAhead = 4;

}  // namespace

// A step of the walk taken ahead, with the parse started for it. Its
// parse is waited for whenever the step goes, handled or not, so that no
// parse outlives the crawl's parser control.
struct DirCrawlerImpl::AheadStep {
  AheadStep() = default;
  AheadStep(AheadStep&&) = default;
  // Assigning would drop a parse without waiting for it.
  AheadStep& operator=(AheadStep&&) = delete;
  ~AheadStep() {
    if (parse) parse->Wait();
  }

  DirWalkStep step;
  Ref<FileParse> parse;
};

void DirCrawlerImpl::Crawl(bool smartRecrawl) {
  const WString root = GetRootDirectory();
  if (root.empty()) {
    EndEmptyCrawl();
    return;
  }
  for (auto& statistic : statistics_) statistic.store(0);
  statistics_[kStartTime].store(CrawlTimeNow());
  const WString rangePrefix = ToLower(GetName()) + DirWalk::kKeySeparator;
  if (GetDocumentsRemoved()) {
    keys_ = CrawlKeyRange();
  } else {
    StringArrayRange range = collection_->GetDocumentsWithAttribute(u"__uri", rangePrefix);
    keys_ = CrawlKeyRange(std::move(range.begin), std::move(range.end), rangePrefix);
  }
  // The long keys come first; they are looked up by their path part.
  longKeys_.clear();
  walkIncomplete_ = false;
  for (; !keys_.Empty() && DirWalk::IsLongKey(keys_.Front(), rangePrefix); keys_.Pop()) {
    const WString& value = keys_.Front();
    longKeys_.emplace(value.substr(0, value.rfind(DirWalk::kKeySeparator)), value);
  }
  LogCrawlStarted(GetName(), statistics_[kStartTime].load());
  std::optional<int32_t> complete;
  try {
    const std::vector<std::string> rules = GetURLFilters();
    if (!rules.empty()) {
      filters_ = std::make_unique<UrlFilterList>();
      filters_->AddFilterStrings(rules);
    }
    // Parses run on pool workers, which never wait for a pause: the crawl
    // thread keeps it between entries.
    control_.reset(new CrawlerHtmlParserControl(markers_, [this] { return !StopAsked(); }));
    if (IsAbsolutePath(root)) {
      // A root that cannot be listed (an unmounted disk, a renamed folder)
      // says nothing of its files: they stay indexed until a walk sees
      // them gone.
      if (Walk(root, smartRecrawl) && !StopAsked()) {
        // Files gone past the last one walked follow the setting as those
        // gone between two walked files do.
        const bool removeVanished = !smartRecrawl || GetDeleteOnMissingSource();
        for (; !keys_.Empty() && removeVanished; keys_.Pop()) {
          Count(kDeleted);
          RemoveValue(keys_.Front());
        }
        // A long key has no place in the walk: one left over is a file
        // gone, unless it may lie under an entry that could not be read.
        if (!walkIncomplete_) {
          for (const auto& [path, value] : longKeys_) PassVanished(value, smartRecrawl);
        }
        complete = statistics_[kStartTime].load();
      }
    } else {
      // Only a file written by an older release can hold such a root.
      OutputToLog(1, "Crawl Failed.  Error accessing directory: %ls", root);
      RootUnreachable(root, u"not an absolute path");
    }
  } catch (...) {
    LogCrawlAborted();
  }
  filters_.reset();
  control_.reset();
  keys_ = CrawlKeyRange();
  longKeys_.clear();
  if (!FinishCrawl(complete)) Count(kErrors);
  statistics_[kEndTime].store(CrawlTimeNow());
  SetDocumentsRemoved(false);
  WriteStatistics();
  int32_t ended[kDirCrawlStatistics];
  GetCrawlStats(ended);
  LogCrawlEnded(GetName(), ended, kDirectoryCrawlStatistics);
}

bool DirCrawlerImpl::Walk(const WString& root, bool smartRecrawl) {
  SharedThreadPool& pool = SharedPoolScope::Get();
  DirWalk walk(root, ToLower(GetName()), filters_.get(), [this] { return IsRecursive(); });
  std::deque<AheadStep> ahead;
  size_t parsesAhead = 0;
  bool walkOver = false;
  bool walked = true;
  for (;;) {
    while (!walkOver && ahead.size() < kStepsAhead && parsesAhead < kParsesAhead) {
      AheadStep next;
      if (!walk.Next(next.step)) {
        walkOver = true;
        break;
      }
      // Only files that the crawl will parse, as far as the indexed keys
      // tell now: a file found unchanged is not opened.
      if (next.step.kind == DirWalkStep::Kind::kFile && (!smartRecrawl || !HoldsKey(next.step.key))) {
        next.parse = StartParse(pool, next.step.realPath);
        ++parsesAhead;
      }
      ahead.push_back(std::move(next));
    }
    if (ahead.empty()) return walked;
    AheadStep current = std::move(ahead.front());
    ahead.pop_front();
    if (current.parse) --parsesAhead;
    // The root's own step tells whether the walk could start.
    if (current.step.root) walked = current.step.kind == DirWalkStep::Kind::kFolderListed;
    if (!HandleStep(pool, current, smartRecrawl)) return walked;
  }
}

bool DirCrawlerImpl::HandleStep(SharedThreadPool& pool, AheadStep& current, bool smartRecrawl) {
  using Kind = DirWalkStep::Kind;
  const DirWalkStep& step = current.step;
  switch (step.kind) {
    case Kind::kFolderListed:
      statistics_[kSeen] += static_cast<int32_t>(step.names);
      return true;
    case Kind::kFolderUnopened:
    case Kind::kFolderUnlisted:
      OutputToLog(1,
                  step.kind == Kind::kFolderUnopened ? "Crawl Failed.  Error accessing directory: %ls"
                                                     : "Crawl Failed.  Error reading directory: %ls",
                  step.realPath);
      if (step.root) {
        RootUnreachable(step.realPath, step.error);
      } else {
        KeepUnreadable(step.key, smartRecrawl);
      }
      return true;
    default:
      break;
  }
  // Every entry first waits out a pause and ends the walk once stopped.
  if (!ShouldContinue()) return false;
  switch (step.kind) {
    case Kind::kUnreadable:
      OutputToLog(1, "Warning.  Could not stat: %ls", step.realPath);
      KeepUnreadable(step.key, smartRecrawl);
      Count(kProcessed);
      break;
    case Kind::kFolder:
      Count(kProcessed);
      Count(kFolders);
      break;
    case Kind::kRefused:
      OutputToLog(2, "Skipping %ls.  Reason %s", step.realPath, step.reason);
      Count(kProcessed);
      break;
    case Kind::kDisallowed:
      OutputToLog(2, "Skipping %ls.  Reason %s", step.realPath, step.reason);
      break;
    case Kind::kFile:
      CrawlFile(pool, current, smartRecrawl);
      break;
    default:  // the folder steps, handled above
      break;
  }
  return true;
}

void DirCrawlerImpl::CrawlFile(SharedThreadPool& pool, AheadStep& current, bool smartRecrawl) {
  const DirWalkStep& step = current.step;
  modified_ = false;
  // An indexed key of the same file at another time: the file changed.
  const auto changed = [&](const WString& value) {
    if (smartRecrawl) {
      Count(kChanged);
      modified_ = true;
    }
    RemoveValue(value);
  };
  bool indexed = false;
  if (const auto found = longKeys_.find(step.key.substr(0, step.pathLength)); found != longKeys_.end()) {
    if (found->second == step.key) {
      indexed = true;
    } else {
      changed(found->second);
    }
    longKeys_.erase(found);
  }
  for (; !keys_.Empty(); keys_.Pop()) {
    const WString& value = keys_.Front();
    const bool sameFile = step.IsKeyOfSameFile(value);
    // A key of the same file with another time, older or newer, is a
    // changed file; any other value below the key is a vanished file.
    if (value == step.key || (!sameFile && value > step.key)) break;
    if (sameFile) {
      changed(value);
    } else {
      PassVanished(value, smartRecrawl);
    }
  }
  if (!keys_.Empty() && keys_.Front() == step.key) {
    indexed = true;
    keys_.Pop();
  }
  if (indexed) {
    if (smartRecrawl) {
      Count(kUnchanged);
      OutputToLog(2, "Not Modified: %ls", step.realPath);
      Count(kProcessed);
      return;
    }
    RemoveValue(step.key);
  }

  currentPath_ = step.realPath;
  currentKey_ = step.key;
  currentModified_ = step.modified;
  handled_ = false;
  if (!current.parse) current.parse = StartParse(pool, step.realPath);
  current.parse->HandOn(*this);
  if (!handled_) Count(kParseErrors);
  Count(kProcessed);
}

Ref<FileParse> DirCrawlerImpl::StartParse(SharedThreadPool& pool, const WString& realPath) {
  Ref<FileParse> parse =
      MakeRef<FileParse>(realPath, GetDefaultCharacterEncoding(), GetDefaultLanguage(), control_.get());
  FileParse::Start(pool, parse);
  return parse;
}

void DirCrawlerImpl::KeepUnreadable(const WString& keyStart, bool smartRecrawl) {
  Count(kErrors);
  walkIncomplete_ = true;
  for (; !keys_.Empty() && keys_.Front() < keyStart; keys_.Pop()) PassVanished(keys_.Front(), smartRecrawl);
  while (!keys_.Empty() && keys_.Front().compare(0, keyStart.size(), keyStart) == 0) keys_.Pop();
}

void DirCrawlerImpl::PassVanished(const WString& value, bool smartRecrawl) {
  if (!smartRecrawl) {
    RemoveValue(value);
  } else if (GetDeleteOnMissingSource()) {
    Count(kDeleted);
    RemoveValue(value);
  }
}

bool DirCrawlerImpl::HoldsKey(const WString& key) {
  const size_t path = key.rfind(DirWalk::kKeySeparator);
  const auto found = longKeys_.find(key.substr(0, path));
  return found != longKeys_.end() ? found->second == key : keys_.Holds(key);
}

void DirCrawlerImpl::RootUnreachable(const WString& root, const WString& cause) {
  Count(kErrors);
  ReportUnreachableRoot(root, cause);
}

void DirCrawlerImpl::RemoveValue(const WString& value) { collection_->RemoveDocumentsByAttribute(u"__uri", value); }

void DirCrawlerImpl::DocumentParsed(IDocument* document) {
  handled_ = true;
  if (document == nullptr) {
    Count(kParseErrors);
    OutputToLog(2, "Error Parsing Document: %ls.  Skipped", currentPath_);
    return;
  }
  OutputToLog(2, modified_ ? "Modified Document: %ls" : "New Document: %ls", currentPath_);
  document->AddStringAttribute(u"__uri", currentKey_.c_str());
  document->AddStringAttribute(u"__url", currentPath_.c_str());
  document->AddStringAttribute(u"__crawler", GetName().c_str());
  document->AddTimeAttribute(u"__modified", currentModified_);
  int32_t result = 0;
  try {
    result = collection_->AddDocument(document);
  } catch (...) {
    OutputToLog(1, "Warning. Failed to added %ls: %ls", currentPath_, DescribeCurrentException());
    Count(kErrors);
    document->Release();
    return;
  }
  switch (result) {
    case 0:
      if (!modified_) Count(kNew);
      return;  // the collection's now
    case 1:
      Count(kDuplicates);
      break;
    case 2:
      Count(kUnchanged);
      break;
    default:
      OutputToLog(1, "Warning. Failed to added %ls: the collection answered %d", currentPath_, result);
      Count(kErrors);
      break;
  }
  document->Release();
}

// Creation.

Ref<ICrawler> CreateDirCrawlerWithSettings(const DirCrawlerSettings* settings, CrawlerCollectionInterface* collection) {
  Ref<DirCrawlerImpl> crawler = MakeRef<DirCrawlerImpl>(collection);
  crawler->InitializeDirCrawler(settings);
  crawler->SaveCrawler();
  return crawler;
}

Ref<ICrawler> CreateDirCrawler(int32_t, const WString& name, CrawlerCollectionInterface* collection) {
  const DirCrawlerSettings settings(name);
  return CreateDirCrawlerWithSettings(&settings, collection);
}

Ref<ICrawler> LoadDirCrawler(const Ref<InputStream>& stream, CrawlerCollectionInterface* collection) {
  Ref<DirCrawlerImpl> crawler = MakeRef<DirCrawlerImpl>(collection);
  crawler->InitializeFromStream(stream);
  return crawler;
}

}  // namespace Toveld

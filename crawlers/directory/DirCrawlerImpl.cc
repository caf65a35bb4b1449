#include "crawlers/directory/DirCrawlerImpl.h"

#include <sys/stat.h>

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
  markedNames_.store(kUnknownMarkedNames);
  try {
    Ref<InputStream> in = collection_->GetDirectory()->OpenInput(GetName() + u".stats", kStatisticsBufferSize);
    for (int i = 0; i < kDirCrawlStatistics; ++i) {
      statistics_[i].store(static_cast<int32_t>(in->ReadVInt()));
      if (i == kStartTime) RestoreLastCrawlTime(statistics_[i].load());
    }
    markedNames_.store(static_cast<int32_t>(in->ReadVInt()) & kUnknownMarkedNames);
  } catch (const ServerRuntimeError&) {
    // A missing or short file: what was not read stays 0, or unknown.
  }
}

void DirCrawlerImpl::SetCrawlEndTime(int32_t time) { statistics_[kEndTime].store(time); }

void DirCrawlerImpl::WriteStatistics() {
  int32_t statistics[kDirCrawlStatistics + 1];
  GetCrawlStats(statistics);
  statistics[kDirCrawlStatistics] = markedNames_.load();
  WriteStatisticsFile(statistics, kDirCrawlStatistics + 1);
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

// A step of the walk taken ahead, with the parse started for it, or why
// its file could not be opened. Its parse is waited for whenever the step
// goes, handled or not, so that no parse outlives the crawl's parser
// control.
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
  // The opened file's time; why it could not be opened (empty: it was, or
  // was not tried).
  struct timespec opened {};
  std::string openFailure;
};

void DirCrawlerImpl::Crawl(bool smartRecrawl) {
  const WString root = GetRootDirectory();
  if (root.empty()) {
    EndEmptyCrawl();
    return;
  }
  for (auto& statistic : statistics_) statistic.store(0);
  statistics_[kStartTime].store(CrawlTimeNow());
  keyPrefix_ = ToLower(GetName());
  rangePrefix_ = keyPrefix_ + DirFileKeys::kKeySeparator;
  if (GetDocumentsRemoved()) {
    keys_ = CrawlKeyRange();
  } else {
    StringArrayRange range = collection_->GetDocumentsWithAttribute(u"__uri", rangePrefix_);
    keys_ = CrawlKeyRange(std::move(range.begin), std::move(range.end), rangePrefix_);
  }
  // The long keys come first; they are looked up by their path part.
  longKeys_.clear();
  walkIncomplete_ = false;
  markedNamesSeen_ = 0;
  refused_.clear();
  removals_ = 0;
  for (; !keys_.Empty() && DirFileKeys::IsLongKey(keys_.Front(), rangePrefix_); keys_.Pop()) {
    const WString& value = keys_.Front();
    longKeys_.emplace(WString(DirFileKeys::PathPart(value)), value);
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
      DirWalk walk(root, keyPrefix_, filters_.get(), [this] { return IsRecursive(); },
                   [this](const WString& keyStart, uint8_t kind) { return IndexHolds(keyStart, kind); });
      // A root that cannot be listed (an unmounted disk, a renamed folder)
      // says nothing of its files: they stay indexed until a walk sees
      // them gone.
      if (Walk(walk, smartRecrawl) && !StopAsked()) {
        // Files gone past the last one walked follow the setting as those
        // gone between two walked files do.
        const bool removeVanished = !smartRecrawl || GetDeleteOnMissingSource();
        for (; !keys_.Empty(); keys_.Pop()) {
          if (!removeVanished) {
            NoteKept(keys_.Front());
            continue;
          }
          Count(kDeleted);
          RemoveValue(keys_.Front());
        }
        // A long key has no place in the walk: one left over is a file
        // gone, unless it may lie under an entry that could not be read.
        if (!walkIncomplete_) {
          for (const auto& [path, value] : longKeys_) PassVanished(value, smartRecrawl);
        } else {
          for (const auto& [path, value] : longKeys_) NoteKept(value);
        }
        if (OfferRefusedAgain(walk)) complete = statistics_[kStartTime].load();
      }
    } else {
      // Only a file written by an older release can hold such a root.
      OutputToLog(1, "Crawl Failed.  Error accessing directory: %ls", root);
      RootUnreachable(root, u"not an absolute path");
    }
  } catch (...) {
    LogCrawlAborted();
  }
  // A crawl that walked the whole tree saw every key the crawler keeps; one
  // that did not leaves the others as they were.
  markedNames_.store(complete ? markedNamesSeen_ : markedNames_.load() | markedNamesSeen_);
  filters_.reset();
  control_.reset();
  keys_ = CrawlKeyRange();
  longKeys_.clear();
  refused_.clear();
  if (!FinishCrawl(complete)) Count(kErrors);
  statistics_[kEndTime].store(CrawlTimeNow());
  SetDocumentsRemoved(false);
  WriteStatistics();
  int32_t ended[kDirCrawlStatistics];
  GetCrawlStats(ended);
  LogCrawlEnded(GetName(), ended, kDirectoryCrawlStatistics);
}

bool DirCrawlerImpl::Walk(DirWalk& walk, bool smartRecrawl) {
  SharedThreadPool& pool = SharedPoolScope::Get();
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
      if (next.step.kind == DirWalkStep::Kind::kFile && (!smartRecrawl || !HoldsKeys(next.step.keys))) {
        StartParse(pool, next);
        if (next.parse) ++parsesAhead;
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
                  step.kind == Kind::kFolderUnopened ? "Crawl Failed.  Error accessing directory: %ls (%s)"
                                                     : "Crawl Failed.  Error reading directory: %ls (%s)",
                  step.realPath, step.error);
      if (step.root) {
        RootUnreachable(step.realPath, UTF8ToWide(step.error));
      } else {
        KeepUnreadable(step.keyStart, smartRecrawl);
      }
      return true;
    default:
      break;
  }
  // Every entry first waits out a pause and ends the walk once stopped.
  if (!ShouldContinue()) return false;
  switch (step.kind) {
    case Kind::kUnreadable:
      OutputToLog(1, "Warning.  Could not stat: %ls (%s)", step.realPath, step.error);
      KeepUnreadable(step.keyStart, smartRecrawl);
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
  using Match = DirFileKeys::Match;
  const DirWalkStep& step = current.step;
  // A lone file keeps the marked name its indexed keys have (a twin of it
  // was deleted). That name sorts right after its plain one, so the keys
  // next in line tell; a long key is looked up.
  DirFileKeys markedKeys;
  if (step.lone && (markedNames_.load() & DirWalk::kTwinNames) != 0) {
    markedStart_.assign(step.keys.Path()).push_back(DirWalk::kKeyNameMark);
    if (!step.keys.LongPath().empty() || keys_.HoldsPrefix(markedStart_)) {
      markedKeys = DirFileKeys(keyPrefix_, DirWalk::MarkedKeyPath(step), step.modified);
      if (!HoldsPathOf(markedKeys)) markedKeys = DirFileKeys();
    }
  }
  const bool marked = !markedKeys.Empty();
  const DirFileKeys& keys = marked ? markedKeys : step.keys;
  // The indexed keys of the file: whether it has one unchanged (kept, for
  // a full crawl, which removes it), and those of other times.
  bool unchanged = false;
  WString unchangedValue;
  std::vector<WString> others;
  const auto take = [&](const WString& value, Match match) {
    if (match == Match::kThis && !unchanged) {
      unchanged = true;
      if (!smartRecrawl) unchangedValue = value;
    } else {
      others.push_back(value);
    }
  };
  if (!keys.LongPath().empty()) {
    if (const auto found = longKeys_.find(keys.LongPath()); found != longKeys_.end()) {
      take(found->second, keys.CompareLong(found->second));
      longKeys_.erase(found);
    }
  }
  if (const WStringView placed = keys.Placed(); !placed.empty()) {
    for (; !keys_.Empty(); keys_.Pop()) {
      const WString& value = keys_.Front();
      const Match match = keys.Compare(value);
      if (match != Match::kOther) {
        take(value, match);
      } else if (value > placed) {
        break;
      } else {
        PassVanished(value, smartRecrawl);
      }
    }
  }
  // Its keys stay or are made under this path.
  markedNamesSeen_ |= step.markedNames;
  if (marked) markedNamesSeen_ |= DirWalk::kTwinNames;
  if (unchanged && smartRecrawl) {
    for (const WString& value : others) RemoveValue(value);
    Count(kUnchanged);
    OutputToLog(2, "Not Modified: %ls", step.realPath);
    Count(kProcessed);
    return;
  }

  if (!current.parse && current.openFailure.empty()) StartParse(pool, current);
  if (!current.parse) {
    // What cannot be read says nothing of what the file holds: its
    // documents stay.
    for (const WString& value : others) NoteKept(value);
    OutputToLog(1, "Warning.  Could not open: %ls (%s)", step.realPath, current.openFailure);
    Count(kErrors);
    Count(kProcessed);
    return;
  }
  modified_ = smartRecrawl && !others.empty();
  if (modified_) Count(kChanged);
  for (const WString& value : others) RemoveValue(value);
  // The file's own document, which the same text replaces: a copy of it
  // refused before stays a copy, so this removal makes none worth offering
  // again (a full crawl of an unchanged tree parses each copy once).
  if (unchanged) collection_->RemoveDocumentsByAttribute(u"__uri", unchangedValue);
  // The key of the file as it was opened, which a writer may have changed
  // since its status was read.
  const struct timespec& opened = current.opened;
  const bool sameTime = opened.tv_sec == step.modified.tv_sec && opened.tv_nsec == step.modified.tv_nsec;
  currentKey_ = sameTime ? keys.Key() : DirFileKeys(keyPrefix_, WString(keys.Path()), opened).Key();
  currentPath_ = step.realPath;
  currentModified_ = static_cast<int32_t>(opened.tv_sec);
  HandOn(*current.parse, false);
  if (refusedNow_) refused_.push_back({step.realPath, WString(keys.Path()), modified_, removals_});
  Count(kProcessed);
}

void DirCrawlerImpl::HandOn(FileParse& parse, bool offeredAgain) {
  handled_ = false;
  refusedNow_ = false;
  offeredAgain_ = offeredAgain;
  parse.HandOn(*this);
  if (!handled_) Count(kParseErrors);
}

bool DirCrawlerImpl::OfferRefusedAgain(const DirWalk& walk) {
  SharedThreadPool& pool = SharedPoolScope::Get();
  for (const Refused& file : refused_) {
    // With no document removed since, the one it copies is still there.
    if (file.removals == removals_) continue;
    if (!ShouldContinue()) return false;
    // The second offer counts instead of the first.
    --statistics_[kDuplicates];
    FileDescriptor descriptor;
    struct stat status {};
    std::string failure;
    if (const int error = walk.OpenAgain(file.realPath, descriptor, status)) {
      failure = SystemErrorText(error);
    } else if (!S_ISREG(status.st_mode)) {
      failure = "no longer a regular file";
    }
    if (!failure.empty()) {
      OutputToLog(1, "Warning.  Could not open: %ls (%s)", file.realPath, failure);
      Count(kErrors);
      continue;
    }
    const Ref<FileParse> parse =
        MakeRef<FileParse>(std::move(descriptor), file.realPath, file.realPath.substr(file.realPath.rfind(u'/') + 1),
                           GetDefaultCharacterEncoding(), GetDefaultLanguage(), control_.get());
    FileParse::Start(pool, parse);
    currentKey_ = DirFileKeys(keyPrefix_, file.keyPath, status.st_mtim).Key();
    currentPath_ = file.realPath;
    currentModified_ = static_cast<int32_t>(status.st_mtim.tv_sec);
    modified_ = file.modified;
    HandOn(*parse, true);
  }
  return true;
}

void DirCrawlerImpl::StartParse(SharedThreadPool& pool, AheadStep& ahead) {
  DirWalkStep& step = ahead.step;
  FileDescriptor file;
  if (step.opened) {
    file = std::move(*step.opened);
    ahead.opened = step.modified;
  } else {
    struct stat status {};
    if (const int error = step.folder->OpenFile(step.Name(), file, status)) {
      ahead.openFailure = SystemErrorText(error);
      return;
    }
    if (!S_ISREG(status.st_mode)) {
      ahead.openFailure = "no longer a regular file";
      return;
    }
    ahead.opened = status.st_mtim;
  }
  ahead.parse = MakeRef<FileParse>(std::move(file), step.realPath, WString(step.Name()), GetDefaultCharacterEncoding(),
                                   GetDefaultLanguage(), control_.get());
  FileParse::Start(pool, ahead.parse);
}

void DirCrawlerImpl::KeepUnreadable(const WString& keyStart, bool smartRecrawl) {
  Count(kErrors);
  walkIncomplete_ = true;
  for (; !keys_.Empty() && keys_.Front() < keyStart; keys_.Pop()) PassVanished(keys_.Front(), smartRecrawl);
  for (; !keys_.Empty() && keys_.Front().compare(0, keyStart.size(), keyStart) == 0; keys_.Pop()) {
    NoteKept(keys_.Front());
  }
}

void DirCrawlerImpl::PassVanished(const WString& value, bool smartRecrawl) {
  // A full crawl keeps no document of a file it did not find.
  if (smartRecrawl && !GetDeleteOnMissingSource()) {
    NoteKept(value);
    return;
  }
  Count(kDeleted);
  RemoveValue(value);
}

void DirCrawlerImpl::NoteKept(const WString& key) {
  // Any name of a key not walked may be of either kind, and a long key
  // hides the names of its path.
  if (key.find(DirWalk::kKeyNameMark) != WString::npos || DirFileKeys::IsLongKey(key, rangePrefix_)) {
    markedNamesSeen_ |= kUnknownMarkedNames;
  }
}

bool DirCrawlerImpl::HoldsKeys(const DirFileKeys& keys) {
  if (!keys.LongPath().empty()) {
    const auto found = longKeys_.find(keys.LongPath());
    if (found != longKeys_.end() && keys.CompareLong(found->second) == DirFileKeys::Match::kThis) return true;
  }
  const WStringView key = keys.Key();
  const WStringView legacy = keys.Legacy();
  if (!DirFileKeys::IsLongKey(key, rangePrefix_)) return keys_.HoldsEither(legacy, key);
  // Only the key is long: its legacy form has a place of its own.
  return !DirFileKeys::IsLongKey(legacy, rangePrefix_) && keys_.Holds(legacy);
}

bool DirCrawlerImpl::HoldsPathOf(const DirFileKeys& keys) {
  if (!keys.LongPath().empty() && longKeys_.count(keys.LongPath()) != 0) return true;
  const WStringView placed = keys.Placed();
  if (placed.empty()) return false;
  WString path(DirFileKeys::PathPart(placed));
  path += DirFileKeys::kKeySeparator;
  return keys_.HoldsPrefix(path);
}

bool DirCrawlerImpl::IndexHolds(const WString& keyStart, uint8_t kind) {
  if (GetDocumentsRemoved() || (markedNames_.load() & kind) == 0) return false;
  const StringArrayRange range = collection_->GetDocumentsWithAttribute(u"__uri", keyStart);
  return !(range.begin == range.end) && (*range.begin).compare(0, keyStart.size(), keyStart) == 0;
}

void DirCrawlerImpl::RootUnreachable(const WString& root, const WString& cause) {
  Count(kErrors);
  ReportUnreachableRoot(root, cause);
}

void DirCrawlerImpl::RemoveValue(const WString& value) {
  ++removals_;
  collection_->RemoveDocumentsByAttribute(u"__uri", value);
}

void DirCrawlerImpl::DocumentParsed(IDocument* document) {
  handled_ = true;
  if (document == nullptr) {
    Count(kParseErrors);
    OutputToLog(2, "Error Parsing Document: %ls.  Skipped", currentPath_);
    return;
  }
  // The first offer of a file said so already.
  if (!offeredAgain_) OutputToLog(2, modified_ ? "Modified Document: %ls" : "New Document: %ls", currentPath_);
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
      refusedNow_ = true;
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

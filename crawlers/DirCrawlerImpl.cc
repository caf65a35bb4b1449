/*
 * Crawls a folder tree into a collection by merging two sorted sequences: the files found on disk
 * and the "__uri" keys the index already holds for this crawler. Crawl places a cursor on the
 * first key, Walk visits names in key order, and CrawlFile moves the cursor up to each file's key,
 * which shows whether the file is new, changed or unchanged and which indexed files have vanished.
 * Files to index go to the parser, which reports back through DocumentParsed using the
 * current-file fields. Settings are guarded by the lock, and the counters are stored in a ".stats"
 * file.
 */
#include "crawlers/DirCrawlerImpl.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "crawlers/CrawlTime.h"
#include "parsers/DocParser.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/SortableNumbers.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// Stands for the path separator in keys because it sorts below printable characters. Walk visits
// folder "a" before file "a-b"; with '/' the key of "a/x" would sort after "a-b", since '-' is
// below '/', and the merge in CrawlFile would lose step.
constexpr WChar kKeySeparator = u'\x0001';
constexpr int32_t kStatisticsBufferSize = 1024;

bool IsAbsolutePath(const WString& path) { return !path.empty() && path[0] == u'/'; }

// An empty root is allowed and means that there is nothing to crawl yet; Crawl ends early on it.
void RequireUsableRoot(const WString& root) {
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

// Case matters here, so both sides must already be in the same case; InRange compares with a
// prefix whose name part was lowered.
bool StartsWith(const WString& text, const WString& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `value` is a key of the same file as `key`, whose path part is
// its first `pathLength` units.
bool SamePathPart(const WString& value, const WString& key, size_t pathLength) {
  // The separator test keeps a longer name from matching: for a key path ending in "a", a value
  // ending in "ab" has 'b' at that position, not the separator. The size test comes first so that
  // the index is in range.
  return value.size() > pathLength && value[pathLength] == kKeySeparator &&
         value.compare(0, pathLength, key, 0, pathLength) == 0;
}

// Gives the path with its links resolved, or an empty string when it can't be resolved, which
// callers must test for. With a null second argument realpath allocates the result, so it is
// copied and then freed here.
std::string ResolvedPath(const WString& path) {
  char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// A directory name in two forms: the lowered one sets the order and goes into the key, the real
// one opens the file, since the file system may tell letter case apart.
struct Entry {
  WString lowered;
  WString real;
};

}  // namespace

DirCrawlerImpl::DirCrawlerImpl(CrawlerCollectionInterface* collection) : CrawlerImpl(collection) {}

DirCrawlerImpl::~DirCrawlerImpl() = default;

// Settings.

void DirCrawlerImpl::InitializeDirCrawler(const DirCrawlerSettings* settings) {
  if (settings == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"InitializeDirCrawler");
  RequireUsableRoot(settings->rootDirectory);
  InitializeCrawler(settings);
  {
    // The lock is held for this field alone; SetRootDirectory takes it again itself.
    MutexGuard guard(lock_);
    recursive_ = settings->recursive;
  }
  SetRootDirectory(settings->rootDirectory);
  // Comes after InitializeCrawler because the statistics file is named after the crawler.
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
  // The separator at the end lets Walk append names directly, and its length is what CrawlFile
  // cuts off to get the path relative to the root.
  root_ = WithTrailingSeparator(folder);
  SaveCrawler();
}

void DirCrawlerImpl::SetVirtualMapping(const WString& mapping) {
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

// Declares the attributes under this crawler's name as owner. DocumentParsed fills four of them;
// "__uri" carries the key that Crawl later asks the collection for, so its name must stay the same
// in all three places.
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
  // The base part comes first, then version, root, mapping and the recursive flag; Load reads them
  // in exactly this order.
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
  // The two texts have three encodings by version: counted UTF-8 up to 1, ReadWideString for 2 and
  // 3, ReadString from 4 on. They are read into locals, so a failing read leaves this class's
  // fields as they were. The root isn't checked for being absolute here, which is why Crawl tests
  // it again.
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
  // The mapping lives in the collection as well, so a restored crawler has to announce it again.
  if (!mapping.empty()) collection_->SetUrlMapping(root, mapping);
  ReadStatistics();
}

void DirCrawlerImpl::ReadExtraConfig(const xercesc::DOMDocument& document) { markers_.ReadSection(document); }

void DirCrawlerImpl::WriteExtraConfig(OutputStream& out) {
  if (markers_.HasStartMarkers()) markers_.WriteSection(out);
}

void DirCrawlerImpl::ReadStatistics() {
  // Cleared first because the file may be missing or end early, and old counts must not mix with
  // the ones read.
  for (auto& statistic : statistics_) statistic.store(0);
  try {
    Ref<InputStream> in = collection_->GetDirectory()->OpenInput(GetName() + u".stats", kStatisticsBufferSize);
    for (int i = 0; i < kDirCrawlStatistics; ++i) {
      statistics_[i].store(static_cast<int32_t>(in->ReadVInt()));
      // The start time of the stored crawl doubles as the last crawl time, so it is passed on as
      // soon as it is read.
      if (i == kStartTime) SetLastCrawlTime(statistics_[i].load());
    }
  } catch (const ServerRuntimeError&) {
    // A missing or short file: what was not read stays 0.
  }
}

void DirCrawlerImpl::WriteStatistics() {
  Ref<OutputStream> out = collection_->GetDirectory()->CreateOutput(GetName() + u".stats", kStatisticsBufferSize);
  for (const auto& statistic : statistics_) out->WriteVInt(static_cast<uint32_t>(statistic.load()));
  out->Close();
}

// The crawl.

void DirCrawlerImpl::Crawl(bool smartRecrawl) {
  // A copy taken once: changing the root during a crawl affects the next crawl, not this one.
  const WString root = GetRootDirectory();
  if (root.empty()) {
    EndEmptyCrawl();
    return;
  }
  for (auto& statistic : statistics_) statistic.store(0);
  statistics_[kStartTime].store(CrawlTimeNow());
  // For a crawler "Docs" the prefix is "docs" and a separator, which begins each key that
  // CrawlFile builds.
  rangePrefix_ = ToLower(GetName()) + kKeySeparator;
  if (GetDocumentsRemoved()) {
    // With the documents already removed there is nothing to compare with. Two default iterators
    // are equal, so InRange is false from the start and files that get as far as parsing count as
    // new.
    cursor_ = end_ = AttributeValueIterator();
  } else {
    StringArrayRange range = collection_->GetDocumentsWithAttribute(u"__uri", rangePrefix_);
    cursor_ = std::move(range.begin);
    end_ = std::move(range.end);
  }
  OutputToLog(1, "Crawl started %s", CrawlTimeText(statistics_[kStartTime].load()));
  try {
    const std::vector<std::string> rules = GetURLFilters();
    if (!rules.empty()) {
      filters_ = std::make_unique<UrlFilterList>();
      filters_->AddFilterStrings(rules);
    }
    control_.reset(new CrawlerHtmlParserControl(markers_, [this] { return ShouldContinue(); }));
    if (IsAbsolutePath(root)) {
      // Both values must be set before Walk: LinkedFileUnderRoot compares with the resolved root,
      // and Walk and CrawlFile use the length.
      resolvedRoot_ = ResolvedPath(root);
      rootLength_ = root.size();
      // A root that cannot be listed (an unmounted disk, a renamed folder)
      // says nothing of its files: they stay indexed until a walk sees
      // them gone.
      const bool walked = Walk(root, ToLower(root), smartRecrawl);
      // A stopped walk also returns true, but then the keys beyond the cursor are merely
      // unvisited, not gone, so the status has to be checked before anything is removed.
      const CrawlerStatus status = GetStatus();
      if (walked && status != CRAWLER_STOPPED && status != CRAWLER_STOPPING) {
        // The cursor stands behind the last file crawled; the keys still in range are those that
        // no crawled file reached.
        for (; InRange(); ++cursor_) {
          Count(kDeleted);
          RemoveValue(*cursor_);
        }
      }
    } else {
      // Only a file written by an older release can hold such a root.
      OutputToLog(2, "Crawl Failed.  Error accessing directory: %ls", root);
      RootUnreachable(root, u"not an absolute path");
    }
  } catch (...) {
    OutputToLog(2, "Crawl aborted due to an exception");
  }
  // Reached after an exception too, so the filters, parser control and iterators of this crawl are
  // let go in either case.
  filters_.reset();
  control_.reset();
  cursor_ = end_ = AttributeValueIterator();
  FinishCrawl();
  // Set before WriteStatistics so that the stored file holds the end time.
  statistics_[kEndTime].store(CrawlTimeNow());
  SetDocumentsRemoved(false);
  WriteStatistics();
  OutputToLog(1, "Crawl Ended %s", CrawlTimeText(statistics_[kEndTime].load()));
}

// Visits one folder and, if recursive, those below it. `realFolder` is the path used for disk
// access and `folder` its lowered twin used for keys and logs; both end in a separator. False
// means that this folder couldn't be opened or listed. That matters for the root alone: a failing
// subfolder is logged and the walk goes on with its siblings.
bool DirCrawlerImpl::Walk(const WString& realFolder, const WString& folder, bool smartRecrawl) {
  Ref<Directory> directory;
  // The walk of every other folder starts with a longer path.
  const bool atRoot = realFolder.size() == rootLength_;
  try {
    directory = MakeFSDirectory(realFolder, false);
  } catch (const ServerRuntimeError& e) {
    OutputToLog(2, "Crawl Failed.  Error accessing directory: %ls", folder);
    if (atRoot) RootUnreachable(realFolder, e.message);
    return false;
  }
  std::vector<WString> names;
  try {
    directory->List(names);
  } catch (const ServerRuntimeError& e) {
    OutputToLog(2, "Crawl Failed.  Error reading directory: %ls", folder);
    if (atRoot) RootUnreachable(realFolder, e.message);
    return false;
  }
  std::vector<Entry> entries;
  entries.reserve(names.size());
  // Braced initializers are evaluated left to right, so the name is lowered before it is moved
  // from.
  for (WString& name : names) entries.push_back({ToLower(name), std::move(name)});
  // Lowered order matches the order of the keys in the index, which CrawlFile's single forward
  // pass depends on. Ties are broken by the real name so that the same one wins in each crawl: of
  // "README" and "Readme" the first stays first, as 'E' sorts below 'e'.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.lowered != b.lowered ? a.lowered < b.lowered : a.real < b.real;
  });
  statistics_[kSeen] += static_cast<int32_t>(entries.size());
  const bool recursive = IsRecursive();

  for (size_t i = 0; i < entries.size(); ++i) {
    const WString path = folder + entries[i].lowered;
    const WString realPath = realFolder + entries[i].real;
    if (!ShouldContinue()) return true;
    // Looking at one neighbour is enough because sorting puts equal lowered names side by side.
    if (i > 0 && entries[i].lowered == entries[i - 1].lowered) {
      // Both would carry one key; the first one stands for it.
      OutputToLog(2, "Skipping %ls.  Reason %s", path, "another name differs from it only in letter case");
      Count(kProcessed);
      continue;
    }
    FileInfo info;
    if (GetFileInfo(realPath, info) != 0) {
      OutputToLog(2, "Warning.  Could not stat: %ls", path);
      Count(kErrors);
      Count(kProcessed);
      continue;
    }
    if (info.kind == FileInfo::Kind::kFolder) {
      Count(kProcessed);
      Count(kFolders);
      if (recursive) Walk(realPath + u'/', path + u'/', smartRecrawl);
      continue;
    }
    // Links to folders are refused, so a link to a parent folder can't make the walk run in
    // circles.
    const char* refusal = nullptr;
    if (info.kind == FileInfo::Kind::kOther) {
      refusal = "neither a folder nor a regular file";
    } else if (info.kind == FileInfo::Kind::kLink && info.mode == FileInfo::kFolder) {
      refusal = "a link to a folder";
    } else if (info.kind == FileInfo::Kind::kLink && !LinkedFileUnderRoot(realPath)) {
      refusal = "a link to something other than a file under the root directory";
    }
    if (refusal != nullptr) {
      OutputToLog(2, "Skipping %ls.  Reason %s", path, refusal);
      Count(kProcessed);
      continue;
    }
    CrawlFile(realPath, path, info.modificationTime, smartRecrawl);
  }
  return true;
}

void DirCrawlerImpl::CrawlFile(const WString& realPath, const WString& path, time_t modified, bool smartRecrawl) {
  // Filters see the lowered path relative to the root: with root "/data/" the file
  // "/data/docs/a.txt" is matched as "docs/a.txt". The std::min keeps substr from throwing if the
  // path is shorter than the root.
  if (filters_ != nullptr &&
      filters_->Match(ToUtf8String(WStringView(path).substr(std::min(rootLength_, path.size())))) ==
          kFilterDisallow) {
    OutputToLog(2, "Skipping %ls.  Reason %s", path, filters_->GetMatchedFilter().pattern);
    return;
  }
  const int32_t modifiedTime = static_cast<int32_t>(modified);
  // The prefix loses its last separator because the path's leading '/' puts it back. Crawler
  // "Docs" and path "/data/a.txt" give docs, data, a.txt and the sortable time, joined by
  // separators.
  WString key = rangePrefix_.substr(0, rangePrefix_.size() - 1);
  for (WChar c : path) key += c == u'/' || c == u'\\' ? kKeySeparator : c;
  const size_t pathLength = key.size();
  key += kKeySeparator;
  key += SortableIntText(modifiedTime);

  modified_ = false;
  const bool deleteOnMissingSource = GetDeleteOnMissingSource();
  // Passes the keys that sort before this file's key, and those of the same file with another
  // time. A full recrawl removes them uncounted. A smart one counts a differing time as changed
  // and a vanished file as deleted; if missing sources are to be kept, the vanished file's key is
  // stepped over and stays indexed.
  for (; InRange(); ++cursor_) {
    const WString value = *cursor_;
    const bool sameFile = SamePathPart(value, key, pathLength);
    // A key of the same file with another time, older or newer, is a
    // changed file; any other value below the key is a vanished file.
    if (value == key || (!sameFile && value > key)) break;
    if (!smartRecrawl) {
      RemoveValue(value);
    } else if (sameFile) {
      Count(kChanged);
      modified_ = true;
      RemoveValue(value);
    } else if (deleteOnMissingSource) {
      Count(kDeleted);
      RemoveValue(value);
    }
  }
  // The index holds this very path and time. A smart recrawl leaves the document alone; a full one
  // removes it and parses the file again. The cursor moves on in both cases so that the next file
  // starts behind this key.
  if (InRange() && *cursor_ == key) {
    if (smartRecrawl) {
      Count(kUnchanged);
      OutputToLog(2, "Not Modified: %ls", path);
      ++cursor_;
      Count(kProcessed);
      return;
    }
    RemoveValue(key);
    ++cursor_;
  }

  // DocumentParsed has no path argument and reads these fields, so they must be set before the
  // parser is called.
  currentPath_ = path;
  currentRealPath_ = realPath;
  currentKey_ = std::move(key);
  currentModified_ = modifiedTime;
  handled_ = false;
  DocParser::Instance().ParseDocument2ByExtension(GetDefaultCharacterEncoding(), realPath, GetDefaultLanguage(),
                                                  control_.get(), this);
  // Covers a parser that returned without calling DocumentParsed. A call with a null document sets
  // the flag and counts its own error, so a failure isn't counted twice.
  if (!handled_) Count(kParseErrors);
  Count(kProcessed);
}

void DirCrawlerImpl::RootUnreachable(const WString& root, const WString& cause) {
  Count(kErrors);
  ReportUnreachableRoot(root, cause);
}

// The end test must come first, as the end iterator can't be dereferenced. The prefix test stops
// at keys of other crawlers.
bool DirCrawlerImpl::InRange() const { return !(cursor_ == end_) && StartsWith(*cursor_, rangePrefix_); }

void DirCrawlerImpl::RemoveValue(const WString& value) { collection_->RemoveDocumentsByAttribute(u"__uri", value); }

// Accepts a link if its final target is a regular file below the resolved root. Both paths are
// resolved first, so links along the way don't matter.
bool DirCrawlerImpl::LinkedFileUnderRoot(const WString& realPath) const {
  if (resolvedRoot_.empty()) return false;
  const std::string target = ResolvedPath(realPath);
  struct stat status;
  if (target.empty() || ::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // The added slash keeps root "/data" from accepting "/database/x". Root "/" already ends in one,
  // and "//" would match nothing.
  const std::string under = resolvedRoot_ == "/" ? resolvedRoot_ : resolvedRoot_ + '/';
  return target.compare(0, under.size(), under) == 0;
}

void DirCrawlerImpl::DocumentParsed(IDocument* document) {
  // Set before the null check so that CrawlFile knows the file was reported, whatever the outcome.
  handled_ = true;
  if (document == nullptr) {
    Count(kParseErrors);
    OutputToLog(2, "Error Parsing Document: %ls.  Skipped", currentPath_);
    return;
  }
  OutputToLog(2, modified_ ? "Modified Document: %ls" : "New Document: %ls", currentPath_);
  document->AddStringAttribute(u"__uri", currentKey_.c_str());
  document->AddStringAttribute(u"__url", currentRealPath_.c_str());
  document->AddStringAttribute(u"__crawler", GetName().c_str());
  document->AddTimeAttribute(u"__modified", currentModified_);
  int32_t result = 0;
  try {
    result = collection_->AddDocument(document);
  } catch (...) {
    OutputToLog(2, "Warning. Failed to added %ls", currentPath_);
    document->Release();
    return;
  }
  switch (result) {
    case 0:
      // A modified file was already counted as changed in CrawlFile when its old key was removed.
      if (!modified_) Count(kNew);
      return;  // the collection's now
    case 1:
      Count(kDuplicates);
      break;
    case 2:
      Count(kUnchanged);
      break;
    default:
      Count(kErrors);
      break;
  }
  // Any result but 0 leaves the document with this method, which must release it.
  document->Release();
}

// Creation.

Ref<ICrawler> CreateDirCrawlerWithSettings(const DirCrawlerSettings* settings, CrawlerCollectionInterface* collection) {
  Ref<DirCrawlerImpl> crawler = MakeRef<DirCrawlerImpl>(collection);
  crawler->InitializeDirCrawler(settings);
  // SetRootDirectory saves only when the root changes, so this call makes sure that the settings
  // are written in the other case too.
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

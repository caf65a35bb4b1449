// DirCrawlerImpl: the directory crawler (type 1, "Directory Crawler"). It
// fills its collection from a tree of files under its root directory: each
// new or changed regular file is parsed by its extension, and the documents
// of files that vanished or changed are removed.
//
// Change detection reads no file and makes no index lookup per file. Every
// document carries the key "__uri" (DirFileKeys: the lower-cased crawler
// name, the key names of its path, parted by U+0001, and its modification
// time to the nanosecond). The root is an absolute path, so the crawler's
// keys are exactly the values that begin with its lower-cased name and
// U+0001, and no other crawler's keys fall among them. The walk visits each
// folder's entries in ascending order of their key names, depth first, so
// its keys rise; one ascending pass over the crawler's indexed keys, merged
// with them, finds new, changed, unchanged and vanished files. A key
// written before keys had nanoseconds stands for the file while its
// seconds are the file's. A key too long for the index has its long form
// (DirFileKeys): the long keys sort first, are read at the crawl's start
// and looked up by their path part, and those no file took are files gone.
// Names that differ only in letter case are files of their own, each with
// a key of its own (DirWalk), and a file keeps its key when a twin of it
// goes: the merge looks at the keys next to a lone file's, and the walk
// asks the index (a look-up) for each folder and each set of twins, but
// only while the crawler keeps a key under a marked name (the ".stats"
// file says whether it does), so a tree without such names costs none.
//
// The collection refuses a file whose text is a document's as its copy,
// also when that document's file has gone, which the crawl learns only
// when its walk reaches or passes the old path: after a file moved into a
// folder walked before its old one, or a tree built again at new paths.
// So each file refused before a removal of the crawl is offered again once
// the documents of the files gone are removed: opened again as the walk
// opened it (DirWalk::OpenAgain), parsed, and offered in walk order, its
// second offer counted instead of its first (taken, it is new, or changed)
// and not logged again.
// A copy of a file still in the tree is refused again; a refusal that no
// removal followed stands, since the document it copies is still there.
//
// An entry the walk cannot read (a sub-folder that cannot be opened or
// listed, an entry whose status cannot be read, a file that cannot be
// opened) is an error, logged at level 1 with the system's words for why,
// and the documents of every file at or under it stay: it says nothing of
// them.
//
// Files are parsed on the shared thread pool (FileParse) while the crawl
// thread handles the walk's steps in order: the walk (DirWalk) runs a few
// steps ahead and starts the parses of the files the crawl will parse (all
// of them in a full crawl; those whose key is not indexed in an incremental
// one), at most a few at a time. Everything a crawl does to its statistics,
// its log and its collection happens on the crawl thread in walk order, as
// if each file were parsed when its turn came: the merge with the indexed
// keys, each parse's log lines and documents, the adds. A pause holds the
// crawl thread before the next entry; parses already started finish and
// wait, since a pool worker never waits on a crawler (the parser control
// answers only whether the crawl is stopping).
//
// Nothing outside the root is read. The walk opens every folder relative
// to its opened parent and reads every entry's status relative to its
// folder, never through a link; a file to parse is opened the same way
// (its key then takes the open file's time), and the parser reads that
// open file, through the path of its descriptor, never the file's path. A symbolic link to a file is followed only beneath the
// root (DirWalk); a link to a folder is not walked, and nothing that is
// neither a folder nor a regular file is opened. "__url" and the log lines
// show a file's real path; keys and filter matches use the lower-cased
// path.
//
// Statistics (GetCrawlStats, the ".stats" file: 12 VInts, and a 13th that
// is not a statistic: whether keys under marked names are kept, 0 or 1,
// which a reader of 12 passes over): 0 start time,
// 1 end time, 2 new, 3 unchanged, 4 changed, 5 deleted, 6 processed
// entries, 7 seen entries, 8 duplicates, 9 parsing errors, 10 errors,
// 11 folders. A root that cannot be opened or listed is an error, told in
// the general log too (ReportUnreachableRoot). Failures (an entry whose
// status cannot be read, a folder that cannot be opened or listed, a file
// that cannot be opened, a document the collection failed to take, a crawl
// aborted) are told at level 1, as are the crawl's start and its end with
// its counts (CrawlLog); files skipped, parsed and unchanged at level 2.
//
// ".crawler" part after the common one: version 4, root directory, virtual
// mapping (Strings), recursive (VInt). Versions 0-1 (byte-counted UTF-8
// texts) and 2-3 (legacy wide strings) are read too.
//
// The filter file carries the crawler's HTML comment markers (written only
// when there is a start marker).
//
// Thread-safety: as CrawlerImpl; the crawl and the parser host's callbacks
// (DocumentParsed) run on the crawl thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "crawlers/base/CommentMarkers.h"
#include "crawlers/base/CrawlerHtmlParserControl.h"
#include "crawlers/base/CrawlerImpl.h"
#include "crawlers/directory/CrawlKeyRange.h"
#include "crawlers/directory/DirCrawlerSettings.h"
#include "crawlers/directory/DirFileKeys.h"
#include "crawlers/directory/DirWalk.h"
#include "crawlers/directory/FileParse.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/urls/UrlFilterList.h"
#include "parsers/ParserContract.h"
#include "runtime/ThreadPoolThread.h"

namespace Toveld {

inline constexpr int32_t kDirCrawlerType = 1;
inline constexpr int kDirCrawlStatistics = kDirectoryCrawlStatistics.count;
// The version of its own ".crawler" part that Save writes.
inline constexpr uint32_t kDirCrawlerFileVersion = 4;

class DirCrawlerImpl final : public CrawlerImpl<IDirCrawler>, public IAddDocument {
 public:
  explicit DirCrawlerImpl(CrawlerCollectionInterface* collection);
  ~DirCrawlerImpl() override;

  // Raises 43 for a null record and 75 for a root that is neither empty
  // nor absolute, changing nothing; then takes the settings, the root (and
  // saves) and reads the statistics file.
  void InitializeDirCrawler(const DirCrawlerSettings* settings) override;
  WString GetRootDirectory() override;
  WString GetVirtualMapping() override;
  bool IsRecursive() override;
  // Both store a changed value with a trailing '/' and save; the mapping
  // also enters (root, mapping) in the collection's URL mapping (an empty
  // mapping removes it). SetRootDirectory raises 75 for a root that is
  // neither empty nor absolute.
  void SetVirtualMapping(const WString& mapping) override;
  void SetRootDirectory(const WString& folder) override;
  void SetRecursive(bool recursive) override;
  void GetCrawlStats(int32_t* statistics) override;

  void DeclareAttributes(AttributeAndFieldManager* attributes) override;
  // The parser host's callback for the file being parsed.
  void DocumentParsed(IDocument* document) override;

 protected:
  void Save(OutputStream& out) override;
  void Load(InputStream& in) override;
  void ReadExtraConfig(const xercesc::DOMDocument& document) override;
  void WriteExtraConfig(OutputStream& out) override;
  void Crawl(bool smartRecrawl) override;
  int32_t GetCrawlerType() override { return kDirCrawlerType; }
  void WriteStatistics() override;
  void SetCrawlEndTime(int32_t time) override;

 private:
  friend Ref<ICrawler> CreateDirCrawlerWithSettings(const DirCrawlerSettings* settings,
                                                    CrawlerCollectionInterface* collection);

  enum Statistic {
    kStartTime, kEndTime, kNew, kUnchanged, kChanged, kDeleted,
    kProcessed, kSeen, kDuplicates, kParseErrors, kErrors, kFolders
  };

  struct AheadStep;

  // Runs the walk, handling each step in walk order; false when the root
  // could not be opened or listed.
  bool Walk(DirWalk& walk, bool smartRecrawl);
  // One step of the walk; false when the crawl stopped before it.
  bool HandleStep(SharedThreadPool& pool, AheadStep& current, bool smartRecrawl);
  // A file of the walk: the merge with the indexed keys, then, unless it is
  // unchanged, its parse.
  void CrawlFile(SharedThreadPool& pool, AheadStep& current, bool smartRecrawl);
  // Hands the parse's documents on to the collection (DocumentParsed),
  // `current*` and modified_ set for its file, `offeredAgain` for a file
  // offered again; a parse that gave none is a parsing error.
  void HandOn(FileParse& parse, bool offeredAgain);
  // Once the documents of files gone are removed: each file refused as a
  // copy before a removal is opened again (DirWalk::OpenAgain), parsed and
  // offered again, in walk order; its second offer counts instead of its
  // first. False when the crawl stopped before the last.
  bool OfferRefusedAgain(const DirWalk& walk);
  // Opens the step's file and queues its parse; when the file cannot be
  // opened as a regular file, says why in the step and queues nothing.
  void StartParse(SharedThreadPool& pool, AheadStep& ahead);
  // An entry the walk could not read (a folder it could not open or list,
  // an entry whose status it could not read), whose indexed keys begin
  // with `keyStart`: an error; the keys below it are those of files gone,
  // its own stay with their documents.
  void KeepUnreadable(const WString& keyStart, bool smartRecrawl);
  // The indexed `value` of a file the walk found gone: removed (and
  // counted) as the crawl and DeleteOnMissingSource say.
  void PassVanished(const WString& value, bool smartRecrawl);
  // Whether the file of `keys` is indexed unchanged, as far as the keys
  // not merged yet tell (asked in walk order).
  bool HoldsKeys(const DirFileKeys& keys);
  // Whether a key of the path of `keys`, at any time, is among those not
  // merged yet, looked for from the front.
  bool HoldsPathOf(const DirFileKeys& keys);
  // Whether an indexed key of the crawler begins with `keyStart`, a key
  // start under a name marked for a twin of the kind (DirWalk::kTwinNames,
  // kLoneNames): one look-up in the index, unless the crawler keeps no key
  // with such a name.
  bool IndexHolds(const WString& keyStart, uint8_t kind);
  // An indexed key the crawl leaves as it was, for a file it did not walk
  // (or could not read): notes whether it may hold a marked name.
  void NoteKept(const WString& key);
  // The root cannot be walked for `cause`: an error, reported
  // (ReportUnreachableRoot).
  void RootUnreachable(const WString& root, const WString& cause);
  void RemoveValue(const WString& value);
  void ReadStatistics();
  void Count(Statistic statistic) { ++statistics_[statistic]; }

  // Guarded by lock_.
  WString root_;
  WString mapping_;
  bool recursive_ = true;

  std::array<std::atomic<int32_t>, kDirCrawlStatistics> statistics_{};
  CommentMarkers markers_;

  // The state of one crawl, used on the crawl thread only: the key prefix
  // (the lower-cased name) and with U+0001 the prefix of the crawler's
  // keys, the indexed keys not yet merged, the long ones by their path
  // part.
  WString keyPrefix_;
  WString rangePrefix_;
  CrawlKeyRange keys_;
  // A lone file's key path and the mark of key names, kept to spare a
  // text for each file.
  WString markedStart_;
  // The kinds of names marked for a twin that keys the crawler keeps hold
  // (DirWalk::kTwinNames, kLoneNames), as the last crawl that saw them all
  // left them; kUnknownMarkedNames before any did. While none holds a kind,
  // no name of that kind can be indexed under its marked form, and the
  // crawl asks the index nothing of it. The ".stats" file keeps it.
  static constexpr int32_t kUnknownMarkedNames = DirWalk::kTwinNames | DirWalk::kLoneNames;
  std::atomic<int32_t> markedNames_{kUnknownMarkedNames};
  // What this crawl has seen so far.
  uint8_t markedNamesSeen_ = 0;
  std::unordered_map<WString, WString> longKeys_;
  // Set when an entry could not be read: the long keys left at the end
  // may be of files under it.
  bool walkIncomplete_ = false;
  // A file the collection refused as a copy of a document: its real path,
  // its key path, whether it is a changed file, and the removals made
  // before it was refused.
  struct Refused {
    WString realPath;
    WString keyPath;
    bool modified;
    uint64_t removals;
  };
  std::vector<Refused> refused_;
  // The indexed values this crawl removed whose documents a refused copy
  // may have copied (RemoveValue calls): of files gone or changed, not the
  // one an unchanged file's full crawl replaces with the same text.
  uint64_t removals_ = 0;
  std::unique_ptr<UrlFilterList> filters_;
  std::unique_ptr<CrawlerHtmlParserControl, InterfaceReleaser> control_;
  // The file whose parse is handed on.
  WString currentKey_;
  // Its real path.
  WString currentPath_;
  int32_t currentModified_ = 0;
  bool modified_ = false;
  bool handled_ = false;
  // Set when the collection refused a document of the parse as a copy.
  bool refusedNow_ = false;
  // Set for a file offered again, whose first offer logged it.
  bool offeredAgain_ = false;
};

// A new crawler `name` with default settings, saved (the type's create
// function).
Ref<ICrawler> CreateDirCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection);
// The crawler restored from `stream`, standing after the type id of its
// ".crawler" file (the type's load function).
Ref<ICrawler> LoadDirCrawler(const Ref<InputStream>& stream, CrawlerCollectionInterface* collection);
// A new crawler initialized from `settings`, saved.
Ref<ICrawler> CreateDirCrawlerWithSettings(const DirCrawlerSettings* settings, CrawlerCollectionInterface* collection);

}  // namespace Toveld

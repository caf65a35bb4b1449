// CrawlState: the memory of one web crawl. It knows every URL the crawl has
// met, hands out the next page to fetch, classifies fetched content as new,
// unchanged, modified or duplicate, records every page it decides about in
// ".crawl.tmp", queues the links of recorded pages after filtering them,
// counts what happens and reports it into the crawl database; its commit
// makes this crawl's records the state that the next crawl starts from.
//
// The previous crawl's records serve twice: a page they hold, queued by its
// URL, is handed out with its old links, status and time (and an unchanged
// page's old links, queued by their fingerprints, with theirs); and a page
// that no link of this crawl reaches is handed out after the queue runs
// dry. A page is recorded once a crawl, whichever way it was reached.
//
// Fingerprints: the URL map, ".crawl.idx", the queue and the database use
// UrlFingerprint (the normalised URL, its path and query in their own
// letter case); the duplicate test and the fp2url and dup_urls rows of a
// duplicate use Fingerprint64OfBytes of the URL as held. A state written
// before URLs kept their case filed them folded; it reads as before
// (CrawlStateFile::FindPage), and its commit files them anew.
//
// Files (CrawlStateFiles.h): ".crawl.tmp" grows as pages are decided;
// `Commit` writes ".crawl.idx.tmp" from the URL map and puts the pair in
// place of ".crawl" and ".crawl.idx" with ReplacePairDurably, so that a
// crash leaves the old pair, the new pair, or records without an index (a
// first crawl next time), never an index over other records. The duplicate
// test's ".dup" and ".dup.idx" go when the state is destroyed. The crawl
// database is kept only when the collection's directory is a folder on
// disk.
//
// Errors: failures of the state's files and of the queue raise
// ServerRuntimeError (12 to 15, 45), which end the crawl; database failures
// are logged by the database and do not.
//
// Thread-safety: the crawl thread uses the state; `GetCounters` may be
// called from any thread while it runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crawlers/urls/RobotsRules.h"
#include "crawlers/urls/UrlFilterList.h"
#include "crawlers/web/CrawlDatabase.h"
#include "crawlers/web/CrawlRecord.h"
#include "crawlers/web/CrawlStateFile.h"
#include "crawlers/web/HttpReply.h"
#include "crawlers/web/UrlQueue.h"
#include "index/partition/DupTest.h"
#include "runtime/Directory.h"
#include "runtime/OutputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The level-2 line of a page that the crawl does not fetch, or does not
// index, and why: "Skipping <URL>.  Reason: ...".
void LogSkippedPage(std::string_view url, std::string_view reason);

class CrawlState {
 public:
  // The counters, in the order of the web crawler's statistics 2 to 11.
  enum Counter : int32_t {
    kNewPages,
    kUnchangedPages,
    kChangedPages,
    kErrors,
    kWarnings,
    kQueued,
    kProcessed,
    kDeletedPages,
    kDuplicates,
    kRejected,
    kCounterCount,
  };

  // What CheckContent finds.
  enum Content : int32_t { kDuplicate = 0, kUnchanged = 1, kNew = 2, kModified = 3 };

  // Opens the previous state of crawler `name` in `collectionDirectory`,
  // creates ".crawl.tmp", the URL queue in `workingFolder` and the crawl
  // database (emptied), and queues the root by URL at hops 0 without
  // testing it.
  // Raises what creating the files raises. REQUIRES: `robots` and `filters`
  // outlive the state.
  CrawlState(Ref<Directory> collectionDirectory, Ref<Directory> workingFolder, const WString& name,
             const std::string& rootUrl, RobotsRules* robots, UrlFilterList* filters);
  ~CrawlState();
  CrawlState(const CrawlState&) = delete;
  CrawlState& operator=(const CrawlState&) = delete;

  // The next page to fetch within `maxHops` links of the root: the queue's
  // front (a URL, with the previous state's record of it when there is one;
  // a fingerprint read back from the previous state), else the next
  // previous record not visited yet (`queued` false).
  // Entries further from the root and fingerprints the previous state does
  // not hold are passed over, and so are the pages of previous records that
  // today's filter rules or robots.txt refuse (counted as refused) or that
  // this crawl refused already; only the page handed out counts as
  // processed.
  // False when the crawl is complete.
  bool NextPage(CrawlRecord& record, int32_t maxHops);

  // Classifies the fetched content of `record`. A known page (file time not
  // 0) takes the new fingerprint when it changed. A duplicate of another
  // URL's content is recorded here (status 999, no links).
  Content CheckContent(CrawlRecord& record, const uint64_t& contentFingerprint);

  // Records a fetched page, new, modified or unchanged as CheckContent
  // found (`content`), with the reply's time and status, and follows its
  // links as they stand (resolved against `baseUrl`, AddLink, one hop
  // further): so an unchanged page too reaches what today's hop limit and
  // rules let through.
  void RecordPage(CrawlRecord& record, const HttpReply& reply, const std::string& baseUrl,
                  const std::vector<std::string>& links, Content content);
  // Records a page whose reply has no content to read (204, or a 304 with
  // nothing cached) as it was, and queues its recorded links that this
  // crawl has not met, by fingerprint; today's rules and hop limit decide
  // about them when they are handed out.
  void RecordNotModified(CrawlRecord& record);
  // Records a redirect (status 998) and follows its location at the same
  // distance from the root. Why the crawl does not follow the location (as
  // AddLink says); empty when it does, or did before.
  std::string RecordRedirect(CrawlRecord& record, const HttpReply& reply);
  // Records a page of this crawl's queue that answered `status` (400 to
  // 499), an error told at level 1; a previous page that no link reached
  // is forgotten instead.
  void RecordError(CrawlRecord& record, int32_t status);
  // Counts a page whose fetch failed for `cause` (no answer, or a status
  // from 500 up or below 200) as an error, told at level 1 with the URL and
  // the cause. One whose cause may pass is taken back as RecordUnfetched
  // does, so that the next crawl asks for it again; another is forgotten.
  void RecordFailure(const CrawlRecord& record, int32_t status, const std::string& cause, bool mayPass);
  // Takes back a page handed out whose download a stop cut short: it is
  // written as it was handed out (a new URL as a page not fetched yet, a
  // known page with its previous record), so that the next crawl fetches
  // it again.
  void RecordUnfetched(const CrawlRecord& record);

  // The first time this crawl meets `url` (a link resolved, ResolveUrl),
  // tests it against the filters and robots.txt (Refusal) and queues it at
  // `hops`. Its URL fingerprint, or 0 when it is not an http URL; `why`,
  // when given, says why it is not followed (not an http URL, refused now
  // or before), and is left alone when it is queued now or was before.
  uint64_t AddLink(const std::string& url, int32_t hops, std::string* why = nullptr);

  // Makes this crawl's records the crawler's state; calling it again does
  // nothing. Raises the errors of the files (14 also when the pair cannot
  // be put in place); the temporaries are then deleted and the previous
  // state stays, or is gone when its index was deleted already. REQUIRES:
  // nothing is recorded or handed out after it.
  void Commit();
  // Carries every previous record not visited and every URL still queued
  // (as a page not fetched yet) into this crawl's records, then Commit.
  void Stop();

  // Copies the ten counters. Any thread.
  void GetCounters(int32_t counters[kCounterCount]) const;

 private:
  void Add(Counter counter, int32_t amount = 1) { counters_[counter].fetch_add(amount, std::memory_order_relaxed); }
  // Counts an error of `record`, tells it at level 1 and reports it into
  // the database.
  void ReportError(const CrawlRecord& record, int32_t status, const std::string& cause);
  // Appends `record` to ".crawl.tmp" and points the URL map at it.
  void Write(const CrawlRecord& record);
  // Logs a page passed over for its distance from the root.
  static void LogBeyondHops(const CrawlRecord& record, int32_t maxHops);
  // Whether this crawl has written a record of `url`.
  bool IsRecorded(const std::string& url) const;
  // Why the filter rules or robots.txt refuse `url` (of `fingerprint`): a
  // rule that refuses it, no rule that allows it (another site than the
  // root's, or the root's), robots.txt; empty when they let it be fetched.
  // A refusal is counted, reported into the database and logged
  // (LogSkippedPage).
  std::string Refusal(const std::string& url, uint64_t fingerprint);
  void Enqueue(const QueueEntry& entry);
  void DeleteTemporaries();

  // Destroyed in reverse order: the database, the previous files, the new
  // records, the queue, and last the duplicate test (which deletes its
  // files).
  DupTest duplicates_;
  UrlQueue queue_;
  Ref<Directory> directory_;
  const WString name_;
  Ref<OutputStream> newRecords_;
  CrawlStateFile previous_;
  std::unique_ptr<CrawlDatabase> database_;
  // URL fingerprint -> offset of its record in ".crawl.tmp", or kNotRecorded.
  std::map<uint64_t, uint64_t> urls_;
  RobotsRules* robots_;
  UrlFilterList* filters_;
  // The root's site ("http://host:port"), normalised.
  std::string rootSite_;
  std::array<std::atomic<int32_t>, kCounterCount> counters_{};
  bool committed_ = false;
};

}  // namespace Toveld

/*
 * Keeps the books of one crawl: NextPage hands out a page, CheckContent sorts its content, and a
 * Record method files the outcome and may queue links. They share urls_, which maps URL
 * fingerprints to the offset of the new record or to one of two marks; it prevents double work and
 * becomes the new index. Queued pages come first, then records of the previous crawl that were not
 * reached. Records go to a temporary file until Commit puts it in place with its index; Stop
 * carries over unfinished work, then commits.
 */
#include "crawlers/web/CrawlState.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "crawlers/urls/ParsedUrl.h"
#include "crawlers/urls/UrlNormalization.h"
#include "crawlers/web/CrawlStateFiles.h"
#include "index/format/LittleEndian.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Fingerprint.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// Values of the URL map that are no offset: a URL met and not recorded
// (yet), and one that the rules refused.
constexpr uint64_t kNotRecorded = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kRefused = kNotRecorded - 1;

bool IsOffset(uint64_t value) { return value < kRefused; }

// The site of a normalised URL: up to the first '/' after its "://".
std::string_view SiteOf(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  return url.substr(0, std::min(url.find('/', scheme + 3), url.size()));
}

constexpr int32_t kStreamBuffer = 1024;

WString RecordsName(const WString& name) { return name + WString(kCrawlRecordsSuffix); }
WString IndexName(const WString& name) { return name + WString(kCrawlIndexSuffix); }
WString Temporary(const WString& fileName) { return fileName + WString(kCrawlTemporarySuffix); }

// The crawl report lives beside the collection's files; a directory that
// is not a folder on disk has no place for it.
std::unique_ptr<CrawlDatabase> OpenDatabase(const Directory& directory, const WString& name) {
  const WString folder = FolderPathOf(directory);
  if (folder.empty()) return nullptr;
  return std::make_unique<CrawlDatabase>(folder, name);
}

uint64_t FingerprintOfUrlAsHeld(const std::string& url) { return Fingerprint64OfBytes(url.data(), url.size()); }

}  // namespace

void LogSkippedPage(std::string_view url, std::string_view reason) {
  OutputToLog(2, "Skipping <%s>.  Reason: %s", url, reason);
}

// Members are initialised in the order the class declares them. That order must keep duplicates_
// ahead of directory_, which moves the argument away, and directory_ and name_ ahead of
// newRecords_, previous_ and database_, which use them.
CrawlState::CrawlState(Ref<Directory> collectionDirectory, Ref<Directory> workingFolder, const WString& name,
                       const std::string& rootUrl, RobotsRules* robots, UrlFilterList* filters)
    : duplicates_(collectionDirectory, name),
      queue_(workingFolder),
      directory_(std::move(collectionDirectory)),
      name_(name),
      newRecords_(directory_->CreateOutput(Temporary(RecordsName(name_)), kStreamBuffer)),
      previous_(directory_, name_),
      database_(OpenDatabase(*directory_, name_)),
      robots_(robots),
      filters_(filters) {
  std::string root = rootUrl;
  NormalizeUrl(root);
  rootSite_ = SiteOf(root);
  // Marking the root before it is queued keeps a link back to it from queueing it again. It is
  // queued directly, not through AddLink, so neither the filters nor robots.txt are asked about
  // it.
  urls_[UrlFingerprint(rootUrl)] = kNotRecorded;
  QueueEntry entry;
  entry.kind = QueueEntry::kNewPage;
  entry.url = rootUrl;
  Enqueue(entry);
}

CrawlState::~CrawlState() = default;

void CrawlState::Enqueue(const QueueEntry& entry) {
  queue_.Push(entry);
  Add(kQueued);
}

void CrawlState::GetCounters(int32_t counters[kCounterCount]) const {
  for (int i = 0; i < kCounterCount; ++i) {
    counters[i] = counters_[static_cast<size_t>(i)].load(std::memory_order_relaxed);
  }
}

void CrawlState::LogBeyondHops(const CrawlRecord& record, int32_t maxHops) {
  LogSkippedPage(record.url, Format("it is %d %s from the root, beyond the limit of %d", record.hops,
                                    record.hops == 1 ? "link" : "links", maxHops));
}

bool CrawlState::IsRecorded(const std::string& url) const {
  const auto found = urls_.find(UrlFingerprint(url));
  return found != urls_.end() && IsOffset(found->second);
}

// A second record for the same URL takes over the map entry; the first one's bytes stay in the
// file with nothing in the map pointing at them.
void CrawlState::Write(const CrawlRecord& record) {
  const uint64_t offset = newRecords_->Position();
  WriteCrawlRecord(*newRecords_, record);
  // Pointed at only once whole: a record cut short by a failed write is
  // never indexed.
  urls_[UrlFingerprint(record.url)] = offset;
}

// Each call starts with the queue again, so links found on an old page are served before the next
// old page. False means that both the queue and the previous crawl's records are used up.
bool CrawlState::NextPage(CrawlRecord& record, int32_t maxHops) {
  while (!queue_.IsEmpty()) {
    // The caller's record is reused, and the branch for an unknown page below does not reset the
    // links.
    record.links.clear();
    record.queued = true;
    const QueueEntry& front = queue_.Front();
    bool found = true;
    if (front.kind == QueueEntry::kNewPage) {
      // A page the previous crawl knew under this URL comes back with its
      // record, at this crawl's distance from the root.
      if (!previous_.FindPage(front.url, record)) {
        record.url = front.url;
        record.fileTime = 0;
        record.status = 0;
        record.contentFingerprint = 0;
      }
      record.hops = front.hops;
    } else {
      found = previous_.GetEntry(record, front.fingerprint);
    }
    // Known pages were queued by RecordNotModified by fingerprint alone, without AddLink's test of
    // the rules. This is read before Pop, as front refers to the entry about to go.
    const bool linkOfARecord = front.kind == QueueEntry::kKnownPage;
    queue_.Pop();
    Add(kQueued, -1);
    // A page is recorded once a crawl, whichever way it was reached.
    if (!found || IsRecorded(record.url)) continue;
    // The limit itself is allowed: with maxHops 2 a page at 2 hops can be returned, one at 3 is
    // logged and dropped.
    if (record.hops > maxHops) {
      LogBeyondHops(record, maxHops);
      continue;
    }
    // A link that an unchanged page's record holds passed the rules of the
    // crawl that met it; today's decide.
    if (linkOfARecord && !Refusal(record.url, UrlFingerprint(record.url)).empty()) continue;
    Add(kProcessed);
    return true;
  }
  while (previous_.NextUnvisited(record)) {
    if (IsRecorded(record.url)) continue;
    if (record.hops > maxHops) {
      LogBeyondHops(record, maxHops);
      continue;
    }
    // Met this crawl already and refused, or refused by today's rules.
    const uint64_t fingerprint = UrlFingerprint(record.url);
    // The map is asked first because Refusal counts and reports each time it refuses; a URL
    // already met must not be judged again.
    if (urls_.contains(fingerprint) || !Refusal(record.url, fingerprint).empty()) continue;
    Add(kProcessed);
    return true;
  }
  return false;
}

// Test answers with the URL fingerprint filed for the content. If page A brings content C first,
// A's own old record decides between new, unchanged and modified; page B with C then gets A's
// fingerprint and is a duplicate. Only a duplicate is written here, without links; for the other
// answers the caller still has to record the page.
CrawlState::Content CrawlState::CheckContent(CrawlRecord& record, const uint64_t& contentFingerprint) {
  const uint64_t urlFingerprint = FingerprintOfUrlAsHeld(record.url);
  const DupTest::Result seen = duplicates_.Test(contentFingerprint, urlFingerprint);
  if (!seen.found) {
    if (record.fileTime == 0) {
      record.contentFingerprint = contentFingerprint;
      return kNew;
    }
    if (record.contentFingerprint == contentFingerprint) return kUnchanged;
    record.contentFingerprint = contentFingerprint;
    return kModified;
  }
  if (seen.value == urlFingerprint) return kUnchanged;

  if (database_) database_->AddUrl(urlFingerprint, record.url);
  CrawlRecord duplicate;
  duplicate.url = record.url;
  duplicate.fileTime = record.fileTime;
  duplicate.status = CrawlRecord::kDuplicateStatus;
  duplicate.hops = record.hops;
  duplicate.contentFingerprint = contentFingerprint;
  Write(duplicate);
  if (database_) database_->AddDuplicate(urlFingerprint, seen.value);
  Add(kDuplicates);
  LogSkippedPage(record.url, "its content is that of another page of this crawl");
  return kDuplicate;
}

void CrawlState::RecordPage(CrawlRecord& record, const HttpReply& reply, const std::string& baseUrl,
                            const std::vector<std::string>& links, Content content) {
  if (content == kUnchanged) {
    Add(kUnchangedPages);
    OutputToLog(3, "Page Not Modified: <%s>", record.url);
  } else if (record.fileTime == 0) {
    Add(kNewPages);
    OutputToLog(3, "New Page: <%s>", record.url);
  } else {
    Add(kChangedPages);
    OutputToLog(3, "Page Modified: <%s>", record.url);
  }
  const uint64_t page = UrlFingerprint(record.url);
  if (database_) database_->AddUrl(page, record.url);

  CrawlRecord recorded;
  recorded.url = record.url;
  recorded.fileTime = reply.fileTime;
  recorded.status = reply.status;
  recorded.hops = record.hops;
  recorded.contentFingerprint = record.contentFingerprint;
  recorded.links.reserve(links.size());
  // The links are followed before the record is written, so that a failure
  // while queueing them never leaves a record cut short in the file.
  ParsedUrl base;
  const bool hasBase = ParsedUrl::Parse(baseUrl, nullptr, base);
  // One transaction spares SQLite a commit for each link; the rows that AddLink adds for refused
  // links fall into it as well.
  if (database_) database_->Begin();
  try {
    for (const std::string& link : links) {
      const std::string url = ResolveUrl(hasBase ? &base : nullptr, link);
      if (url.empty()) LogSkippedPage(link, "it is no URL a browser could follow");
      const uint64_t fingerprint = AddLink(url, record.hops + 1);
      // A link that is not http gives 0: it keeps its place in the list but gets no mapping row. A
      // link refused by the rules still has its fingerprint and is mapped.
      recorded.links.push_back(fingerprint);
      if (fingerprint != 0 && database_) database_->AddMapping(page, fingerprint);
    }
  } catch (...) {
    if (database_) database_->Commit();
    throw;
  }
  if (database_) database_->Commit();
  Write(recorded);
}

void CrawlState::RecordNotModified(CrawlRecord& record) {
  OutputToLog(3, "Page Not Modified: <%s>", record.url);
  Add(kUnchangedPages);
  const uint64_t page = UrlFingerprint(record.url);
  if (database_) database_->AddUrl(page, record.url);
  // Written before its links are looked at, so that a page linking to itself is found in urls_ and
  // not queued again.
  Write(record);

  if (database_) database_->Begin();
  try {
    for (uint64_t link : record.links) {
      if (database_) database_->AddMapping(page, link);
      if (urls_.contains(link)) continue;
      urls_[link] = kNotRecorded;
      QueueEntry entry;
      // The record holds only fingerprints, so the link is queued by its own; NextPage looks it up
      // in the previous crawl's records and drops it if there is none.
      entry.fingerprint = link;
      Enqueue(entry);
    }
  } catch (...) {
    if (database_) database_->Commit();
    throw;
  }
  if (database_) database_->Commit();
}

std::string CrawlState::RecordRedirect(CrawlRecord& record, const HttpReply& reply) {
  std::string why;
  // The target keeps the page's own hops: a redirect at 2 hops leads to a page at 2. why stays
  // empty when the target is queued now or was met before without being refused.
  AddLink(ResolveUrl(record.url, reply.location), record.hops, &why);
  Add(kWarnings);
  const uint64_t page = UrlFingerprint(record.url);
  if (database_) {
    database_->AddWarningUrl(page, reply.status, reply.location);
    database_->AddUrl(page, record.url);
  }
  CrawlRecord redirect;
  redirect.url = record.url;
  redirect.fileTime = record.fileTime;
  redirect.status = CrawlRecord::kRedirectStatus;
  redirect.hops = record.hops;
  Write(redirect);
  return why;
}

void CrawlState::RecordError(CrawlRecord& record, int32_t status) {
  if (!record.queued) {
    // A page only the previous crawl knew: it leaves the state, while its
    // document stays in the index.
    Add(kDeletedPages);
    OutputToLog(3, "Page Deleted: <%s>", record.url);
    return;
  }
  // Must come before Write: once the page is recorded, ReportError would leave out its fp2url row.
  ReportError(record, status, std::to_string(status));
  CrawlRecord failed = record;
  failed.fileTime = 0;
  failed.status = status;
  Write(failed);
}

// Only a failure that may pass is written here, and the record keeps its old file time and status.
void CrawlState::RecordFailure(const CrawlRecord& record, int32_t status, const std::string& cause, bool mayPass) {
  ReportError(record, status, mayPass ? cause + "; asked for again at the next crawl" : cause);
  if (mayPass) RecordUnfetched(record);
}

void CrawlState::ReportError(const CrawlRecord& record, int32_t status, const std::string& cause) {
  Add(kErrors);
  OutputToLog(1, "Page Error: <%s> (%s)", record.url, cause);
  const uint64_t page = UrlFingerprint(record.url);
  if (database_) {
    database_->AddErrorUrl(page, status);
    // A page recorded already (a redirect that leads nowhere) has its URL
    // there.
    if (!IsRecorded(record.url)) database_->AddUrl(page, record.url);
  }
}

void CrawlState::RecordUnfetched(const CrawlRecord& record) { Write(record); }

// Returns 0 for a URL that is not http, otherwise its fingerprint, even when it is refused or was
// met before; a fingerprint does not mean that the link was queued.
uint64_t CrawlState::AddLink(const std::string& url, int32_t hops, std::string* why) {
  if (!IsHttpUrl(url)) {
    const char* reason = url.empty() ? "it is no URL" : "it is not an http:// URL";
    // Told once a crawl, as every refusal.
    if (!url.empty() && urls_.try_emplace(UrlFingerprint(url), kRefused).second) LogSkippedPage(url, reason);
    if (why != nullptr) *why = reason;
    return 0;
  }
  const uint64_t fingerprint = UrlFingerprint(url);
  // A URL is queued, refused and reported at most once per crawl.
  const auto [met, first] = urls_.try_emplace(fingerprint, kNotRecorded);
  if (!first) {
    if (why != nullptr && met->second == kRefused) *why = "the crawl refused it before";
    return fingerprint;
  }
  // The URL is in the map already, so a refusal only changes its mark. Refusal must not insert
  // into urls_, as met is used afterwards and an insertion could invalidate it.
  std::string refusal = Refusal(url, fingerprint);
  if (!refusal.empty()) {
    met->second = kRefused;
    if (why != nullptr) *why = std::move(refusal);
    return fingerprint;
  }
  QueueEntry entry;
  entry.kind = QueueEntry::kNewPage;
  entry.url = url;
  entry.hops = hops;
  Enqueue(entry);
  return fingerprint;
}

// An empty answer means allowed. A refusal has effects (a count, a log line, report rows), so ask
// once per URL. Filters come first, and robots.txt is asked only about what they let pass; pattern
// goes to the report, reason to the log and the caller.
std::string CrawlState::Refusal(const std::string& url, uint64_t fingerprint) {
  std::string reason;
  std::string pattern;
  if (filters_->Match(url) == kFilterDisallow) {
    pattern = filters_->GetMatchedFilter().pattern;
    if (!filters_->NoRuleMatched()) {
      reason = "the filter rule " + pattern + " refuses it";
    } else if (SiteOf(url) != rootSite_) {
      reason = "it is on another site than the root, and no filter rule allows it";
    } else {
      reason = "no filter rule allows it";
    }
  } else if (robots_->IsDisallowed(url)) {
    pattern = CrawlDatabase::kRobotsReason;
    reason = "robots.txt disallows it";
  } else {
    return reason;
  }
  Add(kRejected);
  if (database_) {
    database_->AddRejectedUrl(fingerprint, pattern);
    database_->AddUrl(fingerprint, url);
  }
  LogSkippedPage(url, reason);
  return reason;
}

void CrawlState::Stop() {
  if (committed_) return;
  CrawlRecord record;
  while (previous_.NextUnvisited(record)) Write(record);
  // This follows the carry-over so that IsRecorded spares a queued page whose old record was just
  // written; a fresh record in its place would lose the file time and links.
  while (!queue_.IsEmpty()) {
    const QueueEntry& front = queue_.Front();
    // A known page's record was carried over above.
    if (front.kind == QueueEntry::kNewPage && !IsRecorded(front.url)) {
      CrawlRecord waiting;
      waiting.url = front.url;
      waiting.hops = front.hops;
      Write(waiting);
    }
    queue_.Pop();
  }
  Commit();
}

void CrawlState::Commit() {
  if (committed_) return;
  // Set before any work, so a commit that fails is not tried again: newRecords_ is moved away
  // below and the temporary files are deleted.
  committed_ = true;
  const WString recordsName = RecordsName(name_);
  const WString indexName = IndexName(name_);
  Ref<OutputStream> records = std::move(newRecords_);
  bool replaced = false;
  try {
    Ref<OutputStream> index = directory_->CreateOutput(Temporary(indexName), kStreamBuffer);
    for (const auto& [fingerprint, offset] : urls_) {
      if (!IsOffset(offset)) continue;
      WriteLE64(*index, fingerprint);
      WriteLE64(*index, offset);
    }
    // Everything is closed before the pair is replaced, so an error raised in closing leaves the
    // old files in place.
    index->Close();
    index = nullptr;
    records->Close();
    records = nullptr;
    previous_.Close();
    replaced = directory_->ReplacePairDurably(Temporary(recordsName), recordsName, Temporary(indexName), indexName);
  } catch (...) {
    // index ended with the try block; dropping records leaves no stream of this method open on the
    // files to delete. previous_ may be closed a second time, if the replacement itself raised.
    records = nullptr;
    previous_.Close();
    DeleteTemporaries();
    throw;
  }
  if (!replaced) {
    DeleteTemporaries();
    throw ServerRuntimeError::WithText(
        kErrorWriteBytes, FormatWide(u"Cannot replace the file %ls by %ls", recordsName, Temporary(recordsName)));
  }
}

void CrawlState::DeleteTemporaries() {
  directory_->DeleteFile(Temporary(IndexName(name_)));
  directory_->DeleteFile(Temporary(RecordsName(name_)));
}

}  // namespace Toveld

/*
 * Runs a web crawl and keeps its settings, statistics and files. Crawl opens the transport and
 * hands over to CrawlLoop, which reads robots.txt, builds the filters and the crawl state, then
 * takes pages from the state one by one; CrawlPage sorts each reply by status and IndexPage parses
 * a page and passes it to the collection. The settings, the statistics and the pointer to the
 * crawl state are shared with other callers under lock_, so the crawl copies the settings it needs
 * at its start. The crawl state may replace the previous one only after the index has written its
 * pages, and its counters must be copied out before it is dropped.
 */
#include "crawlers/web/WebCrawlerImpl.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <string_view>
#include <vector>

#include "crawlers/web/CrawlStateFiles.h"
#include "crawlers/base/CrawlLog.h"
#include "crawlers/base/CrawlTime.h"
#include "crawlers/web/HTTPTransport.h"
#include "crawlers/urls/ParsedUrl.h"
#include "crawlers/urls/RobotsRules.h"
#include "crawlers/base/StoredSecret.h"
#include "crawlers/urls/UrlFilterList.h"
#include "crawlers/urls/UrlNormalization.h"
#include "crawlers/web/WebCrawlerTestTransport.h"
#include "index/AttributeAndFieldManager.h"
#include "index/DocumentInterfaces.h"
#include "parsers/DocParser.h"
#include "runtime/ClientText.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// Layout of the statistics array: the start time, the end time, then the crawl state's counters in
// the state's own order. The error counter, for one, sits at kFirstCounter + CrawlState::kErrors.
constexpr int kStartTime = 0;
constexpr int kEndTime = 1;
constexpr int kFirstCounter = 2;

void WriteBool(OutputStream& out, bool value) { out.WriteVInt(value ? 1 : 0); }
// Negative values survive the trip through the unsigned encoding: -1 is written as 0xFFFFFFFF, and
// the cast in ReadInt turns it back into -1.
void WriteInt(OutputStream& out, int32_t value) { out.WriteVInt(static_cast<uint32_t>(value)); }
void WriteBytes(OutputStream& out, const std::string& bytes) {
  out.WriteVInt(static_cast<uint32_t>(bytes.size()));
  out.WriteBytes(bytes.data(), bytes.size());
}

bool ReadBool(InputStream& in) { return in.ReadVInt() != 0; }
int32_t ReadInt(InputStream& in) { return static_cast<int32_t>(in.ReadVInt()); }
std::string ReadBytes(InputStream& in) {
  std::string bytes(in.ReadVInt(), '\0');
  in.ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

// The scheme a root names, as written: "https" of "https://x/",
// "javascript" of "javascript:void(0)". Empty when it names none:
// "localhost:8080/a" and "127.0.0.1:8080/a" name a host and its port,
// "user:pw@host/" a user and a host.
std::string NamedScheme(const std::string& url) {
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (url.empty() || !isLetter(url[0])) return std::string();
  size_t end = 1;
  while (end < url.size() && (isLetter(url[end]) || isDigit(url[end]) || url[end] == '+' || url[end] == '-' ||
                              url[end] == '.')) {
    ++end;
  }
  if (end == url.size() || url[end] != ':') return std::string();
  if (url.compare(end, 3, "://") == 0) return url.substr(0, end);
  // Looks at what stands between the colon and the first "/", "?" or "#", or the end of the text
  // when none follows. For "localhost:8080/a" the colon is at 9 and the slash at 14, which leaves
  // the 4 characters "8080": a port, so no scheme is named.
  const size_t authorityEnd = std::min(url.find_first_of("/?#", end + 1), url.size());
  const std::string_view afterColon(url.data() + end + 1, authorityEnd - end - 1);
  if (std::all_of(afterColon.begin(), afterColon.end(), isDigit) || afterColon.find('@') != std::string_view::npos) {
    return std::string();
  }
  return url.substr(0, end);
}

// The root as the crawler keeps it: "http://" in front of one that names
// no scheme. The crawl fetches http pages only, so a root of another
// scheme raises 84 naming it; one that is no URL a browser could open (it
// names no host, its host or port cannot be one) raises 94 saying why. An
// empty root stays "http://", the root of a crawler not given one yet.
std::string UsableRoot(const std::string& url) {
  if (url.empty()) return "http://";
  std::string root = url;
  if (!IsHttpUrl(url)) {
    const std::string scheme = NamedScheme(url);
    if (!scheme.empty()) throw ServerRuntimeError(kErrorUnsupportedRootScheme, url, scheme);
    if (url[0] == '/' || url[0] == '\\') {
      throw ServerRuntimeError(kErrorBadRootUrl, url, "it names no host; a root is written as http://host/path");
    }
    root = "http://" + url;
  }
  ParsedUrl parsed;
  std::string failure;
  if (!ParsedUrl::Parse(root, nullptr, parsed, &failure)) throw ServerRuntimeError(kErrorBadRootUrl, url, failure);
  return root;
}

// The set a Content-Type's "charset" parameter names, as a declaration
// (kCharsetDeclared); `fallback` when it names none of the table.
int CharsetOfContentType(std::string_view contentType, int fallback) {
  const auto trimmed = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  };
  // Starting at the first semicolon skips the media type itself. In text/html; charset="utf-8"
  // that semicolon is at 9, the trimmed parameter is charset="utf-8", and without its quotes the
  // label is utf-8.
  for (size_t at = contentType.find(';'); at != std::string_view::npos;) {
    const size_t end = contentType.find(';', at + 1);
    const std::string_view parameter =
        trimmed(contentType.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
    // Moved on before the test below, because `continue` goes straight back to the loop condition;
    // after the last parameter this is npos and ends the loop.
    at = end;
    if (parameter.size() < 8 || !EqualsNoCase(parameter.substr(0, 8), "charset=")) continue;
    std::string_view label = trimmed(parameter.substr(8));
    if (label.size() >= 2 && label.front() == '"' && label.back() == '"') label = label.substr(1, label.size() - 2);
    const int charset = CharsetOfLabel(label);
    // The first charset parameter decides, even when its label is unknown. Only a charset found in
    // the table gets the declared mark; the fallback is returned just as the caller passed it.
    return charset >= 0 ? charset | kCharsetDeclared : fallback;
  }
  return fallback;
}

// Releases a document the crawler keeps.
struct DocumentRelease {
  // Set to null once the collection has taken the document, which turns the release below off.
  IDocument* document;
  ~DocumentRelease() {
    if (document != nullptr) document->Release();
  }
};

}  // namespace

// Starts from the defaults of a settings object, so that the fields hold usable values before
// InitializeWebCrawler or Load fills them.
WebCrawlerImpl::WebCrawlerImpl(CrawlerCollectionInterface* collection) : CrawlerImpl(collection) {
  TakeSettings(WebCrawlerSettings(WString()));
}

WebCrawlerImpl::~WebCrawlerImpl() = default;

// Copies the values without checking them and without locking. Callers other than the constructor
// hold lock_, and InitializeWebCrawler replaces the root afterwards with the form that UsableRoot
// returned.
void WebCrawlerImpl::TakeSettings(const WebCrawlerSettings& settings) {
  rootUrl_ = settings.RootURL;
  disallowUrlsToCgi_ = settings.DisallowURLsToCGI;
  disallowUrlsWithQuery_ = settings.DisallowURLsWithQuery;
  disallowFrontPageDirs_ = settings.DisallowFrontPageDirs;
  filterLotusDominoLinks_ = settings.FilterLotusDominoLinks;
  agentName_ = settings.AgentName;
  maxSimultaneousConnections_ = settings.MaxSimultaneousConnections;
  numberOfRetries_ = settings.NumberOfRetries;
  httpConnectionTimeout_ = settings.HTTPConnectionTimeout;
  sleepTimeBetweenRequests_ = settings.SleepTimeBetweenRequests;
  ignoreRobotsTxt_ = settings.IgnoreRobotsTxt;
  ignoreDocumentDirectives_ = settings.IgnoreDocumentDirectives;
  indexSsl_ = settings.IndexSSL;
  proxyName_ = settings.ProxyName;
  proxyUserName_ = settings.ProxyUserName;
  proxyPassword_ = settings.ProxyPassword;
  maxHopsFromRoot_ = settings.MaxHopsFromRoot;
  manuallyDeleteOldDocuments_ = settings.ManuallyDeleteOldDocuments;
}

// IndexPage fills __title, __url, __crawler and __modified under these same names, so a name
// changed here has to change there too.
void WebCrawlerImpl::DeclareAttributes(AttributeAndFieldManager* attributes) {
  const WString owner = GetName();
  attributes->AddAttributeExclusive(u"__uri", u"__uri", false, false, false, kAttributeString, false, owner);
  attributes->AddAttributeExclusive(u"__crawler", u"__crawler", false, false, false, kAttributeString, false, owner);
  attributes->AddAttributeExclusive(u"__modified", u"LMT", true, false, false, kAttributeTime, false, owner);
  attributes->AddAttribute(u"__title", kAttributeString, owner);
  attributes->AddAttributeExclusive(u"__url", u"__url", true, false, false, kAttributeString, false, owner);
}

void WebCrawlerImpl::InitializeWebCrawler(const WebCrawlerSettings* settings) {
  if (settings == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"InitializeWebCrawler");
  // Checked before anything is stored: a root that cannot be used raises while the crawler still
  // has its earlier settings.
  const std::string root = UsableRoot(settings->RootURL);
  InitializeCrawler(settings);
  {
    MutexGuard guard(lock_);
    TakeSettings(*settings);
    rootUrl_ = root;
    ChooseTransport();
  }
  ReadStatistics();
}

// Points transport_ at the transport that fits the root. The test transport is shared and not
// owned here; an HTTPTransport belongs to ownedTransport_, and transport_ is only a plain pointer
// to it, so the two must be changed together. Callers hold lock_.
void WebCrawlerImpl::ChooseTransport() {
  if (SelectsTestTransport(rootUrl_)) {
    ownedTransport_.reset();
    transport_ = GetWebCrawlerTestTransport();
    return;
  }
  // The callback answers true for as long as no stop has been asked for, which gives the transport
  // a way to learn of a stop in the middle of its work.
  ownedTransport_ = std::make_unique<HTTPTransport>([this] { return !StopAsked(); });
  transport_ = ownedTransport_.get();
}

Ref<ICrawler> WebCrawlerImpl::CreateFromSettings(const WebCrawlerSettings* settings,
                                                 CrawlerCollectionInterface* collection) {
  Ref<WebCrawlerImpl> crawler = MakeRef<WebCrawlerImpl>(collection);
  // Settings that are refused raise here, before the save, so this function writes no crawler file
  // for them.
  crawler->InitializeWebCrawler(settings);
  crawler->SaveCrawler();
  return crawler;
}

// Properties.

template <typename T>
T WebCrawlerImpl::Get(const T& field) {
  // The return value is copied while the guard is still held, so a caller gets a whole string even
  // when a setter runs at the same moment.
  MutexGuard guard(lock_);
  return field;
}

template <typename T>
void WebCrawlerImpl::Set(T& field, const T& value) {
  MutexGuard guard(lock_);
  // Setting the value a field already has ends here and saves nothing.
  if (field == value) return;
  field = value;
  SaveCrawler();
}

std::string WebCrawlerImpl::GetRootURL() { return Get(rootUrl_); }
bool WebCrawlerImpl::GetDisallowURLsToCGI() { return Get(disallowUrlsToCgi_); }
bool WebCrawlerImpl::GetDisallowURLsWithQuery() { return Get(disallowUrlsWithQuery_); }
bool WebCrawlerImpl::GetDisallowFrontPageDirs() { return Get(disallowFrontPageDirs_); }
bool WebCrawlerImpl::GetFilterLotusDominoLinks() { return Get(filterLotusDominoLinks_); }
std::string WebCrawlerImpl::GetAgentName() { return Get(agentName_); }
int32_t WebCrawlerImpl::GetMaxSimultaneousConnections() { return Get(maxSimultaneousConnections_); }
int32_t WebCrawlerImpl::GetNumberOfRetries() { return Get(numberOfRetries_); }
int32_t WebCrawlerImpl::GetHTTPConnectionTimeout() { return Get(httpConnectionTimeout_); }
int32_t WebCrawlerImpl::GetSleepTimeBetweenRequests() { return Get(sleepTimeBetweenRequests_); }
bool WebCrawlerImpl::GetIgnoreRobotsTxt() { return Get(ignoreRobotsTxt_); }
bool WebCrawlerImpl::GetIgnoreDocumentDirectives() { return Get(ignoreDocumentDirectives_); }
bool WebCrawlerImpl::GetIndexSSL() { return Get(indexSsl_); }
std::string WebCrawlerImpl::GetProxyName() { return Get(proxyName_); }
WString WebCrawlerImpl::GetProxyUserName() { return Get(proxyUserName_); }
int32_t WebCrawlerImpl::GetMaxHopsFromRoot() { return Get(maxHopsFromRoot_); }
bool WebCrawlerImpl::GetManuallyDeleteOldDocuments() { return Get(manuallyDeleteOldDocuments_); }

void WebCrawlerImpl::SetRootURL(const std::string& url) {
  RequireNoControlCharacter(url, u"root URL");
  MutexGuard guard(lock_);
  if (url == rootUrl_) return;
  rootUrl_ = UsableRoot(url);
  SaveCrawler();
}

void WebCrawlerImpl::SetDisallowURLsToCGI(bool value) { Set(disallowUrlsToCgi_, value); }
void WebCrawlerImpl::SetDisallowURLsWithQuery(bool value) { Set(disallowUrlsWithQuery_, value); }
void WebCrawlerImpl::SetDisallowFrontPageDirs(bool value) { Set(disallowFrontPageDirs_, value); }
void WebCrawlerImpl::SetFilterLotusDominoLinks(bool value) { Set(filterLotusDominoLinks_, value); }
// The texts below go into requests (a header line each, or the proxy's
// login): a control character would end a line there and begin another.
void WebCrawlerImpl::SetAgentName(const std::string& agent) {
  RequireNoControlCharacter(agent, u"agent name");
  Set(agentName_, agent);
}
void WebCrawlerImpl::SetMaxSimultaneousConnections(int32_t connections) {
  Set(maxSimultaneousConnections_, connections);
}
void WebCrawlerImpl::SetNumberOfRetries(int32_t retries) { Set(numberOfRetries_, retries); }
// Crawl copies the timeout before it opens the transport, so a change made while a crawl runs is
// first used by the next one. The agent name behaves the same way.
void WebCrawlerImpl::SetHTTPConnectionTimeout(int32_t timeout) {
  RequireInRange(u"HTTP connection timeout", timeout, 0, std::numeric_limits<int32_t>::max());
  Set(httpConnectionTimeout_, timeout);
}
void WebCrawlerImpl::SetSleepTimeBetweenRequests(int32_t sleep) { Set(sleepTimeBetweenRequests_, sleep); }
void WebCrawlerImpl::SetIgnoreRobotsTxt(bool value) { Set(ignoreRobotsTxt_, value); }
void WebCrawlerImpl::SetIgnoreDocumentDirectives(bool value) { Set(ignoreDocumentDirectives_, value); }
void WebCrawlerImpl::SetIndexSSL(bool value) { Set(indexSsl_, value); }
void WebCrawlerImpl::SetProxyName(const std::string& proxy) {
  RequireNoControlCharacter(proxy, u"proxy name");
  Set(proxyName_, proxy);
}
void WebCrawlerImpl::SetProxyUserName(const WString& user) {
  RequireNoControlCharacter(user, u"proxy user name");
  Set(proxyUserName_, user);
}
void WebCrawlerImpl::SetProxyPassword(const WString& password) {
  RequireNoControlCharacter(password, u"proxy password");
  Set(proxyPassword_, password);
}
// CrawlLoop takes its copy of this limit once, before the first page; a crawl already under way
// keeps the old limit to its end.
void WebCrawlerImpl::SetMaxHopsFromRoot(int32_t hops) {
  RequireInRange(u"number of hops from the root", hops, 0, std::numeric_limits<int32_t>::max());
  Set(maxHopsFromRoot_, hops);
}
void WebCrawlerImpl::SetManuallyDeleteOldDocuments(bool value) { Set(manuallyDeleteOldDocuments_, value); }

// Statistics.

void WebCrawlerImpl::GetCrawlStats(int32_t* statistics) {
  if (statistics == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"GetCrawlStats (Web Crawler)");
  MutexGuard guard(lock_);
  // While a crawl runs, the current counters live in the crawl state; they are brought over first
  // so that the caller does not get those of an earlier refresh. The caller's array must have room
  // for all of statistics_.
  RefreshStatistics();
  std::copy(statistics_.begin(), statistics_.end(), statistics);
}

// Copies the crawl state's counters over the slots from kFirstCounter on; the two times in front
// are left alone. Without a crawl state the array keeps its last values, which is how the numbers
// outlive the crawl. Callers hold lock_.
void WebCrawlerImpl::RefreshStatistics() {
  if (!crawlState_) return;
  int32_t counters[CrawlState::kCounterCount];
  crawlState_->GetCounters(counters);
  std::copy(counters, counters + CrawlState::kCounterCount, statistics_.begin() + kFirstCounter);
}

void WebCrawlerImpl::ReadStatistics() {
  const WString file = GetName() + u".stats";
  Ref<Directory> folder = collection_->GetDirectory();
  MutexGuard guard(lock_);
  statistics_.fill(0);
  try {
    Ref<InputStream> in = folder->OpenInput(file);
    for (size_t i = 0; i < statistics_.size(); ++i) {
      statistics_[i] = ReadInt(*in);
      // The start time is also the last crawl time that the base class keeps. It is handed over as
      // soon as it is read, so a file that breaks off after its first value still restores it.
      if (i == kStartTime) RestoreLastCrawlTime(statistics_[i]);
    }
  } catch (...) {
    // A missing or short file: the statistics not read stay 0.
  }
}

void WebCrawlerImpl::SetCrawlEndTime(int32_t time) {
  MutexGuard guard(lock_);
  statistics_[kEndTime] = time;
}

void WebCrawlerImpl::WriteStatistics() {
  std::array<int32_t, kWebCrawlStatistics.count> statistics;
  {
    // The numbers are copied under the lock and written to the file after it is released, so that
    // callers asking for statistics do not wait for the disk.
    MutexGuard guard(lock_);
    RefreshStatistics();
    statistics = statistics_;
  }
  WriteStatisticsFile(statistics.data(), statistics.size());
}

WString WebCrawlerImpl::GetPathToDB() { return CollectionPath() + GetName() + u".db"; }

WString WebCrawlerImpl::CollectionPath() {
  Ref<Directory> folder = collection_->GetDirectory();
  const auto* fs = dynamic_cast<const FSDirectory*>(folder.get());
  // The files built on this path are opened by path rather than through the collection's
  // directory, so a directory that is not in the file system has to raise.
  if (fs == nullptr) throw ServerRuntimeError(kErrorFileNotFound, GetName() + u".working_dir");
  WString path = fs->GetPath();
  if (path.empty() || path.back() != u'/') path += u'/';
  return path;
}

// The ".crawler" file.

void WebCrawlerImpl::Save(OutputStream& out) {
  MutexGuard guard(lock_);
  CrawlerImpl::Save(out);
  // The fields follow without names or lengths of their own, so LoadWebPart has to read them in
  // exactly this order. The version comes first because older files differ in what follows it.
  out.WriteVInt(kWebCrawlerFileVersion);
  WriteBytes(out, rootUrl_);
  WriteBool(out, disallowUrlsToCgi_);
  WriteBool(out, disallowUrlsWithQuery_);
  WriteBytes(out, agentName_);
  WriteInt(out, maxSimultaneousConnections_);
  WriteInt(out, numberOfRetries_);
  WriteInt(out, httpConnectionTimeout_);
  WriteInt(out, sleepTimeBetweenRequests_);
  WriteBool(out, ignoreRobotsTxt_);
  WriteBool(out, ignoreDocumentDirectives_);
  WriteBool(out, indexSsl_);
  WriteBytes(out, proxyName_);
  out.WriteString(proxyUserName_);
  // The crawler's name goes into protecting the password, and LoadWebPart passes the name again to
  // get it back. Only the protected form is written.
  out.WriteString(ProtectStoredSecret(proxyPassword_, GetName()));
  WriteBool(out, disallowFrontPageDirs_);
  WriteBool(out, filterLotusDominoLinks_);
  WriteInt(out, maxHopsFromRoot_);
  WriteBool(out, manuallyDeleteOldDocuments_);
}

void WebCrawlerImpl::Load(InputStream& in) {
  CrawlerImpl::Load(in);
  {
    MutexGuard guard(lock_);
    // The defaults go in first and LoadWebPart overwrites them field by field, so a part that
    // breaks off leaves a full set of values.
    TakeSettings(WebCrawlerSettings(WString()));
    try {
      LoadWebPart(in);
    } catch (...) {
      // A part cut short or unreadable: what was read stays, the rest keeps
      // its default.
    }
    // LoadWebPart chooses the transport right after the root. If it raised before that, there is
    // none yet, and this picks one for the root now held.
    if (!transport_ && !ownedTransport_) ChooseTransport();
  }
  ReadStatistics();
}

// Reads straight into the fields, in the order Save writes them, so that whatever was read before
// an exception is kept. The caller holds lock_.
void WebCrawlerImpl::LoadWebPart(InputStream& in) {
  const uint32_t version = in.ReadVInt();
  rootUrl_ = ReadBytes(in);
  ChooseTransport();
  // Files before version 5 hold the filter rules between the root and the CGI flag. They have to
  // be read here even if only to reach the next field; the base class then takes them over.
  if (version < 5) {
    std::vector<std::string> rules(in.ReadVInt());
    for (std::string& rule : rules) rule = ReadBytes(in);
    // As they were kept: a file written before is read as it is.
    ReplaceFilterRules(rules);
  }
  disallowUrlsToCgi_ = ReadBool(in);
  disallowUrlsWithQuery_ = ReadBool(in);
  agentName_ = ReadBytes(in);
  maxSimultaneousConnections_ = ReadInt(in);
  numberOfRetries_ = ReadInt(in);
  httpConnectionTimeout_ = ReadInt(in);
  sleepTimeBetweenRequests_ = ReadInt(in);
  ignoreRobotsTxt_ = ReadBool(in);
  ignoreDocumentDirectives_ = ReadBool(in);
  indexSsl_ = ReadBool(in);
  proxyName_ = ReadBytes(in);
  ReadWideString(in, proxyUserName_, version < 4);
  // Read into a local, because the file holds the protected form; only the result of
  // ReadStoredSecret goes into the field.
  WString password;
  ReadWideString(in, password, version < 4);
  proxyPassword_ = ReadStoredSecret(password, GetName());
  disallowFrontPageDirs_ = ReadBool(in);
  filterLotusDominoLinks_ = ReadBool(in);
  maxHopsFromRoot_ = ReadInt(in);
  manuallyDeleteOldDocuments_ = ReadBool(in);
}

// The crawl.

void WebCrawlerImpl::Crawl(bool smartRecrawl) {
  // Copied under the lock, then used without it: opening the transport and crawling may take long,
  // and other callers must still be able to read the settings and statistics.
  WebCrawlerTransport* transport;
  std::string agent;
  int32_t timeout;
  {
    MutexGuard guard(lock_);
    transport = transport_;
    agent = agentName_;
    timeout = httpConnectionTimeout_;
  }
  // When the transport does not open, the crawl ends before the statistics are cleared, so those
  // of the last crawl stay.
  if (transport == nullptr || !transport->Open(true, collection_->GetDirectory(), GetName(), agent, timeout)) {
    EndCrawlStatus();
    return;
  }
  int32_t start;
  {
    MutexGuard guard(lock_);
    statistics_.fill(0);
    start = statistics_[kStartTime] = CrawlTimeNow();
  }
  LogCrawlStarted(GetName(), start);
  // This value stands if CrawlLoop raises, and makes the transport's Close below keep the old page
  // cache. If RecordCompleteCrawl raises instead, `end` is already kComplete and the new cache
  // still takes its place.
  CrawlEnd end = CrawlEnd::kBeforeItsPages;
  try {
    end = CrawlLoop(smartRecrawl);
    if (end == CrawlEnd::kComplete) RecordCompleteCrawl(start);
  } catch (...) {
    // Raised before the crawl state existed (robots.txt, the filter rules,
    // the working folder, the state's files), which took no page, or by
    // the save of the last crawl time: the previous state stays and the
    // crawl ends as usual.
    LogCrawlAborted();
  }
  // A crawl that fetched none of its pages leaves the page cache too as it
  // was.
  transport->Close(end != CrawlEnd::kBeforeItsPages);
  std::array<int32_t, kWebCrawlStatistics.count> ended;
  {
    // The crawl state is gone by now and its counters are in statistics_, so only the end time is
    // missing. The copy gives the log one consistent set of numbers.
    MutexGuard guard(lock_);
    statistics_[kEndTime] = CrawlTimeNow();
    ended = statistics_;
  }
  WriteStatistics();
  LogCrawlEnded(GetName(), ended.data(), kWebCrawlStatistics);
  EndCrawlStatus();
}

// Saves the final counters and removes the state under one lock, so that GetCrawlStats finds
// either the live state or its last numbers.
void WebCrawlerImpl::DropCrawlState() {
  MutexGuard guard(lock_);
  RefreshStatistics();
  crawlState_.reset();
}

WebCrawlerImpl::CrawlEnd WebCrawlerImpl::CrawlLoop(bool smartRecrawl) {
  Ref<Directory> directory = collection_->GetDirectory();
  std::string root;
  std::string agent;
  bool ignoreRobots;
  bool ignoreDirectives;
  bool cgi, query, frontPage, domino;
  int32_t maxHops;
  {
    // One copy for the whole crawl: the hop limit, the filter switches and the robots settings
    // stay the same from first page to last, whatever the setters do meanwhile.
    MutexGuard guard(lock_);
    root = rootUrl_;
    agent = agentName_;
    ignoreRobots = ignoreRobotsTxt_;
    ignoreDirectives = ignoreDocumentDirectives_;
    cgi = disallowUrlsToCgi_;
    query = disallowUrlsWithQuery_;
    frontPage = disallowFrontPageDirs_;
    domino = filterLotusDominoLinks_;
    maxHops = maxHopsFromRoot_;
  }
  WebCrawlerTransport* transport = Get(transport_);

  RobotsRules robots;
  // Comes before the crawl state is made, so that returning here leaves the previous crawl's state
  // untouched.
  if (!ignoreRobots && !ReadRobotsTxt(*transport, root, agent, robots)) return CrawlEnd::kBeforeItsPages;
  UrlFilterList filters;
  // The crawler's own rules replace the default filters rather than add to them. The four switches
  // apply in both cases; only the defaults are built from the root.
  const std::vector<std::string> rules = GetURLFilters();
  if (rules.empty()) {
    filters.AddDefaultFilters(root, cgi, query, frontPage, domino);
  } else {
    filters.AddConfiguredFilters(rules, cgi, query, frontPage, domino);
  }
  const WString name = GetName();
  Ref<Directory> working = MakeFSDirectory(CollectionPath() + name + u".working_dir", true);
  CrawlState* state;
  {
    MutexGuard guard(lock_);
    // The state is given the addresses of two locals of this function, so it has to be gone before
    // they are; DropCrawlState sees to that on the way out. The lock covers the pointer, which
    // GetCrawlStats reads, while the loop works through the plain `state` without it.
    crawlState_ = std::make_unique<CrawlState>(directory, working, name, root, &robots, &filters);
    state = crawlState_.get();
  }

  // The state of this crawl replaces the previous one only once the index
  // has written the pages it took: otherwise the next crawl would find them
  // unchanged and pass over what the index lost.
  CrawlEnd end = CrawlEnd::kIncomplete;
  bool indexed = true;
  try {
    CrawlRecord record;
    bool rootReached = true;
    for (;;) {
      if (!ShouldContinue()) {
        {
          MutexGuard guard(lock_);
          RefreshStatistics();
        }
        indexed = IndexAfterCrawl(std::nullopt);
        // A stopped crawl ends the state with Stop, one that ran out of pages with Commit. If the
        // index failed, neither is called. `end` stays kIncomplete here, so Crawl records no
        // complete crawl.
        if (indexed) state->Stop();
        break;
      }
      if (!state->NextPage(record, maxHops)) {
        {
          MutexGuard guard(lock_);
          RefreshStatistics();
        }
        indexed = IndexAfterCrawl(std::nullopt);
        if (indexed) state->Commit();
        // A complete crawl needs both the index written and the root reached; only then does Crawl
        // record its start as the last crawl time.
        if (indexed && rootReached) end = CrawlEnd::kComplete;
        break;
      }
      // A root that was not reached does not end the loop; pages still waiting in the state are
      // taken until NextPage has no more.
      if (!CrawlPage(*state, record, smartRecrawl, ignoreDirectives, filters)) rootReached = false;
    }
  } catch (...) {
    OutputToLog(1, "An exception was caught during a Web crawl: %ls", DescribeCurrentException());
    try {
      {
        MutexGuard guard(lock_);
        RefreshStatistics();
      }
      // A crawl broken off by an exception still indexes and commits the pages it took, but counts
      // as incomplete.
      indexed = IndexAfterCrawl(std::nullopt);
      if (indexed) state->Commit();
    } catch (...) {
      // The previous state stays (CrawlState::Commit).
    }
  }
  DropCrawlState();
  // Added only after the state is dropped: while it exists, each refresh copies the state's own
  // error count over this slot and the addition would be lost.
  if (!indexed) {
    MutexGuard guard(lock_);
    ++statistics_[kFirstCounter + CrawlState::kErrors];
  }
  return end;
}

// Returns true when the crawl may go on, with or without rules, and false when it must end before
// its first page. A 200 is parsed, a 404 gives no rules, and a 503 or a failed transfer ends the
// crawl with an error counted and reported.
bool WebCrawlerImpl::ReadRobotsTxt(WebCrawlerTransport& transport, const std::string& root, const std::string& agent,
                                   RobotsRules& robots) {
  // A root that is no URL of a site (the test transport's) has no
  // robots.txt to ask for.
  const std::string url = ResolveUrl(root, "/robots.txt");
  if (url.empty()) return true;
  HttpReply reply = transport.Fetch(url, 0);
  if (reply.status == 200) {
    // Parse gets a pointer and no length, so the text has to end with a zero byte. The header
    // bytes in front of it are skipped.
    reply.bytes.push_back('\0');
    robots.Parse(agent, root, reply.bytes.data() + std::max(reply.headerSize, 0));
    return true;
  }
  // Any other answer below 500 (a 404 above all) gives no rules.
  if (reply.status != 0 && reply.status < 500) return true;
  // A transfer may have failed just because the crawl was told to stop; that is neither counted
  // nor reported as an error.
  if (StopAsked()) return false;
  {
    MutexGuard guard(lock_);
    // No crawl state exists yet at this point, so the error is counted in the statistics directly.
    ++statistics_[kFirstCounter + CrawlState::kErrors];
  }
  if (reply.status == 0) {
    ReportUnreachableRoot(UTF8ToWide(root), UTF8ToWide(reply.failure + " (asking for " + url + ")"));
  } else {
    ReportCrawlFailure(u"read its site's robots.txt " + UTF8ToWide(url),
                       UTF8ToWide("HTTP status " + std::to_string(reply.status) +
                                  ", so it takes the site as disallowing every page and fetches none; the next crawl "
                                  "asks again"));
  }
  return false;
}

// Fetches one page and records the outcome in the state. It returns false only for a page at hop 0
// that gave no HTTP answer, or whose redirect the crawl does not follow; a failed page further
// down returns true and the crawl goes on. The single codes 204 and 304 are tested ahead of the
// ranges 200 to 299 and 300 to 399, which would otherwise take them.
bool WebCrawlerImpl::CrawlPage(CrawlState& state, CrawlRecord& record, bool smartRecrawl, bool ignoreDirectives,
                               UrlFilterList& filters) {
  // A full crawl asks for every page whole.
  const HttpReply reply = Get(transport_)->Fetch(record.url, smartRecrawl ? record.fileTime : 0);
  const int32_t status = reply.status;
  if (status == 0) {
    // Cut short by the stop, the page keeps its place for the next crawl.
    if (StopAsked()) {
      state.RecordUnfetched(record);
      return true;
    }
    state.RecordFailure(record, status, reply.failure, reply.failureMayPass);
    // The root's failure leaves the crawl nothing to go on with.
    if (record.hops != 0) return true;
    ReportUnreachableRoot(UTF8ToWide(record.url), UTF8ToWide(reply.failure));
    return false;
  }
  if (status == 204) {
    OutputToLog(3, "204 Received for <%s>", record.url);
    state.RecordNotModified(record);
  } else if (status >= 200 && status <= 299) {
    IndexPage(state, record, reply, ignoreDirectives, filters);
  } else if (status == 304) {
    state.RecordNotModified(record);
  } else if (status >= 300 && status <= 399) {
    // An empty text means the state accepted the redirect; otherwise it says why not, and that
    // goes into the report on the root.
    const std::string why = state.RecordRedirect(record, reply);
    // The root, or a redirect of it, that leads nowhere the crawl may go
    // (another site, say): the crawl cannot reach its root.
    if (!why.empty() && record.queued && record.hops == 0) {
      const std::string cause = "it redirects to " + reply.location + " (HTTP status " + std::to_string(status) +
                                "), which the crawl does not follow: " + why;
      state.RecordFailure(record, status, cause, false);
      ReportUnreachableRoot(UTF8ToWide(record.url), UTF8ToWide(cause));
      return false;
    }
  } else if (status >= 400 && status <= 499) {
    state.RecordError(record, status);
  } else {
    // A server error may pass; an informational status as a final answer
    // would come again.
    state.RecordFailure(record, status, "HTTP status " + std::to_string(status), status >= 500);
  }
  return true;
}

// Parses a page, compares it with what the state knows, records it with its links and, when it is
// new or changed and may be indexed, adds it to the collection. The order matters: the content
// check comes before the old document is removed, and the page is recorded before the document is
// added.
void WebCrawlerImpl::IndexPage(CrawlState& state, CrawlRecord& record, const HttpReply& reply, bool ignoreDirectives,
                               UrlFilterList& filters) {
  bool index = true;
  bool follow = true;
  std::string baseUrl = record.url;
  std::vector<std::string> links;
  const std::string_view body = reply.Body();
  // The header's charset is the page's declaration; without one the
  // crawler's set is the default.
  const int charset = CharsetOfContentType(reply.contentType, GetDefaultCharacterEncoding());
  // The parser also fills in the two directive flags, the page's base URL and its links. The
  // holder releases the document on every way out of this function unless the collection has
  // accepted it.
  DocumentRelease held{DocParser::Instance().ParseBufferFull(charset, UTF8ToWide(reply.contentType), body.data(),
                                                             static_cast<int>(body.size()), GetDefaultLanguage(),
                                                             &index, &follow, &baseUrl, &links)};
  IDocument* document = held.document;
  if (document == nullptr) {
    LogSkippedPage(record.url, "no parser reads its content" +
                                   (reply.contentType.empty() ? std::string() : " (" + reply.contentType + ")"));
    return;
  }
  // A page's own base ("<base href=...>") may be relative to the page.
  if (baseUrl != record.url) {
    // A base that cannot be resolved against the page is ignored, and the page's own URL serves as
    // the base for its links.
    const std::string resolved = ResolveUrl(record.url, baseUrl);
    baseUrl = resolved.empty() ? record.url : resolved;
  }
  const int32_t textLength = document->GetTextLength();
  // A page with links but no text goes on from here: it is not indexed, but its links may lead to
  // pages that are.
  if (links.empty() && textLength == 0) {
    LogSkippedPage(record.url, "it has neither text nor links");
    return;
  }

  const CrawlState::Content content = state.CheckContent(record, document->GetFingerprint());
  if (content == CrawlState::kDuplicate) return;
  // The old document goes before it is known whether the new one may be indexed. A changed page
  // that now says noindex therefore leaves no outdated copy in the index.
  if (content == CrawlState::kModified) collection_->RemoveDocument(UTF8ToWide(record.url));
  // Overrides only what the page itself asked for; the NoIndex and NoFollow filter rules below
  // still apply.
  if (ignoreDirectives) index = follow = true;
  // Why the page is not indexed, or its links not followed, each told at
  // level 2 with the page.
  const FilterKind kind = filters.Match(record.url);
  // The first reason that holds is the one logged: missing text, then a filter rule, then the
  // page's own directive.
  const char* notIndexed = textLength == 0           ? "it has no text"
                           : kind == kFilterNoIndex  ? "a NoIndex filter rule takes it"
                           : !index                  ? "its robots meta tag says noindex"
                                                     : nullptr;
  const char* notFollowed = notIndexed != nullptr    ? nullptr
                            : kind == kFilterNoFollow ? "a NoFollow filter rule takes it"
                            : !follow                 ? "its robots meta tag says nofollow"
                                                      : nullptr;
  if (notIndexed != nullptr) {
    index = false;
    OutputToLog(2, "Following Links only for <%s>.  Reason: %s", record.url, notIndexed);
  } else if (notFollowed != nullptr) {
    follow = false;
    OutputToLog(2, "Indexing only for <%s>.  Reason: %s", record.url, notFollowed);
  }
  // Emptied before RecordPage, so the state is given no links from a page whose links are not to
  // be followed.
  if (!follow) links.clear();
  // An unchanged page's links are followed too, under today's settings;
  // its document stays as it is.
  state.RecordPage(record, reply, baseUrl, links, content);
  if (!index || content == CrawlState::kUnchanged) return;

  try {
    const WChar* title = nullptr;
    // The placeholder is added only when the document has no title, so a title the parser found is
    // kept.
    if (!document->GetAttribute(u"__title", &title)) document->AddStringAttribute(u"__title", u"(No Title)");
    document->AddStringAttribute(u"__url", UTF8ToWide(record.url).c_str());
    document->AddStringAttribute(u"__crawler", GetName().c_str());
    const WString modified = reply.fileTime != 0 ? UTF8ToWide(std::to_string(CrawlTimeNow())) : WString(u"0");
    document->AddStringAttribute(u"__modified", modified.c_str());
    // Accepted (0), the document belongs to the collection.
    if (collection_->AddDocument(document) == 0) held.document = nullptr;
  } catch (...) {
    // The page counts as done; the crawl goes on.
  }
}

void WebCrawlerImpl::RemoveCrawlState() {
  const WString name = GetName();
  // The crawl's files are deleted first, so they go even when there is no working folder. That
  // folder is opened with `false` here, where CrawlLoop passes `true`, and a missing one ends in
  // the catch below.
  DeleteCrawlFiles(collection_->GetDirectory(), name);
  try {
    MakeFSDirectory(CollectionPath() + name + u".working_dir", false)->DeleteAll();
  } catch (const ServerRuntimeError&) {
    // No working folder: nothing to delete.
  }
}

}  // namespace Toveld

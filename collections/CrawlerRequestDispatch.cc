// The directory crawler table of the remote dispatch: one handler per
// operation code of object kind 2 (RemoteDispatch.h).
#include <array>

#include "collections/RemoteDispatch.h"
#include "collections/remote/RemoteEndpoint.h"
#include "collections/remote/RemoteOperationCodes.h"
#include "collections/remote/RemoteRecords.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

using Util::XDR_Stream;
using Handler = void (*)(XDR_Stream&, IDirCrawler&);

// The getter is a template argument, so each table entry becomes a plain function of the Handler
// form with nothing to look up at run time. The cast lets getters of different integer or enum
// types share this one template.
template <auto Get>
void IntGetter(XDR_Stream& s, IDirCrawler& c) {
  WriteSuccess(s);
  WriteInt(s, static_cast<int32_t>((c.*Get)()));
}

template <auto Get>
void BoolGetter(XDR_Stream& s, IDirCrawler& c) {
  WriteSuccess(s);
  WriteBool(s, (c.*Get)());
}

template <auto Get>
void TextGetter(XDR_Stream& s, IDirCrawler& c) {
  WriteSuccess(s);
  s.WriteString((c.*Get)());
}

// Takes the one argument from the stream, where it follows the crawler's name, before calling the
// crawler. Whatever the member returns is dropped, so only operations without an answer belong
// here; Start fits too, as it takes a single bool.
template <auto Set>
void IntSetter(XDR_Stream& s, IDirCrawler& c) {
  int32_t value = 0;
  s.ReadInt(value);
  (c.*Set)(value);
  WriteNoResult(s);
}

template <auto Set>
void BoolSetter(XDR_Stream& s, IDirCrawler& c) {
  bool value = false;
  s.ReadBool(value);
  (c.*Set)(value);
  WriteNoResult(s);
}

template <auto Set>
void TextSetter(XDR_Stream& s, IDirCrawler& c) {
  WString text;
  s.ReadString(text);
  (c.*Set)(text);
  WriteNoResult(s);
}

template <auto Act>
void Action(XDR_Stream& s, IDirCrawler& c) {
  (c.*Act)();
  WriteNoResult(s);
}

void GetScheduledTimes(XDR_Stream& s, IDirCrawler& c) {
  std::vector<CrawlSchedule> schedules;
  // Fetched before anything is written, so an error raised here leaves no success mark in the
  // reply.
  c.GetScheduledTimes(schedules);
  WriteSuccess(s);
  // The count goes first, so that the reader knows how many records follow: two schedules give 2
  // and two records, an empty list gives just 0.
  s.WriteU32(static_cast<uint32_t>(schedules.size()));
  for (const CrawlSchedule& schedule : schedules) XdrWriteCrawlSchedule(s, schedule);
}

void AddCrawlSchedule(XDR_Stream& s, IDirCrawler& c) {
  int32_t type = 0;
  int32_t param = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  // The order of these reads is the wire order (type, param, hour, minute) and must match what the
  // sender writes.
  s.ReadInt(type);
  s.ReadInt(param);
  s.ReadInt(hour);
  s.ReadInt(minute);
  WriteSuccess(s);
  WriteInt(s, c.AddCrawlSchedule(type, param, hour, minute));
}

void RemoveCrawlSchedule(XDR_Stream& s, IDirCrawler& c) {
  int32_t id = 0;
  s.ReadInt(id);
  WriteSuccess(s);
  WriteBool(s, c.RemoveCrawlSchedule(id));
}

void GetCrawlStats(XDR_Stream& s, IDirCrawler& c) {
  // Zeroed, so an entry the crawler leaves unset goes out as 0 and not as stray memory.
  int32_t statistics[kDirectoryStatisticsEntries] = {};
  WriteSuccess(s);
  c.GetCrawlStats(statistics);
  XdrWriteCrawlStatistics(s, statistics);
}

// The position is the operation code on the wire, so entries must not be moved: code 22 calls
// IsRecursive through BoolGetter. Too many entries would not compile, but too few would leave null
// pointers at the end that still pass the range test in DispatchCrawlerRequest, so kCrawlerCodes
// and this list must change together.
constexpr std::array<Handler, kCrawlerCodes> kHandlers = {
    IntGetter<&IDirCrawler::GetStatus>,                     // 0
    IntGetter<&IDirCrawler::GetLastCrawlTime>,              // 1
    IntGetter<&IDirCrawler::GetDefaultLanguage>,            // 2
    BoolGetter<&IDirCrawler::GetOptimizeAfterCrawl>,        // 3
    IntGetter<&IDirCrawler::GetDefaultCharacterEncoding>,   // 4
    BoolGetter<&IDirCrawler::GetDeleteOnMissingSource>,     // 5
    BoolSetter<&IDirCrawler::SetDeleteOnMissingSource>,     // 6
    BoolSetter<&IDirCrawler::SetOptimizeAfterCrawl>,        // 7
    IntSetter<&IDirCrawler::SetDefaultLanguage>,            // 8
    IntSetter<&IDirCrawler::SetDefaultCharacterEncoding>,   // 9
    Action<&IDirCrawler::Stop>,                             // 10
    Action<&IDirCrawler::Pause>,                            // 11
    Action<&IDirCrawler::Resume>,                           // 12
    BoolSetter<&IDirCrawler::Start>,                        // 13
    Action<&IDirCrawler::RemoveCrawledArticles>,            // 14
    GetScheduledTimes,                                      // 15
    AddCrawlSchedule,                                       // 16
    RemoveCrawlSchedule,                                    // 17
    Action<&IDirCrawler::RemoveAllSchedules>,               // 18
    IntGetter<&IDirCrawler::GetNextScheduledTime>,          // 19
    TextGetter<&IDirCrawler::GetRootDirectory>,             // 20
    TextGetter<&IDirCrawler::GetVirtualMapping>,            // 21
    BoolGetter<&IDirCrawler::IsRecursive>,                  // 22
    TextSetter<&IDirCrawler::SetVirtualMapping>,            // 23
    TextSetter<&IDirCrawler::SetRootDirectory>,             // 24
    BoolSetter<&IDirCrawler::SetRecursive>,                 // 25
    GetCrawlStats,                                          // 26
};

// The directory crawler `name` of `collection`: 41 when there is none, 42
// when it is of another type.
Ref<ICrawler> FindDirCrawler(Collection& collection, const WString& name) {
  Ref<ICrawler> crawler;
  try {
    crawler = collection.GetCrawler(name);
  } catch (const ServerRuntimeError& e) {
    // Only the "no such crawler" error is swallowed; crawler then stays null and meets the same
    // raise as a null result. Other errors pass on unchanged.
    if (e.code != kErrorNoSuchCrawler) throw;
  }
  if (!crawler) throw ServerRuntimeError(kErrorNoSuchRemoteCrawler, name);
  // Both the type number and the real interface must fit. The cast test is what lets the caller
  // cast to a reference without a bad_cast.
  if (crawler->GetType() != 1 || dynamic_cast<IDirCrawler*>(crawler.get()) == nullptr) {
    throw ServerRuntimeError(kErrorNotDirectoryCrawler, name);
  }
  return crawler;
}

}  // namespace

// Serves one request: the code picks the handler, the handle picks the collection, and the stream
// holds the crawler's name followed by the operation's own arguments.
void DispatchCrawlerRequest(CollectionManagerImpl& manager, XDR_Stream& stream, uint32_t handle, uint32_t code) {
  // Must come before the table is indexed, since operator[] checks nothing; the code is unsigned,
  // so one comparison covers the range.
  if (code >= kHandlers.size()) {
    throw ServerRuntimeError(kErrorUnknownRemoteOperation, uint32_t{kRemoteDirCrawler}, code);
  }
  const Ref<Collection> collection = manager.GetCollectionById(static_cast<int32_t>(handle));
  WString name;
  stream.ReadString(name);
  // This reference and the collection's are held until the handler returns, so both objects
  // outlive the call.
  const Ref<ICrawler> crawler = FindDirCrawler(*collection, name);
  kHandlers[code](stream, dynamic_cast<IDirCrawler&>(*crawler));
}

}  // namespace Toveld

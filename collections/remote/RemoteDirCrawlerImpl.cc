/*
 * Carries out the operations of a crawler proxy by exchanging one request and reply per call. The
 * small helpers each fix one shape of argument or result, and the public methods mostly pair such
 * a helper with an operation code. All of them end in the class's Exchange template, which writes
 * the crawler's name before the arguments. Methods with several arguments or a list as result call
 * Exchange directly.
 */
#include "collections/remote/RemoteDirCrawlerImpl.h"

#include "collections/remote/RemoteOperationCodes.h"
#include "collections/remote/RemoteRecords.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

using Util::iXDR_Stream;
using Util::oXDR_Stream;

// Even without arguments the request is not empty, since Exchange has already written the
// crawler's name. The single result word is read so that the connection is left at the end of the
// reply.
void RemoteDirCrawlerImpl::Send(uint32_t code) { Exchange(code, NoArguments, ReadNoResult); }

void RemoteDirCrawlerImpl::SendInt(uint32_t code, int32_t value) {
  // For a crawler named "docs" and the value 5, the request body is the text "docs" followed by 5.
  Exchange(code, [&](oXDR_Stream& out) { WriteInt(out, value); }, ReadNoResult);
}

void RemoteDirCrawlerImpl::SendBool(uint32_t code, bool value) {
  Exchange(code, [&](oXDR_Stream& out) { WriteBool(out, value); }, ReadNoResult);
}

void RemoteDirCrawlerImpl::SendText(uint32_t code, const WString& text) {
  Exchange(code, [&](oXDR_Stream& out) { out.WriteString(text); }, ReadNoResult);
}

// The code must be one whose reply is a single integer, because nothing after it is read. GetBool
// and GetText have the same rule for their types.
int32_t RemoteDirCrawlerImpl::GetInt(uint32_t code) {
  int32_t value = 0;
  Exchange(code, NoArguments, [&](iXDR_Stream& in) { in.ReadInt(value); });
  return value;
}

bool RemoteDirCrawlerImpl::GetBool(uint32_t code) {
  bool value = false;
  Exchange(code, NoArguments, [&](iXDR_Stream& in) { in.ReadBool(value); });
  return value;
}

WString RemoteDirCrawlerImpl::GetText(uint32_t code) {
  WString text;
  Exchange(code, NoArguments, [&](iXDR_Stream& in) { in.ReadString(text); });
  return text;
}

CrawlerStatus RemoteDirCrawlerImpl::GetStatus() {
  return static_cast<CrawlerStatus>(GetInt(kCrawlerGetStatus));
}

// A setter followed by its getter is two separate exchanges, so another client's change can fall
// between them.
int32_t RemoteDirCrawlerImpl::GetLastCrawlTime() { return GetInt(kCrawlerGetLastCrawlTime); }
int32_t RemoteDirCrawlerImpl::GetDefaultLanguage() { return GetInt(kCrawlerGetDefaultLanguage); }
bool RemoteDirCrawlerImpl::GetOptimizeAfterCrawl() { return GetBool(kCrawlerGetOptimizeAfterCrawl); }
int32_t RemoteDirCrawlerImpl::GetDefaultCharacterEncoding() { return GetInt(kCrawlerGetDefaultCharacterEncoding); }
bool RemoteDirCrawlerImpl::GetDeleteOnMissingSource() { return GetBool(kCrawlerGetDeleteOnMissingSource); }

void RemoteDirCrawlerImpl::SetDeleteOnMissingSource(bool value) {
  SendBool(kCrawlerSetDeleteOnMissingSource, value);
}

void RemoteDirCrawlerImpl::SetOptimizeAfterCrawl(bool value) { SendBool(kCrawlerSetOptimizeAfterCrawl, value); }
void RemoteDirCrawlerImpl::SetDefaultLanguage(int32_t language) { SendInt(kCrawlerSetDefaultLanguage, language); }

void RemoteDirCrawlerImpl::SetDefaultCharacterEncoding(int32_t encoding) {
  SendInt(kCrawlerSetDefaultCharacterEncoding, encoding);
}

// The replies to these commands carry no crawler state. A caller that needs to know the effect has
// to ask with GetStatus, in an exchange of its own.
void RemoteDirCrawlerImpl::Stop() { Send(kCrawlerStop); }
void RemoteDirCrawlerImpl::Pause() { Send(kCrawlerPause); }
void RemoteDirCrawlerImpl::Resume() { Send(kCrawlerResume); }
void RemoteDirCrawlerImpl::Start(bool smartRecrawl) { SendBool(kCrawlerStart, smartRecrawl); }
void RemoteDirCrawlerImpl::RemoveCrawledArticles() { Send(kCrawlerRemoveCrawledArticles); }

void RemoteDirCrawlerImpl::GetScheduledTimes(std::vector<CrawlSchedule>& schedules) {
  Exchange(kCrawlerGetScheduledTimes, NoArguments, [&](iXDR_Stream& in) { ReadCrawlSchedules(in, schedules); });
}

// The id comes from the reply and is not chosen here. Arguments go out unchecked in parameter
// order: (1, 2, 14, 30) sends the name, then 1, 2, 14 and 30.
int32_t RemoteDirCrawlerImpl::AddCrawlSchedule(int32_t type, int32_t param, int32_t hour, int32_t minute) {
  int32_t id = 0;
  Exchange(
      kCrawlerAddCrawlSchedule,
      [&](oXDR_Stream& out) {
        WriteInt(out, type);
        WriteInt(out, param);
        WriteInt(out, hour);
        WriteInt(out, minute);
      },
      [&](iXDR_Stream& in) { in.ReadInt(id); });
  return id;
}

// False is the other server's regular answer; a failed exchange raises an error instead.
bool RemoteDirCrawlerImpl::RemoveCrawlSchedule(int32_t scheduleId) {
  bool removed = false;
  Exchange(
      kCrawlerRemoveCrawlSchedule, [&](oXDR_Stream& out) { WriteInt(out, scheduleId); },
      [&](iXDR_Stream& in) { in.ReadBool(removed); });
  return removed;
}

void RemoteDirCrawlerImpl::RemoveAllSchedules() { Send(kCrawlerRemoveAllSchedules); }
int32_t RemoteDirCrawlerImpl::GetNextScheduledTime() { return GetInt(kCrawlerGetNextScheduledTime); }

WString RemoteDirCrawlerImpl::GetRootDirectory() { return GetText(kCrawlerGetRootDirectory); }
WString RemoteDirCrawlerImpl::GetVirtualMapping() { return GetText(kCrawlerGetVirtualMapping); }
bool RemoteDirCrawlerImpl::IsRecursive() { return GetBool(kCrawlerIsRecursive); }
void RemoteDirCrawlerImpl::SetVirtualMapping(const WString& mapping) { SendText(kCrawlerSetVirtualMapping, mapping); }
// The folder is passed on as text, without checking on this machine that it exists.
void RemoteDirCrawlerImpl::SetRootDirectory(const WString& folder) { SendText(kCrawlerSetRootDirectory, folder); }
void RemoteDirCrawlerImpl::SetRecursive(bool recursive) { SendBool(kCrawlerSetRecursive, recursive); }

void RemoteDirCrawlerImpl::GetCrawlStats(int32_t* statistics) {
  // Checked before the exchange because the pointer is otherwise first used by the reader, when
  // the request has already been sent and its reply is waiting on the connection.
  if (statistics == nullptr) {
    throw ServerRuntimeError(kErrorNullArgument, u"GetCrawlStats (Remote Directory Crawler)");
  }
  // The pointer carries no length, so the caller must provide room for all 12 entries.
  Exchange(kCrawlerGetCrawlStats, NoArguments, [&](iXDR_Stream& in) { ReadCrawlStatistics(in, statistics); });
}

}  // namespace Toveld

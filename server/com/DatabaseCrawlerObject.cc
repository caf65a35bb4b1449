/*
 * Gives one core database crawler its COM face. Calls arrive through the vtable or, by name or
 * number, through the dispatch table, and both end in the same members. Those add only conversion
 * and the member frame, using the helpers inherited from CrawlerMembers; the settings themselves
 * live in the core crawler.
 */
#include "server/com/DatabaseCrawlerObject.h"

#include "crawlers/interfaces/CrawlStatistics.h"
#include "server/com/CrawlStatsRecordset.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

// Both statics are built on the first call and then shared by every object of the class; C++ makes
// that first call safe between threads. The own members must be listed in IDatabaseCrawler's
// vtable order.
const DispatchTable& DatabaseCrawlerObjectTable() {
  using ToveldLib::IDatabaseCrawler;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IDatabaseCrawler);
  static const DispatchTable table(
      IID_IDatabaseCrawler, face.name, face.help,
      BindCrawlerMembers(
          face, {Bind<&IDatabaseCrawler::get_UserName>(), Bind<&IDatabaseCrawler::put_UserName>(),
                 Bind<&IDatabaseCrawler::get_Password>(), Bind<&IDatabaseCrawler::put_Password>(),
                 Bind<&IDatabaseCrawler::get_DSN>(), Bind<&IDatabaseCrawler::put_DSN>(),
                 Bind<&IDatabaseCrawler::get_SQL>(), Bind<&IDatabaseCrawler::put_SQL>(),
                 Bind<&IDatabaseCrawler::GetCrawlStats>(), Bind<&IDatabaseCrawler::get_RootDirectory>(),
                 Bind<&IDatabaseCrawler::put_RootDirectory>(), Bind<&IDatabaseCrawler::get_DeleteBeforeCrawl>(),
                 Bind<&IDatabaseCrawler::put_DeleteBeforeCrawl>()}));
  return table;
}

// The casts matter because the result is a void*: the two bases lie at different addresses in the
// object, and each interface needs the pointer to its own vtable. An unknown interface gives null.
void* DatabaseCrawlerObject::Face(REFIID iid) {
  if (iid == IID_IDatabaseCrawler || iid == IID_IDispatch || iid == IID_ICrawler) {
    return static_cast<ToveldLib::IDatabaseCrawler*>(this);
  }
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT DatabaseCrawlerObject::get_UserName(BSTR* user) {
  return GetText(user, [&] { return Crawler().GetUserName(); });
}

HRESULT DatabaseCrawlerObject::put_UserName(BSTR user) {
  // The BSTR is converted inside the lambda, so an exception from the conversion also ends in the
  // member frame.
  return PutValue([&] { Crawler().SetUserName(BstrText(user)); });
}

// The stored password is never handed out.
HRESULT DatabaseCrawlerObject::get_Password(BSTR* password) {
  return GetText(password, [] { return WString(); });
}

HRESULT DatabaseCrawlerObject::put_Password(BSTR password) {
  return PutValue([&] { Crawler().SetPassword(BstrText(password)); });
}

HRESULT DatabaseCrawlerObject::get_DSN(BSTR* connection) {
  return GetText(connection, [&] { return Crawler().GetConnectionString(); });
}

HRESULT DatabaseCrawlerObject::put_DSN(BSTR connection) {
  return PutValue([&] { Crawler().SetConnectionString(BstrText(connection)); });
}

HRESULT DatabaseCrawlerObject::get_SQL(BSTR* sql) {
  return GetText(sql, [&] { return Crawler().GetSql(); });
}

HRESULT DatabaseCrawlerObject::put_SQL(BSTR sql) {
  return PutValue([&] { Crawler().SetSql(BstrText(sql)); });
}

HRESULT DatabaseCrawlerObject::GetCrawlStats(Recordset** crawlStats) {
  // Cleared here as well as in CrawlStatsRecordset, because the core call before it may throw.
  if (crawlStats == nullptr) return E_POINTER;
  *crawlStats = nullptr;
  return Run([&] {
    // Starts as zeros, so an entry the core does not fill shows as 0, or as the date 0.0 for the
    // two times.
    int32_t statistics[kMaxCrawlStatistics] = {};
    Crawler().GetCrawlStats(statistics);
    // Entries 0 and 1 are always the times; with 15 in entry 2 the third column holds 15.
    CrawlStatsRecordset(statistics, {{"NumberRowsProcessed", 2}}, crawlStats);
    return S_OK;
  });
}

HRESULT DatabaseCrawlerObject::get_RootDirectory(BSTR* folder) {
  return GetText(folder, [&] { return Crawler().GetRootDirectory(); });
}

HRESULT DatabaseCrawlerObject::put_RootDirectory(BSTR folder) {
  return PutValue([&] { Crawler().SetRootDirectory(BstrText(folder)); });
}

HRESULT DatabaseCrawlerObject::get_DeleteBeforeCrawl(VARIANT_BOOL* remove) {
  // Flag runs inside the getter, so GetValue stores a finished VARIANT_BOOL.
  return GetValue(remove, [&] { return Flag(Crawler().GetDeleteBeforeCrawl()); });
}

HRESULT DatabaseCrawlerObject::put_DeleteBeforeCrawl(VARIANT_BOOL remove) {
  return PutValue([&] { Crawler().SetDeleteBeforeCrawl(remove != 0); });
}

}  // namespace Toveld

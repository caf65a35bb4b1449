// DatabaseCrawlerObject (CDatabaseCrawler): the COM class DatabaseCrawler,
// the client's face of one core database crawler (type 2). Made by the
// collection object over the crawler it holds.
//
// Faces: IDatabaseCrawler (also ICrawler, IDispatch and IUnknown: one
// pointer) and ISupportErrorInfo (S_OK for IDatabaseCrawler only); no
// connection point container. The ICrawler members are CrawlerMembers';
// its own members follow the same rules. DSN is the core's connection
// string. Password get always gives "": the password is written (and used
// to connect), never read back. The core appends '/' to a root directory
// put without a final separator.
//
// GetCrawlStats gives three columns: "StartTime", "EndTime" and
// "NumberRowsProcessed" (entry 2).
//
// Thread-safety: as CrawlerMembers.
#pragma once

#include "crawlers/interfaces/IDatabaseCrawler.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/CrawlerMembers.h"

namespace Toveld {

const DispatchTable& DatabaseCrawlerObjectTable();

class DatabaseCrawlerObject
    : public DispatchImpl<CrawlerMembers<ToveldLib::IDatabaseCrawler, IDatabaseCrawler, IID_IDatabaseCrawler>,
                          &DatabaseCrawlerObjectTable>,
      public SupportsErrorInfoFor<IID_IDatabaseCrawler> {
 public:
  using PrimaryInterface = ToveldLib::IDatabaseCrawler;

  void* Face(REFIID iid);

  HRESULT get_UserName(BSTR* user) override;
  HRESULT put_UserName(BSTR user) override;
  HRESULT get_Password(BSTR* password) override;
  HRESULT put_Password(BSTR password) override;
  HRESULT get_DSN(BSTR* connection) override;
  HRESULT put_DSN(BSTR connection) override;
  HRESULT get_SQL(BSTR* sql) override;
  HRESULT put_SQL(BSTR sql) override;
  HRESULT GetCrawlStats(Recordset** crawlStats) override;
  HRESULT get_RootDirectory(BSTR* folder) override;
  HRESULT put_RootDirectory(BSTR folder) override;
  HRESULT get_DeleteBeforeCrawl(VARIANT_BOOL* remove) override;
  HRESULT put_DeleteBeforeCrawl(VARIANT_BOOL remove) override;

 protected:
  // `crawler` is a database crawler.
  explicit DatabaseCrawlerObject(const Ref<Toveld::ICrawler>& crawler) : DispatchImpl(crawler) {}
  ~DatabaseCrawlerObject() = default;
};

}  // namespace Toveld

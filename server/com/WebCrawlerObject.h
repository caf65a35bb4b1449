// WebCrawlerObject (CWebCrawler): the COM class WebCrawler, the client's
// face of one core web crawler (type 0). Made by the collection object
// over the crawler it holds; clients cannot create it.
//
// Faces: IWebCrawler (also ICrawler, IDispatch and IUnknown: one pointer),
// ISupportErrorInfo (S_OK for IWebCrawler only) and
// IConnectionPointContainer (no connection points). The ICrawler members
// are CrawlerMembers'; its own members follow the same rules.
//
// The root URL, agent name, proxy name and filter rules are the core's
// 8-bit (UTF-8) texts (NarrowText). URLFilters shows the rules as one text
// separated by ";" (UrlFilterText), joined from one copy of the rules.
// ProxyPassword get always gives "": the password is written, never read
// back. GetRejectedURLS ignores its arguments and gives S_OK and no
// recordset. GetCrawlStats gives the 12 statistics (the live counters
// during a crawl) as "StartTime", "EndTime", "NumberNewPages",
// "NumberUnchangedPages", "NumberChangedPages", "NumberErrors",
// "NumberWarnings", "ItemsToProcess", "ItemsProcessed",
// "NumberDeletedPages", "NumberDuplicatePages", "NumberRejectedURLS".
//
// Thread-safety: as CrawlerMembers.
#pragma once

#include "crawlers/interfaces/IWebCrawler.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/NoConnectionPoints.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/CrawlerMembers.h"

namespace Toveld {

const DispatchTable& WebCrawlerObjectTable();

class WebCrawlerObject
    : public DispatchImpl<CrawlerMembers<ToveldLib::IWebCrawler, IWebCrawler, IID_IWebCrawler>,
                          &WebCrawlerObjectTable>,
      public SupportsErrorInfoFor<IID_IWebCrawler>,
      public NoConnectionPoints {
 public:
  using PrimaryInterface = ToveldLib::IWebCrawler;

  void* Face(REFIID iid);

  HRESULT get_RootURL(BSTR* url) override;
  HRESULT put_RootURL(BSTR url) override;
  HRESULT get_URLFilters(BSTR* filters) override;
  HRESULT put_URLFilters(BSTR filters) override;
  HRESULT get_DisallowURSLToCGI(VARIANT_BOOL* disallow) override;
  HRESULT put_DisallowURSLToCGI(VARIANT_BOOL disallow) override;
  HRESULT get_DisallowURLSWtihQuery(VARIANT_BOOL* disallow) override;
  HRESULT put_DisallowURLSWtihQuery(VARIANT_BOOL disallow) override;
  HRESULT get_AgentName(BSTR* agent) override;
  HRESULT put_AgentName(BSTR agent) override;
  HRESULT get_MaxSimultaneousConnections(int32_t* connections) override;
  HRESULT put_MaxSimultaneousConnections(int32_t connections) override;
  HRESULT get_NumberOfRetries(int32_t* retries) override;
  HRESULT put_NumberOfRetries(int32_t retries) override;
  HRESULT get_HTTPConnectionTimeout(int32_t* seconds) override;
  HRESULT put_HTTPConnectionTimeout(int32_t seconds) override;
  HRESULT get_SleepTimeBetweenRequests(int32_t* seconds) override;
  HRESULT put_SleepTimeBetweenRequests(int32_t seconds) override;
  HRESULT get_IgnoreRobotsTxt(VARIANT_BOOL* ignore) override;
  HRESULT put_IgnoreRobotsTxt(VARIANT_BOOL ignore) override;
  HRESULT get_IgnoreDocumentDirectives(VARIANT_BOOL* ignore) override;
  HRESULT put_IgnoreDocumentDirectives(VARIANT_BOOL ignore) override;
  HRESULT get_IndexSSL(VARIANT_BOOL* index) override;
  HRESULT put_IndexSSL(VARIANT_BOOL index) override;
  HRESULT get_ProxyName(BSTR* proxy) override;
  HRESULT put_ProxyName(BSTR proxy) override;
  HRESULT get_ProxyUserName(BSTR* user) override;
  HRESULT put_ProxyUserName(BSTR user) override;
  HRESULT get_ProxyPassword(BSTR* password) override;
  HRESULT put_ProxyPassword(BSTR password) override;
  HRESULT GetCrawlStats(Recordset** crawlStats) override;
  HRESULT GetRejectedURLS(int32_t startNum, int32_t numToGet, Recordset** rejectedUrls) override;
  HRESULT get_FilterLotusDominoLinks(VARIANT_BOOL* filter) override;
  HRESULT put_FilterLotusDominoLinks(VARIANT_BOOL filter) override;
  HRESULT get_DisallowFrontPageDirs(VARIANT_BOOL* disallow) override;
  HRESULT put_DisallowFrontPageDirs(VARIANT_BOOL disallow) override;
  HRESULT get_MaxHopsFromRoot(int32_t* hops) override;
  HRESULT put_MaxHopsFromRoot(int32_t hops) override;
  HRESULT get_ManuallyDeleteOldDocuments(VARIANT_BOOL* manually) override;
  HRESULT put_ManuallyDeleteOldDocuments(VARIANT_BOOL manually) override;

 protected:
  // `crawler` is a web crawler.
  explicit WebCrawlerObject(const Ref<Toveld::ICrawler>& crawler) : DispatchImpl(crawler) {}
  ~WebCrawlerObject() = default;
};

}  // namespace Toveld

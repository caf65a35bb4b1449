/*
 * Exposes one web crawler to COM: each property call converts between COM types and the crawler's
 * own and passes the value to or from Crawler(). Getters go through Run, GetValue or GetText and
 * setters through PutValue, with the conversion done inside the lambda so that it runs under the
 * same wrapper as the crawler call. No setting is cached in this file, so a getter asks the
 * crawler each time; the proxy password is the exception and is answered without it. Statistics
 * leave as a recordset built from an array the crawler fills.
 */
#include "server/com/WebCrawlerObject.h"

#include "crawlers/interfaces/CrawlStatistics.h"
#include "server/com/CrawlStatsRecordset.h"
#include "server/com/NarrowText.h"
#include "server/com/UrlFilterText.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

const DispatchTable& WebCrawlerObjectTable() {
  using ToveldLib::IWebCrawler;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IWebCrawler);
  // The list holds the members named through IWebCrawler; a new property needs its get and put
  // entries here as well as the overrides below.
  static const DispatchTable table(
      IID_IWebCrawler, face.name, face.help,
      BindCrawlerMembers(
          face,
          {Bind<&IWebCrawler::get_RootURL>(), Bind<&IWebCrawler::put_RootURL>(),
           Bind<&IWebCrawler::get_URLFilters>(), Bind<&IWebCrawler::put_URLFilters>(),
           Bind<&IWebCrawler::get_DisallowURSLToCGI>(), Bind<&IWebCrawler::put_DisallowURSLToCGI>(),
           Bind<&IWebCrawler::get_DisallowURLSWtihQuery>(), Bind<&IWebCrawler::put_DisallowURLSWtihQuery>(),
           Bind<&IWebCrawler::get_AgentName>(), Bind<&IWebCrawler::put_AgentName>(),
           Bind<&IWebCrawler::get_MaxSimultaneousConnections>(), Bind<&IWebCrawler::put_MaxSimultaneousConnections>(),
           Bind<&IWebCrawler::get_NumberOfRetries>(), Bind<&IWebCrawler::put_NumberOfRetries>(),
           Bind<&IWebCrawler::get_HTTPConnectionTimeout>(), Bind<&IWebCrawler::put_HTTPConnectionTimeout>(),
           Bind<&IWebCrawler::get_SleepTimeBetweenRequests>(), Bind<&IWebCrawler::put_SleepTimeBetweenRequests>(),
           Bind<&IWebCrawler::get_IgnoreRobotsTxt>(), Bind<&IWebCrawler::put_IgnoreRobotsTxt>(),
           Bind<&IWebCrawler::get_IgnoreDocumentDirectives>(), Bind<&IWebCrawler::put_IgnoreDocumentDirectives>(),
           Bind<&IWebCrawler::get_IndexSSL>(), Bind<&IWebCrawler::put_IndexSSL>(),
           Bind<&IWebCrawler::get_ProxyName>(), Bind<&IWebCrawler::put_ProxyName>(),
           Bind<&IWebCrawler::get_ProxyUserName>(), Bind<&IWebCrawler::put_ProxyUserName>(),
           Bind<&IWebCrawler::get_ProxyPassword>(), Bind<&IWebCrawler::put_ProxyPassword>(),
           Bind<&IWebCrawler::GetCrawlStats>(), Bind<&IWebCrawler::GetRejectedURLS>(),
           Bind<&IWebCrawler::get_FilterLotusDominoLinks>(), Bind<&IWebCrawler::put_FilterLotusDominoLinks>(),
           Bind<&IWebCrawler::get_DisallowFrontPageDirs>(), Bind<&IWebCrawler::put_DisallowFrontPageDirs>(),
           Bind<&IWebCrawler::get_MaxHopsFromRoot>(), Bind<&IWebCrawler::put_MaxHopsFromRoot>(),
           Bind<&IWebCrawler::get_ManuallyDeleteOldDocuments>(),
           Bind<&IWebCrawler::put_ManuallyDeleteOldDocuments>()}));
  return table;
}

void* WebCrawlerObject::Face(REFIID iid) {
  // One pointer serves all three ids, which relies on the vtable of IWebCrawler beginning with the
  // slots of ICrawler. Giving IWebCrawler another base order would break callers that asked for
  // ICrawler.
  if (iid == IID_IWebCrawler || iid == IID_IDispatch || iid == IID_ICrawler) {
    return static_cast<ToveldLib::IWebCrawler*>(this);
  }
  // This and the next interface are separate bases with vtables of their own, so returning the
  // IWebCrawler pointer for them would call wrong methods.
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

// Texts.

HRESULT WebCrawlerObject::get_RootURL(BSTR* url) {
  // Run is not given the out pointer, so null has to be refused here, before the crawler is asked.
  if (url == nullptr) return E_POINTER;
  return Run([&] { return NewBstrOfNarrow(Crawler().GetRootURL(), url); });
}

HRESULT WebCrawlerObject::put_RootURL(BSTR url) {
  // NarrowText turns the BSTR into the narrow string that the crawler takes for its URL, agent and
  // proxy names.
  return PutValue([&] { Crawler().SetRootURL(NarrowText(url)); });
}

HRESULT WebCrawlerObject::get_AgentName(BSTR* agent) {
  if (agent == nullptr) return E_POINTER;
  return Run([&] { return NewBstrOfNarrow(Crawler().GetAgentName(), agent); });
}

HRESULT WebCrawlerObject::put_AgentName(BSTR agent) {
  return PutValue([&] { Crawler().SetAgentName(NarrowText(agent)); });
}

HRESULT WebCrawlerObject::get_ProxyName(BSTR* proxy) {
  if (proxy == nullptr) return E_POINTER;
  return Run([&] { return NewBstrOfNarrow(Crawler().GetProxyName(), proxy); });
}

HRESULT WebCrawlerObject::put_ProxyName(BSTR proxy) {
  return PutValue([&] { Crawler().SetProxyName(NarrowText(proxy)); });
}

HRESULT WebCrawlerObject::get_URLFilters(BSTR* filters) {
  if (filters == nullptr) return E_POINTER;
  // The crawler keeps a list of rules while COM has a single text, so rules "a" and "b" are read
  // as "a;b".
  return Run([&] { return NewBstrOfNarrow(JoinUrlFilters(Crawler().GetURLFilters()), filters); });
}

HRESULT WebCrawlerObject::put_URLFilters(BSTR filters) {
  // The order matters: narrow first, then split, since the splitter works on narrow characters.
  // "a; b" reaches the crawler as the two rules "a" and "b".
  return PutValue([&] { Crawler().SetURLFilters(SplitUrlFilterText(NarrowText(filters))); });
}

HRESULT WebCrawlerObject::get_ProxyUserName(BSTR* user) {
  // GetText receives the out pointer itself, so there is no null test here as in the narrow
  // getters.
  return GetText(user, [&] { return Crawler().GetProxyUserName(); });
}

HRESULT WebCrawlerObject::put_ProxyUserName(BSTR user) {
  // The user name goes through BstrText and not NarrowText, so it is not narrowed on its way to
  // the crawler; the password is handled alike.
  return PutValue([&] { Crawler().SetProxyUserName(BstrText(user)); });
}

// The stored password is never handed out.
HRESULT WebCrawlerObject::get_ProxyPassword(BSTR* password) {
  // The lambda does not touch the crawler, so the answer is the same whether or not a password is
  // stored.
  return GetText(password, [] { return WString(); });
}

HRESULT WebCrawlerObject::put_ProxyPassword(BSTR password) {
  return PutValue([&] { Crawler().SetProxyPassword(BstrText(password)); });
}

// Flags.

HRESULT WebCrawlerObject::get_DisallowURSLToCGI(VARIANT_BOOL* disallow) {
  // Flag gives the crawler's bool the VARIANT_BOOL form that COM callers expect.
  return GetValue(disallow, [&] { return Flag(Crawler().GetDisallowURLsToCGI()); });
}

HRESULT WebCrawlerObject::put_DisallowURSLToCGI(VARIANT_BOOL disallow) {
  // Any nonzero value counts as true: VARIANT_TRUE is -1, but a caller passing 1 gets the same
  // effect. The other flag setters follow the same rule.
  return PutValue([&] { Crawler().SetDisallowURLsToCGI(disallow != 0); });
}

HRESULT WebCrawlerObject::get_DisallowURLSWtihQuery(VARIANT_BOOL* disallow) {
  return GetValue(disallow, [&] { return Flag(Crawler().GetDisallowURLsWithQuery()); });
}

HRESULT WebCrawlerObject::put_DisallowURLSWtihQuery(VARIANT_BOOL disallow) {
  return PutValue([&] { Crawler().SetDisallowURLsWithQuery(disallow != 0); });
}

HRESULT WebCrawlerObject::get_IgnoreRobotsTxt(VARIANT_BOOL* ignore) {
  return GetValue(ignore, [&] { return Flag(Crawler().GetIgnoreRobotsTxt()); });
}

HRESULT WebCrawlerObject::put_IgnoreRobotsTxt(VARIANT_BOOL ignore) {
  return PutValue([&] { Crawler().SetIgnoreRobotsTxt(ignore != 0); });
}

HRESULT WebCrawlerObject::get_IgnoreDocumentDirectives(VARIANT_BOOL* ignore) {
  return GetValue(ignore, [&] { return Flag(Crawler().GetIgnoreDocumentDirectives()); });
}

HRESULT WebCrawlerObject::put_IgnoreDocumentDirectives(VARIANT_BOOL ignore) {
  return PutValue([&] { Crawler().SetIgnoreDocumentDirectives(ignore != 0); });
}

HRESULT WebCrawlerObject::get_IndexSSL(VARIANT_BOOL* index) {
  return GetValue(index, [&] { return Flag(Crawler().GetIndexSSL()); });
}

HRESULT WebCrawlerObject::put_IndexSSL(VARIANT_BOOL index) {
  return PutValue([&] { Crawler().SetIndexSSL(index != 0); });
}

HRESULT WebCrawlerObject::get_FilterLotusDominoLinks(VARIANT_BOOL* filter) {
  return GetValue(filter, [&] { return Flag(Crawler().GetFilterLotusDominoLinks()); });
}

HRESULT WebCrawlerObject::put_FilterLotusDominoLinks(VARIANT_BOOL filter) {
  return PutValue([&] { Crawler().SetFilterLotusDominoLinks(filter != 0); });
}

HRESULT WebCrawlerObject::get_DisallowFrontPageDirs(VARIANT_BOOL* disallow) {
  return GetValue(disallow, [&] { return Flag(Crawler().GetDisallowFrontPageDirs()); });
}

HRESULT WebCrawlerObject::put_DisallowFrontPageDirs(VARIANT_BOOL disallow) {
  return PutValue([&] { Crawler().SetDisallowFrontPageDirs(disallow != 0); });
}

HRESULT WebCrawlerObject::get_ManuallyDeleteOldDocuments(VARIANT_BOOL* manually) {
  return GetValue(manually, [&] { return Flag(Crawler().GetManuallyDeleteOldDocuments()); });
}

HRESULT WebCrawlerObject::put_ManuallyDeleteOldDocuments(VARIANT_BOOL manually) {
  return PutValue([&] { Crawler().SetManuallyDeleteOldDocuments(manually != 0); });
}

// Numbers.

HRESULT WebCrawlerObject::get_MaxSimultaneousConnections(int32_t* connections) {
  // Numbers need no conversion, so the crawler's value goes to GetValue as it is.
  return GetValue(connections, [&] { return Crawler().GetMaxSimultaneousConnections(); });
}

HRESULT WebCrawlerObject::put_MaxSimultaneousConnections(int32_t connections) {
  // The number is handed on unchanged, so what zero or a negative count means is up to the
  // crawler's setter. This holds for the other numeric setters too.
  return PutValue([&] { Crawler().SetMaxSimultaneousConnections(connections); });
}

HRESULT WebCrawlerObject::get_NumberOfRetries(int32_t* retries) {
  return GetValue(retries, [&] { return Crawler().GetNumberOfRetries(); });
}

HRESULT WebCrawlerObject::put_NumberOfRetries(int32_t retries) {
  return PutValue([&] { Crawler().SetNumberOfRetries(retries); });
}

HRESULT WebCrawlerObject::get_HTTPConnectionTimeout(int32_t* seconds) {
  return GetValue(seconds, [&] { return Crawler().GetHTTPConnectionTimeout(); });
}

HRESULT WebCrawlerObject::put_HTTPConnectionTimeout(int32_t seconds) {
  // No unit conversion takes place here: the crawler gets the same figure that the COM caller
  // gave.
  return PutValue([&] { Crawler().SetHTTPConnectionTimeout(seconds); });
}

HRESULT WebCrawlerObject::get_SleepTimeBetweenRequests(int32_t* seconds) {
  return GetValue(seconds, [&] { return Crawler().GetSleepTimeBetweenRequests(); });
}

HRESULT WebCrawlerObject::put_SleepTimeBetweenRequests(int32_t seconds) {
  return PutValue([&] { Crawler().SetSleepTimeBetweenRequests(seconds); });
}

HRESULT WebCrawlerObject::get_MaxHopsFromRoot(int32_t* hops) {
  return GetValue(hops, [&] { return Crawler().GetMaxHopsFromRoot(); });
}

HRESULT WebCrawlerObject::put_MaxHopsFromRoot(int32_t hops) {
  return PutValue([&] { Crawler().SetMaxHopsFromRoot(hops); });
}

// Statistics.

HRESULT WebCrawlerObject::GetCrawlStats(Recordset** crawlStats) {
  if (crawlStats == nullptr) return E_POINTER;
  *crawlStats = nullptr;
  // The caller's pointer is already null, so a failure while reading the statistics leaves no
  // stale recordset behind.
  return Run([&] {
    // Zeroed first, so a statistic the crawler does not fill in is reported as 0 and not as stack
    // garbage.
    int32_t statistics[kMaxCrawlStatistics] = {};
    Crawler().GetCrawlStats(statistics);
    // Each pair ties a column name to an index of the array, so statistics[5] supplies
    // NumberErrors. Indexes 0 and 1 get no column here, and the highest index used is 11, so the
    // array must have at least 12 entries.
    CrawlStatsRecordset(statistics,
                        {{"NumberNewPages", 2},
                         {"NumberUnchangedPages", 3},
                         {"NumberChangedPages", 4},
                         {"NumberErrors", 5},
                         {"NumberWarnings", 6},
                         {"ItemsToProcess", 7},
                         {"ItemsProcessed", 8},
                         {"NumberDeletedPages", 9},
                         {"NumberDuplicatePages", 10},
                         {"NumberRejectedURLS", 11}},
                        crawlStats);
    return S_OK;
  });
}

// The rejected URLs are not kept.
HRESULT WebCrawlerObject::GetRejectedURLS(int32_t, int32_t, Recordset** rejectedUrls) {
  // The two numbers are unnamed because they have no effect. Success comes with a null recordset,
  // so a caller must test the pointer as well as the HRESULT.
  if (rejectedUrls == nullptr) return E_POINTER;
  *rejectedUrls = nullptr;
  return S_OK;
}

}  // namespace Toveld

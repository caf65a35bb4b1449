// CrawlerFaces: the C++ form of ToveldLib's crawler interfaces: ICrawler,
// the members every crawler object shares, and the four kinds derived from
// it (IDirCrawler, IWebCrawler, IDatabaseCrawler, IJavaCrawler), their
// members in the library's vtable order. They are the client's faces; the
// core crawlers are Toveld::ICrawler and its kin (crawlers/).
#pragma once

#include <cstdint>

#include "platform/ado/AdoRecordset.h"
#include "platform/automation/Bstr.h"
#include "platform/com/Dispatch.h"

namespace Toveld::ToveldLib {

// The order of the virtual members is the binary contract: a client calls by vtable slot, so
// moving, inserting or removing one shifts every later slot, those of the derived interfaces
// included. BindCrawlerMembers lists these twenty in the same order. Each interface has a single
// base, so one object pointer serves as IDispatch, ICrawler and the derived kind alike.
class ICrawler : public IDispatch {
 public:
  // By COM's rules the caller owns a BSTR it is given and frees it with SysFreeString; a BSTR
  // passed to a put stays the caller's.
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Status(int32_t* status) = 0;
  // An OLE date in the server's local time, 0.0 when there is no time to show.
  virtual HRESULT get_LastCrawlTime(double* date) = 0;
  // 0 for a web, 1 for a directory and 2 for a database crawler; other numbers belong to objects
  // with the IJavaCrawler face.
  virtual HRESULT get_type(int16_t* type) = 0;
  virtual HRESULT get_DefaultLanguage(int32_t* language) = 0;
  virtual HRESULT put_DefaultLanguage(int32_t language) = 0;
  // VARIANT_TRUE is -1, not 1, so a C++ client should test the result against 0.
  virtual HRESULT get_OptimizeAfterCrawl(VARIANT_BOOL* optimize) = 0;
  virtual HRESULT put_OptimizeAfterCrawl(VARIANT_BOOL optimize) = 0;
  // S_OK does not prove that a crawl began; a client that needs to know reads get_Status
  // afterwards.
  virtual HRESULT Start(VARIANT_BOOL smartRecrawl) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Resume() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT RemoveCrawledArticles() = 0;
  // The recordset comes with a reference that the caller must release.
  virtual HRESULT GetScheduledTimes(Recordset** scheduledTimes) = 0;
  // The id stored in `scheduleId` is the one RemoveCrawlSchedule takes.
  virtual HRESULT AddCrawlSchedule(int16_t type, int16_t param, int16_t hour, int16_t minute,
                                   int32_t* scheduleId) = 0;
  virtual HRESULT RemoveCrawlSchedule(int32_t id) = 0;
  virtual HRESULT get_DefaultCharacterEncoding(int16_t* encoding) = 0;
  virtual HRESULT put_DefaultCharacterEncoding(int16_t encoding) = 0;
  virtual HRESULT get_DeleteOnMissingSource(VARIANT_BOOL* remove) = 0;
  virtual HRESULT put_DeleteOnMissingSource(VARIANT_BOOL remove) = 0;

 protected:
  // Protected and not virtual: `delete` on an interface pointer does not compile, so clients must
  // use Release, and the destructor takes no vtable slot, which a virtual one would.
  ~ICrawler() = default;
};

// Its seven members follow ICrawler's twenty in the vtable, so a new member in ICrawler would move
// them all.
class IDirCrawler : public ICrawler {
 public:
  virtual HRESULT get_RootDirectory(BSTR* folder) = 0;
  virtual HRESULT put_RootDirectory(BSTR folder) = 0;
  virtual HRESULT get_Recursive(VARIANT_BOOL* recursive) = 0;
  virtual HRESULT put_Recursive(VARIANT_BOOL recursive) = 0;
  virtual HRESULT get_VirtualPath(BSTR* path) = 0;
  virtual HRESULT put_VirtualPath(BSTR path) = 0;
  // Each kind declares GetCrawlStats for itself, at a different place: seventh of its own members
  // here, ninth in IDatabaseCrawler. It cannot be called through an ICrawler pointer; a client
  // must first query for the kind's interface.
  virtual HRESULT GetCrawlStats(Recordset** crawlStats) = 0;

 protected:
  ~IDirCrawler() = default;
};

// The longest face, with forty members of its own. The gets and puts come in pairs, broken only by
// GetCrawlStats and GetRejectedURLS, which sit between the proxy and the link settings and must
// stay there to keep the slots.
class IWebCrawler : public ICrawler {
 public:
  virtual HRESULT get_RootURL(BSTR* url) = 0;
  virtual HRESULT put_RootURL(BSTR url) = 0;
  virtual HRESULT get_URLFilters(BSTR* filters) = 0;
  virtual HRESULT put_URLFilters(BSTR filters) = 0;
  virtual HRESULT get_DisallowURSLToCGI(VARIANT_BOOL* disallow) = 0;
  virtual HRESULT put_DisallowURSLToCGI(VARIANT_BOOL disallow) = 0;
  virtual HRESULT get_DisallowURLSWtihQuery(VARIANT_BOOL* disallow) = 0;
  virtual HRESULT put_DisallowURLSWtihQuery(VARIANT_BOOL disallow) = 0;
  virtual HRESULT get_AgentName(BSTR* agent) = 0;
  virtual HRESULT put_AgentName(BSTR agent) = 0;
  virtual HRESULT get_MaxSimultaneousConnections(int32_t* connections) = 0;
  virtual HRESULT put_MaxSimultaneousConnections(int32_t connections) = 0;
  virtual HRESULT get_NumberOfRetries(int32_t* retries) = 0;
  virtual HRESULT put_NumberOfRetries(int32_t retries) = 0;
  virtual HRESULT get_HTTPConnectionTimeout(int32_t* seconds) = 0;
  virtual HRESULT put_HTTPConnectionTimeout(int32_t seconds) = 0;
  virtual HRESULT get_SleepTimeBetweenRequests(int32_t* seconds) = 0;
  virtual HRESULT put_SleepTimeBetweenRequests(int32_t seconds) = 0;
  virtual HRESULT get_IgnoreRobotsTxt(VARIANT_BOOL* ignore) = 0;
  virtual HRESULT put_IgnoreRobotsTxt(VARIANT_BOOL ignore) = 0;
  virtual HRESULT get_IgnoreDocumentDirectives(VARIANT_BOOL* ignore) = 0;
  virtual HRESULT put_IgnoreDocumentDirectives(VARIANT_BOOL ignore) = 0;
  virtual HRESULT get_IndexSSL(VARIANT_BOOL* index) = 0;
  virtual HRESULT put_IndexSSL(VARIANT_BOOL index) = 0;
  virtual HRESULT get_ProxyName(BSTR* proxy) = 0;
  virtual HRESULT put_ProxyName(BSTR proxy) = 0;
  virtual HRESULT get_ProxyUserName(BSTR* user) = 0;
  virtual HRESULT put_ProxyUserName(BSTR user) = 0;
  virtual HRESULT get_ProxyPassword(BSTR* password) = 0;
  virtual HRESULT put_ProxyPassword(BSTR password) = 0;
  virtual HRESULT GetCrawlStats(Recordset** crawlStats) = 0;
  virtual HRESULT GetRejectedURLS(int32_t startNum, int32_t numToGet, Recordset** rejectedUrls) = 0;
  virtual HRESULT get_FilterLotusDominoLinks(VARIANT_BOOL* filter) = 0;
  virtual HRESULT put_FilterLotusDominoLinks(VARIANT_BOOL filter) = 0;
  virtual HRESULT get_DisallowFrontPageDirs(VARIANT_BOOL* disallow) = 0;
  virtual HRESULT put_DisallowFrontPageDirs(VARIANT_BOOL disallow) = 0;
  virtual HRESULT get_MaxHopsFromRoot(int32_t* hops) = 0;
  virtual HRESULT put_MaxHopsFromRoot(int32_t hops) = 0;
  virtual HRESULT get_ManuallyDeleteOldDocuments(VARIANT_BOOL* manually) = 0;
  virtual HRESULT put_ManuallyDeleteOldDocuments(VARIANT_BOOL manually) = 0;

 protected:
  ~IWebCrawler() = default;
};

// DatabaseCrawlerObjectTable binds these thirteen members in this order, so a change here has to
// be made there too.
class IDatabaseCrawler : public ICrawler {
 public:
  virtual HRESULT get_UserName(BSTR* user) = 0;
  virtual HRESULT put_UserName(BSTR user) = 0;
  // Succeeds with an empty text whatever was put. A client that copies settings from one crawler
  // to another must therefore supply the password itself.
  virtual HRESULT get_Password(BSTR* password) = 0;
  virtual HRESULT put_Password(BSTR password) = 0;
  virtual HRESULT get_DSN(BSTR* connection) = 0;
  virtual HRESULT put_DSN(BSTR connection) = 0;
  virtual HRESULT get_SQL(BSTR* sql) = 0;
  virtual HRESULT put_SQL(BSTR sql) = 0;
  virtual HRESULT GetCrawlStats(Recordset** crawlStats) = 0;
  virtual HRESULT get_RootDirectory(BSTR* folder) = 0;
  virtual HRESULT put_RootDirectory(BSTR folder) = 0;
  virtual HRESULT get_DeleteBeforeCrawl(VARIANT_BOOL* remove) = 0;
  virtual HRESULT put_DeleteBeforeCrawl(VARIANT_BOOL remove) = 0;

 protected:
  ~IDatabaseCrawler() = default;
};

// Also the face of a crawler whose type number is none of 0, 1 and 2.
class IJavaCrawler : public ICrawler {
 public:
  // Has no matching put: this interface offers the parameters as a recordset to read.
  virtual HRESULT get_ParameterValues(Recordset** parameters) = 0;
  virtual HRESULT GetCrawlStats(Recordset** crawlStats) = 0;
  virtual HRESULT ReinitializeCralwer() = 0;

 protected:
  ~IJavaCrawler() = default;
};

}  // namespace Toveld::ToveldLib

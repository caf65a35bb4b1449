// JavaCrawlerObject (CJavaCrawler): the COM class JavaCrawler, the
// client's face of one core Java crawler (a registered type, 100 to 199).
// Made by the collection object over the crawler it holds.
//
// Faces: IJavaCrawler (also ICrawler, IDispatch and IUnknown: one pointer)
// and ISupportErrorInfo (S_OK for IJavaCrawler only); no connection point
// container. The ICrawler members are CrawlerMembers'.
//
// ParameterValues gives the Java class's parameters as "Name",
// "DispalyName" (adBSTR, each sized by its longest text, at least 1),
// "Type" (adInteger, the low 16 bits as VT_I2) and "Value" (adBSTR), one
// row per parameter in the class's order. It swallows every failure: S_OK,
// no recordset and no error information (E_POINTER for a null out pointer
// still). GetCrawlStats gives eight columns: "StartTime", "EndTime",
// "NumberNewDocuments" (entry 2), "NumberUnchangedDocuments" (3),
// "NumberChangedDocuments" (4), "ItemsProcessed" (6),
// "NumberDeletedDocuments" (5), "NumberSeen" (7). ReinitializeCralwer (the
// library's spelling) makes the crawler's Java object anew; it waits for a
// running crawl to end.
//
// Thread-safety: as CrawlerMembers.
#pragma once

#include "crawlers/interfaces/IJavaCrawler.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/CrawlerMembers.h"

namespace Toveld {

const DispatchTable& JavaCrawlerObjectTable();

class JavaCrawlerObject
    : public DispatchImpl<CrawlerMembers<ToveldLib::IJavaCrawler, IJavaCrawler, IID_IJavaCrawler>,
                          &JavaCrawlerObjectTable>,
      public SupportsErrorInfoFor<IID_IJavaCrawler> {
 public:
  using PrimaryInterface = ToveldLib::IJavaCrawler;

  void* Face(REFIID iid);

  HRESULT get_ParameterValues(Recordset** parameters) override;
  HRESULT GetCrawlStats(Recordset** crawlStats) override;
  HRESULT ReinitializeCralwer() override;

 protected:
  // `crawler` is a Java crawler.
  explicit JavaCrawlerObject(const Ref<Toveld::ICrawler>& crawler) : DispatchImpl(crawler) {}
  ~JavaCrawlerObject() = default;
};

}  // namespace Toveld

// DirCrawlerObject (CDirCrawler): the COM class DirCrawler, the client's
// face of one core directory crawler (type 1, also the proxy of a remote
// collection's directory crawler). Made by the collection object over the
// crawler it holds; clients cannot create it.
//
// Faces: IDirCrawler (also ICrawler, IDispatch and IUnknown: one pointer),
// ISupportErrorInfo (S_OK for IDirCrawler only) and
// IConnectionPointContainer (no connection points). The ICrawler members
// are CrawlerMembers'; its own members follow the same rules. The core
// appends '/' to a root directory or virtual path put without a final
// separator.
//
// GetCrawlStats gives eleven columns: "StartTime", "EndTime",
// "NumberNewDocuments" (entry 2), "NumberUnchangedDocuments" (3),
// "NumberChangedDocuments" (4), "ItemsProcessed" (6),
// "NumberDeletedDocuments" (5), "NumberSeen" (7), "NumberOfDirectories"
// (11), "ParsingErrors" (9), "FileErrors" (10); the duplicates (8) are not
// shown.
//
// Thread-safety: as CrawlerMembers.
#pragma once

#include "crawlers/interfaces/IDirCrawler.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/NoConnectionPoints.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/CrawlerMembers.h"

namespace Toveld {

const DispatchTable& DirCrawlerObjectTable();

class DirCrawlerObject
    : public DispatchImpl<CrawlerMembers<ToveldLib::IDirCrawler, IDirCrawler, IID_IDirCrawler>,
                          &DirCrawlerObjectTable>,
      public SupportsErrorInfoFor<IID_IDirCrawler>,
      public NoConnectionPoints {
 public:
  using PrimaryInterface = ToveldLib::IDirCrawler;

  void* Face(REFIID iid);

  HRESULT get_RootDirectory(BSTR* folder) override;
  HRESULT put_RootDirectory(BSTR folder) override;
  HRESULT get_Recursive(VARIANT_BOOL* recursive) override;
  HRESULT put_Recursive(VARIANT_BOOL recursive) override;
  HRESULT get_VirtualPath(BSTR* path) override;
  HRESULT put_VirtualPath(BSTR path) override;
  HRESULT GetCrawlStats(Recordset** crawlStats) override;

 protected:
  // `crawler` is a directory crawler.
  explicit DirCrawlerObject(const Ref<Toveld::ICrawler>& crawler) : DispatchImpl(crawler) {}
  ~DirCrawlerObject() = default;
};

}  // namespace Toveld

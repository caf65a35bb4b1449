/*
 * Serves a client's calls on a directory crawler by forwarding them to the core crawler that
 * Crawler() gives. Property reads and writes go as lambdas through the shared helpers GetText,
 * GetValue and PutValue, and the statistics go through Run, so the crawler is touched inside those
 * helpers. Face picks the pointer for a requested interface, and the dispatch table binds the same
 * members for late-bound calls.
 */
#include "server/com/DirCrawlerObject.h"

#include "crawlers/interfaces/CrawlStatistics.h"
#include "server/com/CrawlStatsRecordset.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

const DispatchTable& DirCrawlerObjectTable() {
  using ToveldLib::IDirCrawler;
  // Both statics are set up on the first call and shared by later ones; C++ makes that set-up
  // thread-safe. `face` has to come first because `table` takes its name and help text.
  static const TypeLibInterface& face = ToveldLibInterface(IID_IDirCrawler);
  static const DispatchTable table(
      IID_IDirCrawler, face.name, face.help,
      BindCrawlerMembers(face, {Bind<&IDirCrawler::get_RootDirectory>(), Bind<&IDirCrawler::put_RootDirectory>(),
                                Bind<&IDirCrawler::get_Recursive>(), Bind<&IDirCrawler::put_Recursive>(),
                                Bind<&IDirCrawler::get_VirtualPath>(), Bind<&IDirCrawler::put_VirtualPath>(),
                                Bind<&IDirCrawler::GetCrawlStats>()}));
  return table;
}

void* DirCrawlerObject::Face(REFIID iid) {
  // One pointer can answer three identifiers because the three interfaces lie on one inheritance
  // line. The cast must come before the conversion to void*, since it selects the base subobject
  // whose vtable the client will call.
  if (iid == IID_IDirCrawler || iid == IID_IDispatch || iid == IID_ICrawler) {
    return static_cast<ToveldLib::IDirCrawler*>(this);
  }
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT DirCrawlerObject::get_RootDirectory(BSTR* folder) {
  return GetText(folder, [&] { return Crawler().GetRootDirectory(); });
}

HRESULT DirCrawlerObject::put_RootDirectory(BSTR folder) {
  return PutValue([&] { Crawler().SetRootDirectory(BstrText(folder)); });
}

HRESULT DirCrawlerObject::get_Recursive(VARIANT_BOOL* recursive) {
  return GetValue(recursive, [&] { return Flag(Crawler().IsRecursive()); });
}

HRESULT DirCrawlerObject::put_Recursive(VARIANT_BOOL recursive) {
  // Tests against zero because a VARIANT_BOOL true is -1, while some callers pass 1; both turn
  // recursion on.
  return PutValue([&] { Crawler().SetRecursive(recursive != 0); });
}

HRESULT DirCrawlerObject::get_VirtualPath(BSTR* path) {
  return GetText(path, [&] { return Crawler().GetVirtualMapping(); });
}

HRESULT DirCrawlerObject::put_VirtualPath(BSTR path) {
  return PutValue([&] { Crawler().SetVirtualMapping(BstrText(path)); });
}

HRESULT DirCrawlerObject::GetCrawlStats(Recordset** crawlStats) {
  if (crawlStats == nullptr) return E_POINTER;
  *crawlStats = nullptr;
  return Run([&] {
    // Zero-filled, so an entry the crawler does not write shows as 0.
    int32_t statistics[kMaxCrawlStatistics] = {};
    Crawler().GetCrawlStats(statistics);
    // Pairs a column name with its index in `statistics`, in column order and not index order:
    // "ItemsProcessed" shows statistics[6] and stands before "NumberDeletedDocuments", which shows
    // statistics[5].
    CrawlStatsRecordset(statistics,
                        {{"NumberNewDocuments", 2},
                         {"NumberUnchangedDocuments", 3},
                         {"NumberChangedDocuments", 4},
                         {"ItemsProcessed", 6},
                         {"NumberDeletedDocuments", 5},
                         {"NumberSeen", 7},
                         {"NumberOfDirectories", 11},
                         {"ParsingErrors", 9},
                         {"FileErrors", 10}},
                        crawlStats);
    return S_OK;
  });
}

}  // namespace Toveld

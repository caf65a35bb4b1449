/*
 * Serves a client's calls on a Java crawler by forwarding them to the core crawler behind
 * Crawler(). Statistics and reinitialising go through the shared helpers Run and PutValue, whereas
 * the parameter list has its own try block because its failures are hidden from the client. Both
 * recordset members null their out pointer before asking the crawler for anything.
 */
#include "server/com/JavaCrawlerObject.h"

#include <vector>

#include "crawlers/interfaces/CrawlStatistics.h"
#include "server/com/CrawlStatsRecordset.h"
#include "server/com/Recordsets.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

const DispatchTable& JavaCrawlerObjectTable() {
  using ToveldLib::IJavaCrawler;
  // Set up once, on the first call; `table` reads from `face`, so the order matters.
  static const TypeLibInterface& face = ToveldLibInterface(IID_IJavaCrawler);
  static const DispatchTable table(
      IID_IJavaCrawler, face.name, face.help,
      BindCrawlerMembers(face, {Bind<&IJavaCrawler::get_ParameterValues>(), Bind<&IJavaCrawler::GetCrawlStats>(),
                                Bind<&IJavaCrawler::ReinitializeCralwer>()}));
  return table;
}

void* JavaCrawlerObject::Face(REFIID iid) {
  // The identifiers share one pointer, cast to the interface before it becomes void* so that the
  // client gets the right vtable.
  if (iid == IID_IJavaCrawler || iid == IID_IDispatch || iid == IID_ICrawler) {
    return static_cast<ToveldLib::IJavaCrawler*>(this);
  }
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT JavaCrawlerObject::get_ParameterValues(Recordset** parameters) {
  if (parameters == nullptr) return E_POINTER;
  *parameters = nullptr;
  // Run is not used here, since a failure must still end in S_OK. A client therefore has to test
  // the recordset pointer and not the HRESULT.
  try {
    std::vector<JavaCrawlerParameterInfo> described;
    Crawler().GetParameterInfo(described);
    std::vector<std::vector<ListCell>> rows;
    for (const JavaCrawlerParameterInfo& parameter : described) {
      // The cells must follow the order of the column list below: name, display name, type, value.
      rows.push_back({parameter.name, parameter.displayName, parameter.type, parameter.value});
    }
    // Column names are what clients look fields up by, so "DispalyName" must keep its spelling.
    // With no parameters, `rows` is empty and the columns are still passed.
    RecordsetOfList({{"Name", VT_BSTR}, {"DispalyName", VT_BSTR}, {"Type", VT_I2}, {"Value", VT_BSTR}}, rows,
                    parameters);
  } catch (...) {
    // A class that cannot describe itself has no parameters to show.
  }
  return S_OK;
}

HRESULT JavaCrawlerObject::GetCrawlStats(Recordset** crawlStats) {
  if (crawlStats == nullptr) return E_POINTER;
  *crawlStats = nullptr;
  return Run([&] {
    int32_t statistics[kMaxCrawlStatistics] = {};
    Crawler().GetCrawlStats(statistics);
    // The number is an index into `statistics`, not a position: the fourth pair, "ItemsProcessed",
    // reads entry 6, and the fifth reads entry 5.
    CrawlStatsRecordset(statistics,
                        {{"NumberNewDocuments", 2},
                         {"NumberUnchangedDocuments", 3},
                         {"NumberChangedDocuments", 4},
                         {"ItemsProcessed", 6},
                         {"NumberDeletedDocuments", 5},
                         {"NumberSeen", 7}},
                        crawlStats);
    return S_OK;
  });
}

HRESULT JavaCrawlerObject::ReinitializeCralwer() {
  // No value is being put; PutValue is used so that this call is wrapped the same way as a
  // property write.
  return PutValue([&] { Crawler().ReinitializeCrawler(); });
}

}  // namespace Toveld

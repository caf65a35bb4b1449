/*
 * Carries the client's calls on the shared crawler members through to the core crawler. A typical
 * member checks its out pointer, then passes Run a lambda that converts the arguments, makes one
 * core call and stores the result, so that exceptions from the core end in the member frame and
 * not in the COM caller. The templates are compiled here for the four crawler kinds.
 * BindCrawlerMembers prepares the same members for IDispatch, by listing them in vtable order
 * ahead of a kind's own.
 */
#include "server/com/CrawlerMembers.h"

#include <vector>

#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/interfaces/IDatabaseCrawler.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "crawlers/interfaces/IJavaCrawler.h"
#include "crawlers/interfaces/IWebCrawler.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/BstrText.h"
#include "server/com/ComTime.h"
#include "server/com/Recordsets.h"

namespace Toveld {

// The static_cast checks nothing at run time: a crawler of another kind would give undefined
// behaviour at the first call. CreateCrawlerObject keeps the rule by choosing the class from
// GetType.
template <typename Face, typename Core, const IID& kIid>
CrawlerMembers<Face, Core, kIid>::CrawlerMembers(const Ref<Toveld::ICrawler>& crawler)
    : crawler_(static_cast<Core*>(crawler.get())) {}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_Name(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  // The lambda passes on NewBstr's result instead of a fixed S_OK, so a failure to make the string
  // is not hidden here.
  return Run([&] { return NewBstr(crawler_->GetName(), name); });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_Status(int32_t* status) {
  if (status == nullptr) return E_POINTER;
  // GetStatus finishes before the store, so if it throws, `*status` keeps what the caller had in
  // it. The other getters of plain values work the same way.
  return Run([&] {
    *status = crawler_->GetStatus();
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_LastCrawlTime(double* date) {
  if (date == nullptr) return E_POINTER;
  // A crawl time of 0 or less becomes 0.0; in a UTC zone, 86400 becomes 25570.0, which is 2
  // January 1970.
  return Run([&] {
    *date = TimeToDate(crawler_->GetLastCrawlTime());
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_type(int16_t* type) {
  if (type == nullptr) return E_POINTER;
  // Only the low 16 bits go out, so a type of 65537 would read as 1, although CreateCrawlerObject
  // chooses the class by the full number.
  return Run([&] {
    *type = static_cast<int16_t>(crawler_->GetType());
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_DefaultLanguage(int32_t* language) {
  if (language == nullptr) return E_POINTER;
  return Run([&] {
    *language = crawler_->GetDefaultLanguage();
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::put_DefaultLanguage(int32_t language) {
  // The value is handed on without a range check; what it may be is for the core to decide.
  return Run([&] {
    crawler_->SetDefaultLanguage(language);
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_OptimizeAfterCrawl(VARIANT_BOOL* optimize) {
  if (optimize == nullptr) return E_POINTER;
  // Flag is needed because a plain bool would convert to 1, which a client comparing with
  // VARIANT_TRUE (-1) would take for something else.
  return Run([&] {
    *optimize = Flag(crawler_->GetOptimizeAfterCrawl());
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::put_OptimizeAfterCrawl(VARIANT_BOOL optimize) {
  return Run([&] {
    // Compared with 0 and not with VARIANT_TRUE, so a C++ client that passes 1 also means true.
    crawler_->SetOptimizeAfterCrawl(optimize != 0);
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::Start(VARIANT_BOOL smartRecrawl) {
  return Run([&] {
    crawler_->Start(smartRecrawl != 0);
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::Stop() {
  return Run([&] {
    crawler_->Stop();
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::Resume() {
  // No state is tested before the call, here or in Start, Stop and Pause. A check of GetStatus
  // first could be out of date by the time the core acts.
  return Run([&] {
    crawler_->Resume();
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::Pause() {
  return Run([&] {
    crawler_->Pause();
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::RemoveCrawledArticles() {
  return Run([&] {
    crawler_->RemoveCrawledArticles();
    return S_OK;
  });
}

// Copies the schedules out of the core, turns each into a row of five cells and has
// RecordsetOfList build the recordset. `*scheduledTimes` is cleared before the frame is entered,
// so a failure leaves null there, unlike the getters of plain values, which leave the old content.
template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::GetScheduledTimes(Recordset** scheduledTimes) {
  if (scheduledTimes == nullptr) return E_POINTER;
  *scheduledTimes = nullptr;
  return Run([&] {
    std::vector<CrawlSchedule> schedules;
    crawler_->GetScheduledTimes(schedules);
    std::vector<std::vector<ListCell>> rows;
    for (const CrawlSchedule& schedule : schedules) {
      // The cells must stand in the order of the column list below, as nothing but position ties
      // them together: type 1, param 3, hour 2, minute 30 and id 7 give the row 1, 3, 2, 30, 7.
      rows.push_back({schedule.type, schedule.param, schedule.hour, schedule.minute, schedule.scheduleId});
    }
    // With no schedules `rows` is empty and is still passed on, so the columns are described
    // either way.
    RecordsetOfList({{"Type", VT_I4}, {"Param", VT_I4}, {"Hour", VT_I4}, {"Minute", VT_I4}, {"ID", VT_I4}}, rows,
                    scheduledTimes);
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::AddCrawlSchedule(int16_t type, int16_t param, int16_t hour, int16_t minute,
                                                           int32_t* scheduleId) {
  if (scheduleId == nullptr) return E_POINTER;
  // The four shorts widen with their sign, so an hour of -1 reaches the core as -1; no range is
  // checked here.
  return Run([&] {
    *scheduleId = crawler_->AddCrawlSchedule(type, param, hour, minute);
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::RemoveCrawlSchedule(int32_t id) {
  return Run([&] {
    crawler_->RemoveCrawlSchedule(id);
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_DefaultCharacterEncoding(int16_t* encoding) {
  if (encoding == nullptr) return E_POINTER;
  // Narrowing loses nothing of a value that came in through the put, which is a short already; a
  // larger number set elsewhere would lose its high bits.
  return Run([&] {
    *encoding = static_cast<int16_t>(crawler_->GetDefaultCharacterEncoding());
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::put_DefaultCharacterEncoding(int16_t encoding) {
  return Run([&] {
    crawler_->SetDefaultCharacterEncoding(encoding);
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::get_DeleteOnMissingSource(VARIANT_BOOL* remove) {
  if (remove == nullptr) return E_POINTER;
  return Run([&] {
    *remove = Flag(crawler_->GetDeleteOnMissingSource());
    return S_OK;
  });
}

template <typename Face, typename Core, const IID& kIid>
HRESULT CrawlerMembers<Face, Core, kIid>::put_DeleteOnMissingSource(VARIANT_BOOL remove) {
  return Run([&] {
    crawler_->SetDeleteOnMissingSource(remove != 0);
    return S_OK;
  });
}

// The member definitions are in this source file, so other files can link only to the kinds
// instantiated here. A new crawler kind needs its own line.
template class CrawlerMembers<ToveldLib::IWebCrawler, IWebCrawler, IID_IWebCrawler>;
template class CrawlerMembers<ToveldLib::IDirCrawler, IDirCrawler, IID_IDirCrawler>;
template class CrawlerMembers<ToveldLib::IDatabaseCrawler, IDatabaseCrawler, IID_IDatabaseCrawler>;
template class CrawlerMembers<ToveldLib::IJavaCrawler, IJavaCrawler, IID_IJavaCrawler>;

// The result follows the type library's rows for `face`, so position matters: the shared members
// take 0 to 19 and `own` starts at 20. For the database crawler that makes 20 + 13 = 33 bindings.
std::vector<DispatchMember> BindCrawlerMembers(const TypeLibInterface& face, std::initializer_list<MemberBinding> own) {
  using ToveldLib::ICrawler;
  // These point to virtual members of the client's interface, not of the core's ICrawler. A call
  // through one reaches the override of the object at hand, which lets one list serve all four
  // kinds.
  std::vector<MemberBinding> calls = {
      Bind<&ICrawler::get_Name>(),
      Bind<&ICrawler::get_Status>(),
      Bind<&ICrawler::get_LastCrawlTime>(),
      Bind<&ICrawler::get_type>(),
      Bind<&ICrawler::get_DefaultLanguage>(),
      Bind<&ICrawler::put_DefaultLanguage>(),
      Bind<&ICrawler::get_OptimizeAfterCrawl>(),
      Bind<&ICrawler::put_OptimizeAfterCrawl>(),
      Bind<&ICrawler::Start>(),
      Bind<&ICrawler::Stop>(),
      Bind<&ICrawler::Resume>(),
      Bind<&ICrawler::Pause>(),
      Bind<&ICrawler::RemoveCrawledArticles>(),
      Bind<&ICrawler::GetScheduledTimes>(),
      Bind<&ICrawler::AddCrawlSchedule>(),
      Bind<&ICrawler::RemoveCrawlSchedule>(),
      Bind<&ICrawler::get_DefaultCharacterEncoding>(),
      Bind<&ICrawler::put_DefaultCharacterEncoding>(),
      Bind<&ICrawler::get_DeleteOnMissingSource>(),
      Bind<&ICrawler::put_DeleteOnMissingSource>(),
  };
  calls.insert(calls.end(), own.begin(), own.end());
  return BindMembers(face, calls);
}

}  // namespace Toveld

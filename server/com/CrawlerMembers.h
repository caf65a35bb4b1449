// CrawlerMembers<Face, Core, iid>: the twenty members of ToveldLib's
// ICrawler that the four crawler objects share, over the object's core
// crawler of kind `Core` (Toveld::IWebCrawler, ...). `Face` is the object's
// own interface (ToveldLib::IWebCrawler, ...), `iid` its IID, which the
// error information of a failing member carries (no source).
//
// Each member converts its arguments (a VARIANT_BOOL is true when not 0, a
// short is sign-extended), calls one core operation and converts the
// result (VARIANT_TRUE/VARIANT_FALSE, a short is the low 16 bits, a time
// is TimeToDate of it: 0.0 for a crawler that never ran). A null out
// pointer gives E_POINTER and calls nothing; an out value is written only
// on success. The core's own refusals (a status operation in a state where
// it does not act, an unknown schedule id) are not reported: S_OK. Every
// member runs in the member frame (MemberFrame.h).
//
// GetScheduledTimes gives a recordset of "Type", "Param", "Hour", "Minute"
// and "ID" (adInteger, defined size -1, each value VT_I4), one row per
// schedule in the crawler's order.
//
// The object keeps no crawler state of its own: two objects over one
// crawler see each other's puts.
//
// Thread-safety: any number of members at once; the core crawler guards
// its own state and its getters hand out copies.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/Guid.h"
#include "runtime/Ref.h"
#include "server/com/BstrText.h"
#include "server/com/CrawlerFaces.h"
#include "server/com/MemberFrame.h"
#include "server/typelib/TypeLibrary.h"

namespace Toveld {

class ICrawler;

template <typename Face, typename Core, const IID& kIid>
class CrawlerMembers : public Face {
 public:
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Status(int32_t* status) override;
  HRESULT get_LastCrawlTime(double* date) override;
  HRESULT get_type(int16_t* type) override;
  HRESULT get_DefaultLanguage(int32_t* language) override;
  HRESULT put_DefaultLanguage(int32_t language) override;
  HRESULT get_OptimizeAfterCrawl(VARIANT_BOOL* optimize) override;
  HRESULT put_OptimizeAfterCrawl(VARIANT_BOOL optimize) override;
  HRESULT Start(VARIANT_BOOL smartRecrawl) override;
  HRESULT Stop() override;
  HRESULT Resume() override;
  HRESULT Pause() override;
  HRESULT RemoveCrawledArticles() override;
  HRESULT GetScheduledTimes(Recordset** scheduledTimes) override;
  HRESULT AddCrawlSchedule(int16_t type, int16_t param, int16_t hour, int16_t minute, int32_t* scheduleId) override;
  HRESULT RemoveCrawlSchedule(int32_t id) override;
  HRESULT get_DefaultCharacterEncoding(int16_t* encoding) override;
  HRESULT put_DefaultCharacterEncoding(int16_t encoding) override;
  HRESULT get_DeleteOnMissingSource(VARIANT_BOOL* remove) override;
  HRESULT put_DeleteOnMissingSource(VARIANT_BOOL remove) override;

 protected:
  // `crawler` is of kind `Core` (the creator chose the class by its type).
  explicit CrawlerMembers(const Ref<Toveld::ICrawler>& crawler);
  ~CrawlerMembers() = default;

  // Runs `body` in the member frame of the object's own interface.
  template <typename Body>
  static HRESULT Run(Body&& body) {
    return RunMember(kIid, nullptr, std::forward<Body>(body));
  }

  // `*out` = get() in the member frame; E_POINTER for a null `out`.
  template <typename T, typename Get>
  static HRESULT GetValue(T* out, Get&& get) {
    if (out == nullptr) return E_POINTER;
    return Run([&] {
      *out = get();
      return S_OK;
    });
  }

  // A new BSTR of get()'s wide text in `*out`; E_POINTER for a null `out`.
  template <typename Get>
  static HRESULT GetText(BSTR* out, Get&& get) {
    if (out == nullptr) return E_POINTER;
    return Run([&] { return NewBstr(get(), out); });
  }

  // Calls put() in the member frame.
  template <typename Put>
  static HRESULT PutValue(Put&& put) {
    return Run([&] {
      put();
      return S_OK;
    });
  }

  static VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

  Core& Crawler() const { return *crawler_; }

 private:
  const Ref<Core> crawler_;
};

// The rows of the crawler interface `face` (ICrawler's twenty first), bound
// to the shared members and then to `own`, the functions of the face's own
// members in vtable order.
std::vector<DispatchMember> BindCrawlerMembers(const TypeLibInterface& face, std::initializer_list<MemberBinding> own);

}  // namespace Toveld

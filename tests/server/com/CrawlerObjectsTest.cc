// The crawler objects: their faces, the members every crawler shares, and
// the statistics and schedule recordsets, over real web, directory and
// database crawlers and a Java crawler stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/automation/Variant.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "server/com/ComTime.h"
#include "server/com/MemberFrame.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/CrawlerObjectsFixture.h"
#include "tests/server/com/RecordsetView.h"
#include "tests/support/TimeOfDayAwayFromNow.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::ICrawler;

// Checks the identity of each crawler object, its error support and its connection points, with
// one table row per kind.
TEST_F(CrawlerObjectsFixture, FacesAreOneInterfacePointerAndOnlyWebAndDirectoryAreContainers) {
  struct Case {
    const char* kind;
    // The core's crawler, written with its namespace because plain ICrawler means the COM
    // interface in this file.
    Ref<Toveld::ICrawler> crawler;
    const IID* own;
    bool container;
  };
  const Case cases[] = {{"web", web, &IID_IWebCrawler, true},
                        {"directory", directory, &IID_IDirCrawler, true},
                        {"database", database, &IID_IDatabaseCrawler, false},
                        {"Java", java, &IID_IJavaCrawler, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ComPtr<ICrawler> object = ObjectOf(c.crawler);
    ASSERT_TRUE(object);
    for (const IID* iid : {c.own, &IID_IDispatch, &IID_ICrawler, &IID_IUnknown}) {
      ComPtr<IUnknown> face;
      ASSERT_EQ(object->QueryInterface(*iid, face.OutVoid()), S_OK);
      // The object's own, dispatch, shared and IUnknown interfaces must all be the same address,
      // so the pointers are compared without their types.
      EXPECT_EQ(static_cast<void*>(face.get()), static_cast<void*>(object.get()));
    }
    ComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, errors.OutVoid()), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(*c.own), S_OK);
    // Error information is declared for the kind's own interface only; asking about the shared
    // ICrawler gives S_FALSE, even though the object implements it.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_ICrawler), S_FALSE);

    ComPtr<IConnectionPointContainer> container;
    const HRESULT asked = object->QueryInterface(IID_IConnectionPointContainer, container.OutVoid());
    if (c.container) {
      ASSERT_EQ(asked, S_OK);
      // A non-null dummy that is never dereferenced: it must be null after the failed lookup.
      IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(container.get());
      // Web and directory crawlers offer the container interface but hold no connection points, so
      // even the crawler events are not found.
      EXPECT_EQ(container->FindConnectionPoint(DIID__IWebCrawlerEvents, &point), CONNECT_E_NOCONNECTION);
      EXPECT_EQ(point, nullptr);
      ComPtr<IEnumConnectionPoints> points;
      ASSERT_EQ(container->EnumConnectionPoints(points.Out()), S_OK);
      // Starting at 7 proves that Next writes the count; S_FALSE says that fewer points came back
      // than the one asked for.
      uint32_t fetched = 7;
      EXPECT_EQ(points->Next(1, &point, &fetched), S_FALSE);
      EXPECT_EQ(fetched, 0u);
    } else {
      // The refused request must leave the pointer null as well.
      EXPECT_EQ(asked, E_NOINTERFACE);
      EXPECT_FALSE(container);
    }
    ComPtr<IUnknown> other;
    EXPECT_EQ(object->QueryInterface(IID_ICollection, other.OutVoid()), E_NOINTERFACE);
  }
}

TEST_F(CrawlerObjectsFixture, DispatchByNameReachesSharedAndOwnMembers) {
  struct Case {
    const char* kind;
    Ref<Toveld::ICrawler> crawler;
    const char16_t* own;
    DISPID ownId;
  };
  const Case cases[] = {{"web", web, u"RootURL", 22},
                        {"directory", directory, u"RootDirectory", 24},
                        {"database", database, u"DSN", 23},
                        {"Java", java, u"ReinitializeCralwer", 24}};
  // Names are looked up first, and the members are then invoked by number. The shared ids 1, 4 and
  // 16 hold for each kind, while 24 is RootDirectory on a directory crawler and
  // ReinitializeCralwer on a Java one, so an id means something only together with its kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ComPtr<ICrawler> object = ObjectOf(c.crawler);
    for (const auto& [name, expected] : {std::pair<const char16_t*, DISPID>{u"Name", 1}, {u"type", 4},
                                         {u"DeleteOnMissingSource", 16}, {c.own, c.ownId}}) {
      // GetIDsOfNames takes an array of non-const names, hence the cast and the array of one.
      char16_t* names[] = {const_cast<char16_t*>(name)};
      DISPID id = -1;
      EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
      EXPECT_EQ(id, expected);
    }
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO exception{};
    uint32_t argError = 0;
    ASSERT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &exception, &argError), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(WString(result.bstrVal), c.crawler->GetName());
    // Frees the BSTR of the name before `result` is used for the next call.
    VariantClear(&result);
    ASSERT_EQ(object->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &exception, &argError), S_OK);
    // The type travels as a 16-bit VARIANT, so it is read from iVal.
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(result.iVal, c.crawler->GetType());
    // The Java crawler's own member is a method and the others are properties. The id alone cannot
    // decide, because the directory's property is also 24, so the crawler is compared too.
    const uint16_t ownKind = c.ownId == 24 && c.crawler == java ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
    EXPECT_EQ(object->Invoke(c.ownId, IID_NULL, 0, ownKind, &none, &result, &exception, &argError), S_OK);
    VariantClear(&result);
  }
}

TEST_F(CrawlerObjectsFixture, SharedGettersRefuseNullOutPointers) {
  for (const Ref<Toveld::ICrawler>& crawler : {web, directory, database, java}) {
    ComPtr<ICrawler> object = ObjectOf(crawler);
    EXPECT_EQ(object->get_Name(nullptr), E_POINTER);
    EXPECT_EQ(object->get_Status(nullptr), E_POINTER);
    EXPECT_EQ(object->get_LastCrawlTime(nullptr), E_POINTER);
    EXPECT_EQ(object->get_type(nullptr), E_POINTER);
    EXPECT_EQ(object->get_DefaultLanguage(nullptr), E_POINTER);
    EXPECT_EQ(object->get_OptimizeAfterCrawl(nullptr), E_POINTER);
    EXPECT_EQ(object->GetScheduledTimes(nullptr), E_POINTER);
    // The missing out pointer must be noticed before the schedule is made; otherwise a schedule
    // would remain whose id the caller never learned.
    EXPECT_EQ(object->AddCrawlSchedule(0, 0, 1, 2, nullptr), E_POINTER);
    EXPECT_EQ(object->get_DefaultCharacterEncoding(nullptr), E_POINTER);
    EXPECT_EQ(object->get_DeleteOnMissingSource(nullptr), E_POINTER);
  }
  // Nothing was scheduled by the refused call.
  std::vector<CrawlSchedule> schedules;
  // Asks the core crawler directly, as its object would only show its own view of the schedules.
  web->GetScheduledTimes(schedules);
  EXPECT_TRUE(schedules.empty());
}

// Settings are written through one object and read through another over the same crawler, so a
// value cached in an object would be noticed.
TEST_F(CrawlerObjectsFixture, SharedSettingsPassThroughAndTwoObjectsShareThem) {
  for (const Ref<Toveld::ICrawler>& crawler : {web, directory, database, java}) {
    SCOPED_TRACE(crawler->GetType());
    ComPtr<ICrawler> first = ObjectOf(crawler);
    ComPtr<ICrawler> second = ObjectOf(crawler);
    ASSERT_EQ(first->put_DefaultCharacterEncoding(45), S_OK);
    ASSERT_EQ(first->put_DefaultLanguage(6), S_OK);
    ASSERT_EQ(first->put_OptimizeAfterCrawl(1), S_OK);
    ASSERT_EQ(first->put_DeleteOnMissingSource(VARIANT_FALSE), S_OK);
    // Each variable starts with a value other than the expected one, so a getter that writes
    // nothing is caught.
    int16_t encoding = 0;
    int32_t language = 0;
    VARIANT_BOOL optimize = VARIANT_FALSE;
    VARIANT_BOOL remove = VARIANT_TRUE;
    ASSERT_EQ(second->get_DefaultCharacterEncoding(&encoding), S_OK);
    ASSERT_EQ(second->get_DefaultLanguage(&language), S_OK);
    ASSERT_EQ(second->get_OptimizeAfterCrawl(&optimize), S_OK);
    ASSERT_EQ(second->get_DeleteOnMissingSource(&remove), S_OK);
    EXPECT_EQ(encoding, 45);
    // The core is asked too, which shows that the setting did not stop at the COM layer.
    EXPECT_EQ(crawler->GetDefaultCharacterEncoding(), 45);
    EXPECT_EQ(language, 6);
    // 1 was stored, and the getter gives the canonical VARIANT_TRUE, -1.
    EXPECT_EQ(optimize, VARIANT_TRUE);
    EXPECT_EQ(remove, VARIANT_FALSE);

    BSTR name = nullptr;
    ASSERT_EQ(second->get_Name(&name), S_OK);
    EXPECT_EQ(TakenText(name), crawler->GetName());
    double date = -1.0;
    // A crawler that has not run yet reports the date 0.0.
    ASSERT_EQ(first->get_LastCrawlTime(&date), S_OK);
    EXPECT_EQ(date, 0.0);
  }
  int16_t type = 0;
  ASSERT_EQ(ObjectOf(java)->get_type(&type), S_OK);
  EXPECT_EQ(type, 100);
  ASSERT_EQ(ObjectOf(database)->get_type(&type), S_OK);
  EXPECT_EQ(type, 2);
  // Sign-extended, and no number of the charset table: the core's refusal.
  EXPECT_EQ(ObjectOf(web)->put_DefaultCharacterEncoding(-3), ServerErrorResult(kErrorSettingOutOfRange));
  // The loop above left 45 here, and the refused value must not have replaced it.
  EXPECT_EQ(web->GetDefaultCharacterEncoding(), 45);
}

TEST_F(CrawlerObjectsFixture, StatusMembersActOnlyWhereTheCrawlerMoves) {
  ComPtr<ICrawler> object = ObjectOf(java);
  // Reads the status anew at each call; -1 remains if the getter writes nothing.
  const auto status = [&] {
    int32_t value = -1;
    EXPECT_EQ(object->get_Status(&value), S_OK);
    return value;
  };
  // One call and the status expected right after it; the steps build on each other, so their order
  // matters.
  struct Step {
    HRESULT (ICrawler::*member)();
    int32_t after;
  };
  // On a stopped crawler these three succeed without any effect, so S_OK does not tell a caller
  // that the crawler moved.
  EXPECT_EQ(object->Stop(), S_OK);
  EXPECT_EQ(object->Pause(), S_OK);
  EXPECT_EQ(object->Resume(), S_OK);
  EXPECT_EQ(status(), CRAWLER_STOPPED);
  ASSERT_EQ(object->Start(VARIANT_TRUE), S_OK);
  // Start returns before the crawl is known to be under way; without this wait the first steps
  // could still meet a stopped crawler.
  javaCrawler->WaitUntilCrawling();
  // Starting a crawler that is already running is accepted too, and the steps below go on with the
  // same crawl.
  EXPECT_EQ(object->Start(VARIANT_FALSE), S_OK);
  // Stop does nothing while the crawler is paused: the fourth step still reads PAUSED, and only
  // after Resume does the next Stop lead to STOPPING. From STOPPING, neither a second Stop nor
  // Resume changes the status.
  const Step steps[] = {
      {&ICrawler::Resume, CRAWLER_RUNNING}, {&ICrawler::Pause, CRAWLER_PAUSED}, {&ICrawler::Pause, CRAWLER_PAUSED},
      {&ICrawler::Stop, CRAWLER_PAUSED},    {&ICrawler::Resume, CRAWLER_RUNNING}, {&ICrawler::Stop, CRAWLER_STOPPING},
      {&ICrawler::Stop, CRAWLER_STOPPING},  {&ICrawler::Resume, CRAWLER_STOPPING},
  };
  for (const Step& step : steps) {
    EXPECT_EQ((object.get()->*step.member)(), S_OK);
    EXPECT_EQ(status(), step.after);
  }
  javaCrawler->FinishCrawl();
  javaCrawler->WaitForEvent("crawl ended");
  EXPECT_EQ(status(), CRAWLER_STOPPED);
}

TEST_F(CrawlerObjectsFixture, SchedulesComeBackWithTheirIds) {
  for (const Ref<Toveld::ICrawler>& crawler : {directory, java}) {
    SCOPED_TRACE(crawler->GetType());
    ComPtr<ICrawler> object = ObjectOf(crawler);
    ComPtr<Recordset> schedules;
    ASSERT_EQ(object->GetScheduledTimes(schedules.Out()), S_OK);
    const std::vector<ColumnView> columns = {{u"Type", adInteger, -1},
                                             {u"Param", adInteger, -1},
                                             {u"Hour", adInteger, -1},
                                             {u"Minute", adInteger, -1},
                                             {u"ID", adInteger, -1}};
    // The columns are there even when no schedule exists, so a caller can rely on them with an
    // empty recordset.
    EXPECT_EQ(RecordsetView(schedules.get()).Columns(), columns);
    EXPECT_TRUE(RecordsetView(schedules.get()).Rows().empty());

    int32_t daily = -1;
    int32_t weekly = -1;
    // A time away from the present keeps the schedules from falling due while the test is still
    // comparing them.
    const TimeOfDay later = TimeOfDayAwayFromNow();
    ASSERT_EQ(object->AddCrawlSchedule(0, 0, later.hour, later.minute, &daily), S_OK);
    ASSERT_EQ(object->AddCrawlSchedule(1, 6, later.hour, later.minute, &weekly), S_OK);
    EXPECT_NE(daily, weekly);
    // An id that belongs to neither schedule: removing it succeeds and changes nothing, as the two
    // rows below confirm.
    EXPECT_EQ(object->RemoveCrawlSchedule(daily + weekly + 1000), S_OK);
    ASSERT_EQ(object->GetScheduledTimes(schedules.Out()), S_OK);
    const auto i4 = [](int32_t value) { return u"I4:" + UTF8ToWide(std::to_string(value)); };
    const std::u16string hour = i4(later.hour);
    const std::u16string minute = i4(later.minute);
    // Rows come in the order in which the schedules were added, and the last column holds the id
    // that AddCrawlSchedule returned. The weekly entry, for instance, reads type 1 and parameter
    // 6.
    EXPECT_EQ(RecordsetView(schedules.get()).Rows(),
              (std::vector<std::vector<std::u16string>>{{u"I4:0", u"I4:0", hour, minute, i4(daily)},
                                                        {u"I4:1", u"I4:6", hour, minute, i4(weekly)}}));
    // Uses the id returned by AddCrawlSchedule; the weekly schedule must stay behind as the single
    // row.
    EXPECT_EQ(object->RemoveCrawlSchedule(daily), S_OK);
    ASSERT_EQ(object->GetScheduledTimes(schedules.Out()), S_OK);
    EXPECT_EQ(RecordsetView(schedules.get()).Rows().size(), 1u);
    // Clears what is left through the core, so that no schedule is pending when the fixture is
    // torn down.
    crawler->RemoveAllSchedules();
  }
}

TEST_F(CrawlerObjectsFixture, StatisticsRecordsetsShowTheKindsColumnsInOrder) {
  // Entry i holds i (the times 100 and 101), so each column shows which
  // entry it took.
  WriteStatistics(u"webcount", {100, 101, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  WriteStatistics(u"filecount", {100, 101, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  WriteStatistics(u"rowcount", {100, 101, 2, 3, 4, 5, 6});
  javaCrawler->statistics = {100, 101, 2, 3, 4, 5, 6, 7};
  // These crawlers are created only now, after their files exist; the fixture's own crawlers were
  // made earlier and have no such entries.
  auto site = ObjectOf<ToveldLib::IWebCrawler>(NewWebCrawler(u"webcount"), IID_IWebCrawler);
  auto files = ObjectOf<ToveldLib::IDirCrawler>(NewDirCrawler(u"filecount"), IID_IDirCrawler);
  auto rows = ObjectOf<ToveldLib::IDatabaseCrawler>(NewDatabaseCrawler(u"rowcount"), IID_IDatabaseCrawler);
  auto custom = ObjectOf<ToveldLib::IJavaCrawler>(java, IID_IJavaCrawler);
  struct Case {
    const char* kind;
    // The four interfaces have no common GetCrawlStats to call here, so each case wraps its own
    // call.
    std::function<HRESULT(Recordset**)> get;
    // Column name and the index of the entry it shows. As entry i holds i, the index is also the
    // expected value.
    std::vector<std::pair<std::u16string, int>> counters;
  };
  // Column order is not entry order. The directory and Java kinds show ItemsProcessed from entry 6
  // before the deleted documents from entry 5. The directory also puts entry 11 before 9 and 10
  // and has no column for entry 8. The database shows only entry 2 of the five counters in its
  // file.
  const Case cases[] = {
      {"web",
       [&](Recordset** out) { return site->GetCrawlStats(out); },
       {{u"NumberNewPages", 2},
        {u"NumberUnchangedPages", 3},
        {u"NumberChangedPages", 4},
        {u"NumberErrors", 5},
        {u"NumberWarnings", 6},
        {u"ItemsToProcess", 7},
        {u"ItemsProcessed", 8},
        {u"NumberDeletedPages", 9},
        {u"NumberDuplicatePages", 10},
        {u"NumberRejectedURLS", 11}}},
      {"directory",
       [&](Recordset** out) { return files->GetCrawlStats(out); },
       {{u"NumberNewDocuments", 2},
        {u"NumberUnchangedDocuments", 3},
        {u"NumberChangedDocuments", 4},
        {u"ItemsProcessed", 6},
        {u"NumberDeletedDocuments", 5},
        {u"NumberSeen", 7},
        {u"NumberOfDirectories", 11},
        {u"ParsingErrors", 9},
        {u"FileErrors", 10}}},
      {"database", [&](Recordset** out) { return rows->GetCrawlStats(out); }, {{u"NumberRowsProcessed", 2}}},
      {"Java",
       [&](Recordset** out) { return custom->GetCrawlStats(out); },
       {{u"NumberNewDocuments", 2},
        {u"NumberUnchangedDocuments", 3},
        {u"NumberChangedDocuments", 4},
        {u"ItemsProcessed", 6},
        {u"NumberDeletedDocuments", 5},
        {u"NumberSeen", 7}}},
  };
  // The expected text goes through TimeToDate as well, so it holds in any time zone. Ten digits
  // are enough to tell the two times apart: in UTC, 100 gives 25569.00116 and 101 gives
  // 25569.00117.
  const auto date = [](int32_t time) { return u"DATE:" + UTF8ToWide(Format("%.10g", TimeToDate(time))); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.get(nullptr), E_POINTER);
    ComPtr<Recordset> stats;
    ASSERT_EQ(c.get(stats.Out()), S_OK);
    // Both dates come first for every kind. Each counter then adds a column and its cell together,
    // which keeps the two lists in step.
    std::vector<ColumnView> columns = {{u"StartTime", adDate, -1}, {u"EndTime", adDate, -1}};
    std::vector<std::u16string> row = {date(100), date(101)};
    for (const auto& [name, entry] : c.counters) {
      columns.push_back({name, adInteger, -1});
      row.push_back(u"I4:" + UTF8ToWide(std::to_string(entry)));
    }
    EXPECT_EQ(RecordsetView(stats.get()).Columns(), columns);
    EXPECT_EQ(RecordsetView(stats.get()).Rows(), std::vector<std::vector<std::u16string>>{row});
  }

  // A crawler that never ran.
  ComPtr<Recordset> stats;
  // Without statistics there is still one row, with both dates 0 and all nine counters 0, so
  // callers need not handle an empty recordset for a crawler that has not run.
  ASSERT_EQ(ObjectOf<ToveldLib::IDirCrawler>(directory, IID_IDirCrawler)->GetCrawlStats(stats.Out()), S_OK);
  EXPECT_EQ(RecordsetView(stats.get()).Rows(),
            (std::vector<std::vector<std::u16string>>{{u"DATE:0", u"DATE:0", u"I4:0", u"I4:0", u"I4:0", u"I4:0",
                                                       u"I4:0", u"I4:0", u"I4:0", u"I4:0", u"I4:0"}}));
}

}  // namespace
}  // namespace Toveld::Testing

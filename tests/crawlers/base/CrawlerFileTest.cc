// The crawler base's ".crawler" file: the version written now, the older
// versions read, failures while loading and while saving.
#include <gtest/gtest.h>

#include "crawlers/schedule/CrawlScheduleJobs.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/crawlers/base/TestCrawler.h"
#include "runtime/ErrorMessagesFile.h"
#include "runtime/FSDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TimeOfDayAwayFromNow.h"

namespace Toveld::Testing {
namespace {

// Saves a crawler to "web.crawler" through TestCrawler, or builds that file by hand in an older
// layout, then loads it and checks what the new object holds. Both ways write through the
// collection's directory, so swapping that directory is enough to make a save fail. A loaded
// crawler is a second object beside the one that saved. Members are built in the order they are
// declared, so the folder exists before the collection is given its path.
class CrawlerFileTest : public ::testing::Test {
 protected:
  // Writes "web.crawler" as the older versions did: the type id, the
  // version, the name as a legacy wide string, then `rest` as VInts.
  void WriteOldFile(uint32_t version, const std::vector<uint32_t>& rest, const WString& name = u"web") {
    Ref<OutputStream> out = collection.directory->CreateOutput(u"web.crawler");
    out->WriteVInt(TestCrawler::kType);
    out->WriteVInt(version);
    // The name goes out as its length in characters, then two bytes for each, low byte first:
    // u"web" gives 3, then 77 00 65 00 62 00 in hex.
    out->WriteVInt(static_cast<uint32_t>(name.size()));
    for (WChar c : name) {
      out->WriteByte(static_cast<uint8_t>(c));
      out->WriteByte(static_cast<uint8_t>(c >> 8));
    }
    // The tests pass language, optimize flag, last crawl time, documents-removed flag, schedule
    // count and four values for each schedule, hour and minute last; version 5 adds encoding and
    // deletion flag after the schedules.
    for (uint32_t value : rest) out->WriteVInt(value);
    out->Close();
  }

  ScopedServerTree server;
  TempFolder folder;
  TestCrawlerCollection collection{folder.WidePath()};
};

TEST_F(CrawlerFileTest, EveryFieldRoundTripsWithSchedulesInOrderAndNewIds) {
  CrawlerSettings settings(u"web");
  settings.DefaultLanguage = 7;
  settings.OptimizeAfterCrawl = false;
  // Encoding 12 and the deletion flag false differ from the 0 and true that a file without these
  // fields gives, so losing either would show.
  settings.DefaultCharacterEncoding = 12;
  settings.DeleteOnMissingSource = false;
  Ref<TestCrawler> crawler = TestCrawler::Create(collection, settings);
  const auto [hour, minute] = TimeOfDayAwayFromNow();
  const std::vector<CrawlSchedule> added = {{1, 3, hour, minute, 0}, {0, 0, hour, minute, 0}, {2, 31, hour, minute, 0}};
  std::vector<int32_t> oldIds;
  for (const CrawlSchedule& s : added) oldIds.push_back(crawler->AddCrawlSchedule(s.type, s.param, s.hour, s.minute));
  // Sets the documents-removed flag and saves again, which is why the loaded crawler must report
  // true and a last crawl time of 0.
  crawler->RemoveCrawledArticles();

  Ref<TestCrawler> loaded = TestCrawler::Load(collection, u"web");
  EXPECT_EQ(loaded->GetName(), u"web");
  EXPECT_EQ(loaded->GetDefaultLanguage(), 7);
  EXPECT_FALSE(loaded->GetOptimizeAfterCrawl());
  EXPECT_EQ(loaded->GetDefaultCharacterEncoding(), 12);
  EXPECT_FALSE(loaded->GetDeleteOnMissingSource());
  EXPECT_TRUE(loaded->GetDocumentsRemoved());
  EXPECT_EQ(loaded->GetLastCrawlTime(), 0);
  EXPECT_EQ(loaded->GetStatus(), CRAWLER_STOPPED);
  std::vector<CrawlSchedule> schedules;
  loaded->GetScheduledTimes(schedules);
  ASSERT_EQ(schedules.size(), added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    // The id is taken from the loaded schedule, so the comparison covers only the type, param,
    // hour and minute that the file must preserve.
    CrawlSchedule expected = added[i];
    expected.scheduleId = schedules[i].scheduleId;
    EXPECT_EQ(schedules[i], expected);
    EXPECT_NE(schedules[i].scheduleId, kNoScheduleJob);
    // The first crawler is still alive with its own schedules, so a reused id would stand for two
    // of them at once.
    for (int32_t id : oldIds) EXPECT_NE(schedules[i].scheduleId, id);
  }
}

TEST_F(CrawlerFileTest, OlderVersionsReadTheirFields) {
  // Version 5: documents removed means nothing; encoding and deletion read.
  WriteOldFile(5, {3, 1, 1234, 1, 0, 9, 0});
  // The values are language 3, optimize 1, last crawl 1234, documents removed 1, no schedules,
  // encoding 9, deletion 0. The stored 1 must still load as false.
  Ref<TestCrawler> five = TestCrawler::Load(collection, u"web");
  EXPECT_EQ(five->GetName(), u"web");
  EXPECT_EQ(five->GetDefaultLanguage(), 3);
  EXPECT_TRUE(five->GetOptimizeAfterCrawl());
  EXPECT_EQ(five->GetLastCrawlTime(), 1234);
  EXPECT_FALSE(five->GetDocumentsRemoved());
  EXPECT_EQ(five->GetDefaultCharacterEncoding(), 9);
  EXPECT_FALSE(five->GetDeleteOnMissingSource());

  // Version 3 has neither late field: they keep 0 and true.
  WriteOldFile(3, {4, 0, 99, 1, 1, 0, 5, 8, 30});
  // After 4, 0, 99 and the flag comes a count of 1, then 0, 5, 8, 30 as that one schedule, where
  // the file ends.
  Ref<TestCrawler> three = TestCrawler::Load(collection, u"web");
  EXPECT_EQ(three->GetDefaultLanguage(), 4);
  EXPECT_FALSE(three->GetOptimizeAfterCrawl());
  EXPECT_EQ(three->GetDefaultCharacterEncoding(), 0);
  EXPECT_TRUE(three->GetDeleteOnMissingSource());
  std::vector<CrawlSchedule> schedules;
  three->GetScheduledTimes(schedules);
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_EQ(schedules[0].hour, 8);
  EXPECT_EQ(schedules[0].minute, 30);
}

TEST_F(CrawlerFileTest, AStoredNameThatIsNoPlainFileNameIsRefused) {
  // The crawler's files are named after it, some of them emptied and
  // deleted: its name must not lead out of the collection folder.
  LoadErrorMessages(*MakeFSDirectory(WidenLatin1(TOVELD_BIN_DIR), false));
  // Only the name stored inside the file varies; the file itself stays "web.crawler", so it is the
  // stored name that gets refused.
  for (const WString& name : {WString(u""), WString(u"."), WString(u".."), WString(u"../up"), WString(u"a/b"),
                              WString(u"a\\b"), WString(u"tab\tname")}) {
    SCOPED_TRACE(ToUtf8String(name));
    WriteOldFile(5, {3, 1, 1234, 1, 0, 9, 0}, name);
    EXPECT_EQ(ErrorCodeOf([&] { TestCrawler::Load(collection, u"web"); }), kErrorBadCrawlerName);
    // A control character of the name is percent-encoded in the log.
    const std::string logged = name == u"tab\tname" ? "tab%09name" : ToUtf8String(name);
    const std::string line =
        "In Collection News a crawler file was not loaded: The crawler name \"" + logged + "\" is empty";
    // The expected text stops at "is empty" because every refused name gets the same message,
    // whichever rule it breaks.
    EXPECT_NE(server.GeneralLogLines().find(line), std::string::npos) << server.GeneralLogLines();
  }
}

TEST_F(CrawlerFileTest, AFileCutInTheSchedulesLoadsStoppedWithWhatWasRead) {
  // Two schedules announced, one and a half written.
  WriteOldFile(5, {6, 1, 500, 0, 2, 0, 0, 1, 2, 0, 0});
  Ref<TestCrawler> crawler = TestCrawler::Load(collection, u"web");
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(crawler->GetDefaultLanguage(), 6);
  EXPECT_EQ(crawler->GetLastCrawlTime(), 500);
  // Encoding and deletion flag stand after the schedules, so the cut loses them and they keep 0
  // and true, while the fields before the cut keep their stored values.
  EXPECT_EQ(crawler->GetDefaultCharacterEncoding(), 0);
  EXPECT_TRUE(crawler->GetDeleteOnMissingSource());
  std::vector<CrawlSchedule> schedules;
  crawler->GetScheduledTimes(schedules);
  // The first schedule is 0, 0, 1, 2; the second has only 0, 0 and no time, so it is dropped
  // whole.
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_EQ(schedules[0].hour, 1);
}

TEST_F(CrawlerFileTest, AFailedSaveKeepsThePreviousFile) {
  Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(collection.directory);
  // Swapped in before the crawler is created, so that its saves go through the wrapper from the
  // start.
  collection.directory = faulty;
  Ref<TestCrawler> crawler = TestCrawler::Create(collection, u"web");
  crawler->SetDefaultLanguage(5);
  struct Case {
    Fault fault;
    const char16_t* file;
  };
  // Language 5 is the last value saved without a fault. The attempts below use 6 to 9, so a load
  // that gives anything but 5 shows which failed save reached the file.
  int32_t language = 5;
  for (const Case& c : {Case{Fault::Create, nullptr}, Case{Fault::Write, nullptr}, Case{Fault::SyncFile, nullptr},
                        Case{Fault::Rename, u"web.crawler"}}) {
    if (c.file) {
      faulty->FailAt(c.fault, 1, c.file);
    } else {
      faulty->FailAt(c.fault, 1);
    }
    EXPECT_THROW(crawler->SetDefaultLanguage(++language), ServerRuntimeError);
    // Faults are lifted before the checks, since the load below uses the same directory.
    faulty->Heal();
    EXPECT_EQ(TestCrawler::Load(collection, u"web")->GetDefaultLanguage(), 5);
    // A failed save must also clear away its temporary file, not only leave the old one in place.
    EXPECT_FALSE(faulty->FileExists(u"web.crawler.new"));
  }
}

}  // namespace
}  // namespace Toveld::Testing

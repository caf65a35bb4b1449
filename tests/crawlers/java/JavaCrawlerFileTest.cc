// The Java crawler in a process without a Java VM: its files stay whole
// through every save, and a crawl does nothing but log and count time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crawlers/java/JavaCrawlerImpl.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/database/DatabaseCrawlerFixture.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TimeOfDayAwayFromNow.h"

namespace Toveld::Testing {
namespace {

using namespace std::string_literals;

// The Java crawler's own part, after the common one: version 1, jar,
// class, type id 130 (a two-byte VInt).
const std::string kOwnPart = "\x01"s + "mail.jar\0"s + "com.example.Mail\0"s + "\x82\x01"s;

class JavaCrawlerFileTest : public CollectionFixture {
 protected:
  JavaCrawlerFileTest() : news(Open(u"News")), recording(*news) {}
  ~JavaCrawlerFileTest() override { news = nullptr; }

  Ref<ICrawler> Create() {
    const JavaCrawlerSettings settings(u"mail", 130, u"mail.jar", u"com.example.Mail");
    return CreateJavaCrawlerWithSettings(&settings, &recording);
  }
  std::string CrawlerFile() { return ReadWholeFile(ToUtf8String(FolderOf(u"News")) + "/mail.crawler"); }
  Ref<ICrawler> Load() {
    Ref<InputStream> in = news->GetDirectory()->OpenInput(u"mail.crawler");
    EXPECT_EQ(in->ReadVInt(), 130u);
    return LoadJavaCrawler(in, &recording);
  }
  void WriteStats(const std::vector<uint32_t>& values) {
    Ref<OutputStream> out = news->GetDirectory()->CreateOutput(u"mail.stats");
    for (uint32_t value : values) out->WriteVInt(value);
    out->Close();
  }
  static std::vector<int32_t> Stats(ICrawler& crawler) {
    std::vector<int32_t> values(kJavaCrawlStatisticsCount, -1);
    dynamic_cast<IJavaCrawler&>(crawler).GetCrawlStats(values.data());
    return values;
  }

  Ref<CollectionImpl> news;
  RecordingCollection recording;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(JavaCrawlerFileTest, EverySaveWritesTheWholeFileAndALoadRestoresIt) {
  Ref<ICrawler> crawler = Create();
  EXPECT_TRUE(EndsWith(CrawlerFile(), kOwnPart));
  // Changes of settings and schedules save again, still with the own part.
  crawler->SetDefaultLanguage(3);
  EXPECT_TRUE(EndsWith(CrawlerFile(), kOwnPart));
  const TimeOfDay later = TimeOfDayAwayFromNow();
  crawler->AddCrawlSchedule(0, 0, later.hour, later.minute);
  const std::string saved = CrawlerFile();
  EXPECT_TRUE(EndsWith(saved, kOwnPart));
  crawler = nullptr;

  Ref<ICrawler> loaded = Load();
  EXPECT_EQ(loaded->GetName(), u"mail");
  EXPECT_EQ(loaded->GetType(), 130);
  EXPECT_EQ(loaded->GetDefaultLanguage(), 3);
  std::vector<CrawlSchedule> schedules;
  loaded->GetScheduledTimes(schedules);
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_EQ(schedules[0].hour, later.hour);
  EXPECT_EQ(schedules[0].minute, later.minute);
  // Saving the loaded crawler gives the same file.
  loaded->SetOptimizeAfterCrawl(false);
  loaded->SetOptimizeAfterCrawl(true);
  EXPECT_EQ(CrawlerFile(), saved);
  // Nothing Java-side: no state file, no attributes, no parameters.
  EXPECT_FALSE(news->GetDirectory()->FileExists(u"mail.crawler.properties"));
  std::vector<JavaCrawlerParameterInfo> parameters{{u"stale", u"", 0, u""}};
  auto& java = dynamic_cast<IJavaCrawler&>(*loaded);
  java.GetParameterInfo(parameters);
  EXPECT_TRUE(parameters.empty());
  java.SetParameterValues({{u"a", u"b"}});
  java.ReinitializeCrawler();
  EXPECT_EQ(CrawlerFile(), saved);
}

// A ".crawler" file from before the crawler kept its own last crawl time
// (version 7) takes the start time of the statistics file for it, as it did
// then; a newer one keeps its own, whatever the last crawl's start.
TEST_F(JavaCrawlerFileTest, AnOlderFileTakesTheLastCrawlTimeFromTheStatisticsAndAShortOneGivesZeros) {
  Ref<ICrawler> created = Create();
  // Written before the errors were kept: 8 values, 0 errors.
  WriteStats({1234567, 1234600, 1, 2, 3, 4, 5, 6});
  // Initialized again, a crawler keeps its own (a stopped crawl's start).
  const JavaCrawlerSettings settings(u"mail", 130, u"mail.jar", u"com.example.Mail");
  dynamic_cast<IJavaCrawler&>(*created).InitializeJavaCrawler(&settings);
  EXPECT_EQ(created->GetLastCrawlTime(), 0);
  created = nullptr;
  Ref<ICrawler> loaded = Load();
  EXPECT_EQ(loaded->GetLastCrawlTime(), 0);
  EXPECT_EQ(Stats(*loaded), (std::vector<int32_t>{1234567, 1234600, 1, 2, 3, 4, 5, 6, 0}));

  // The common part's version follows the two bytes of the type id.
  std::string older = CrawlerFile();
  ASSERT_EQ(older[2], '\x08');
  older[2] = '\x07';
  WriteWholeFile(ToUtf8String(FolderOf(u"News")) + "/mail.crawler", older);
  loaded = Load();
  EXPECT_EQ(loaded->GetLastCrawlTime(), 1234567);
  EXPECT_EQ(Stats(*loaded), (std::vector<int32_t>{1234567, 1234600, 1, 2, 3, 4, 5, 6, 0}));

  WriteStats({1234567, 1234600, 1});
  loaded = Load();
  EXPECT_EQ(loaded->GetLastCrawlTime(), 0);
  EXPECT_EQ(Stats(*loaded), std::vector<int32_t>(kJavaCrawlStatisticsCount, 0));
  EXPECT_EQ(ErrorCodeOf([&] { dynamic_cast<IJavaCrawler&>(*loaded).GetCrawlStats(nullptr); }), kErrorNullArgument);
  EXPECT_EQ(ErrorCodeOf([&] { dynamic_cast<IJavaCrawler&>(*loaded).InitializeJavaCrawler(nullptr); }),
            kErrorNullArgument);
}

TEST_F(JavaCrawlerFileTest, ACrawlWithoutJavaObjectOnlyLogsAndWritesItsStatistics) {
  Ref<ICrawler> crawler = Create();
  crawler->Start(false);
  recording.WaitForRelease();
  const std::vector<std::string> lines = recording.LinesOf(1);
  ASSERT_EQ(recording.log.Lines().size(), 2u) << recording.AllLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Crawl started ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Crawl Ended ", 0), 0u);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_NE(stats[0], 0);
  EXPECT_GE(stats[1], stats[0]);
  EXPECT_EQ(std::vector<int32_t>(stats.begin() + 2, stats.end()), std::vector<int32_t>(kJavaCrawlStatisticsCount - 2, 0));
  EXPECT_TRUE(news->GetDirectory()->FileExists(u"mail.stats"));
}

}  // namespace
}  // namespace Toveld::Testing

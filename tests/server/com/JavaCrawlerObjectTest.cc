// The Java crawler object's own members over the Java crawler stand-in:
// the parameter recordset and the reinitialisation that waits for a crawl.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/CrawlerFaces.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/CrawlerObjectsFixture.h"
#include "tests/server/com/RecordsetView.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::IJavaCrawler;

class JavaCrawlerObjectTest : public CrawlerObjectsFixture {
 protected:
  JavaCrawlerObjectTest() : custom(ObjectOf<IJavaCrawler>(java, IID_IJavaCrawler)) {}

  ComPtr<IJavaCrawler> custom;
};

// Each text column is as wide as its longest value, but at least 1, as the empty recordset shows.
// With two rows, "depth" gives 5, "Host name" 9 and "twelve chars" 12, so the widths come from
// different rows.
TEST_F(JavaCrawlerObjectTest, ParameterRecordsetIsSizedByItsLongestTexts) {
  ComPtr<Recordset> parameters;
  EXPECT_EQ(custom->get_ParameterValues(nullptr), E_POINTER);
  ASSERT_EQ(custom->get_ParameterValues(parameters.Out()), S_OK);
  EXPECT_EQ(RecordsetView(parameters.get()).Columns(),
            (std::vector<ColumnView>{{u"Name", adBSTR, 1},
                                     {u"DispalyName", adBSTR, 1},
                                     {u"Type", adInteger, -1},
                                     {u"Value", adBSTR, 1}}));
  EXPECT_TRUE(RecordsetView(parameters.get()).Rows().empty());

  // 65538 is 65536 + 2, so its type appears as 2 in the rows below.
  javaCrawler->parameters = {{u"host", u"Host name", 1, u"a.b"},
                             {u"depth", u"Depth", 65538, u"twelve chars"}};
  ASSERT_EQ(custom->get_ParameterValues(parameters.Out()), S_OK);
  EXPECT_EQ(RecordsetView(parameters.get()).Columns(),
            (std::vector<ColumnView>{{u"Name", adBSTR, 5},
                                     {u"DispalyName", adBSTR, 9},
                                     {u"Type", adInteger, -1},
                                     {u"Value", adBSTR, 12}}));
  // The type goes over as its low 16 bits.
  EXPECT_EQ(RecordsetView(parameters.get()).Rows(),
            (std::vector<std::vector<std::u16string>>{{u"host", u"Host name", u"I4:1", u"a.b"},
                                                      {u"depth", u"Depth", u"I4:2", u"twelve chars"}}));
}

TEST_F(JavaCrawlerObjectTest, ParameterFailureGivesNoRecordsetAndNoError) {
  javaCrawler->failParameters = true;
  // Clears any error left on this thread, so the final check sees only what this call sets.
  SetErrorInfo(0, nullptr);
  Recordset* parameters = reinterpret_cast<Recordset*>(custom.get());
  EXPECT_EQ(custom->get_ParameterValues(&parameters), S_OK);
  EXPECT_EQ(parameters, nullptr);
  EXPECT_EQ(ErrorDescription(), u"(none)");
}

TEST_F(JavaCrawlerObjectTest, ReinitializeWaitsForTheRunningCrawl) {
  ASSERT_EQ(custom->Start(VARIANT_FALSE), S_OK);
  // Start returns before the crawl thread holds its lock. Without this wait the client could
  // reinitialise first.
  javaCrawler->WaitUntilCrawling();
  // Written by the client thread and read only after the join, so it needs no lock.
  HRESULT reinitialized = E_FAIL;
  std::thread client([&] { reinitialized = custom->ReinitializeCralwer(); });
  // Ending the crawl only after the request is recorded fixes the order of the first two events.
  // The client may not be blocked yet, but it cannot get the writer lock before the crawl has
  // ended.
  javaCrawler->WaitForEvent("reinitialize asked");
  javaCrawler->FinishCrawl();
  client.join();
  EXPECT_EQ(reinitialized, S_OK);
  EXPECT_EQ(javaCrawler->Events(),
            (std::vector<std::string>{"reinitialize asked", "crawl ended", "reinitialized"}));
}

}  // namespace
}  // namespace Toveld::Testing

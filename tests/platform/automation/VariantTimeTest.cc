/*
 * Converts between OLE dates, which count days with the time as a fraction, and SYSTEMTIME.
 * Results are compared with OleDateToTm and converted back again, and the ends of the supported
 * range are probed from both directions.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/automation/OleDate.h"
#include "platform/automation/VariantTime.h"

namespace Toveld {
namespace {

TEST(VariantTimeTest, ReadsTheUnixEpochAndRoundsAsOleDateToTmDoes) {
  SYSTEMTIME t;
  ASSERT_TRUE(VariantTimeToSystemTime(25569.0, &t));
  EXPECT_EQ(t.wYear, 1970);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 1);
  EXPECT_EQ(t.wHour + t.wMinute + t.wSecond, 0);
  // Weekdays count from Sunday as 0, so 4 is Thursday.
  EXPECT_EQ(t.wDayOfWeek, 4);
  // Samples fall on both sides of half a second, just before midnight, before day zero and on the
  // last supported day.
  for (double date : {25569.0 + 0.4 / 86400, 25569.0 + 0.6 / 86400, 25569.0 + 86399.7 / 86400, -1.25, 2958465.0}) {
    struct tm expected;
    ASSERT_TRUE(OleDateToTm(date, expected)) << date;
    ASSERT_TRUE(VariantTimeToSystemTime(date, &t)) << date;
    EXPECT_EQ(t.wYear, expected.tm_year + 1900) << date;
    EXPECT_EQ(t.wDay, expected.tm_mday) << date;
    EXPECT_EQ(t.wSecond, expected.tm_sec) << date;
    EXPECT_EQ(t.wHour, expected.tm_hour) << date;
    DATE back;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &back));
    // SYSTEMTIME was rounded to whole seconds, so the way back may differ by half a second.
    EXPECT_NEAR(back, date, 0.5 / 86400) << date;
  }
}

TEST(VariantTimeTest, RefusesDatesOutsideTheYears100To9999) {
  SYSTEMTIME t = {};
  for (double date : {-657435.0, 2958466.0, 1e300}) EXPECT_FALSE(VariantTimeToSystemTime(date, &t)) << date;
  EXPECT_TRUE(VariantTimeToSystemTime(-657434.0, &t));
  EXPECT_EQ(t.wYear, 100);
  DATE date;
  // The third field is the weekday, ahead of the day of the month.
  for (SYSTEMTIME bad : {SYSTEMTIME{99, 12, 0, 31, 0, 0, 0, 0}, SYSTEMTIME{10000, 1, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2001, 2, 0, 29, 0, 0, 0, 0},
                         SYSTEMTIME{2000, 13, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2000, 1, 0, 1, 24, 0, 0, 0}}) {
    EXPECT_FALSE(SystemTimeToVariantTime(&bad, &date)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
  }
  SYSTEMTIME leap = {2000, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_TRUE(SystemTimeToVariantTime(&leap, &date));
}

}  // namespace
}  // namespace Toveld

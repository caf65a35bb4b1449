#include "server/com/ComTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Toveld {
namespace {

// Runs the test in the Berlin time zone (UTC+1, summer UTC+2).
class ComTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(ComTimeTest, TimesBecomeLocalDates) {
  EXPECT_EQ(TimeToDate(0), 0.0);
  EXPECT_EQ(TimeToDate(-5), 0.0);
  EXPECT_DOUBLE_EQ(TimeToDate(86400), 25570.0 + 1.0 / 24);
  // 2000-07-01 12:00:00 UTC is 14:00 summer time.
  EXPECT_DOUBLE_EQ(TimeToDate(962452800), 36708.0 + 14.0 / 24);
  // 2000-02-29 23:30:00 UTC is 1 March 00:30 local, after the leap day.
  EXPECT_DOUBLE_EQ(TimeToDate(951867000), 36586.0 + 0.5 / 24);
}

TEST_F(ComTimeTest, DatesAreReadAsStandardTime) {
  const int32_t winter = 947937600;  // 2000-01-15 12:00:00 UTC
  const int32_t summer = 963662400;  // 2000-07-15 12:00:00 UTC
  EXPECT_EQ(DateToTime(TimeToDate(winter)), winter);
  EXPECT_EQ(DateToTime(TimeToDate(summer)), summer + 3600);
}

TEST_F(ComTimeTest, DatesOutsideThirtyTwoBitTimesGiveMinusOne) {
  EXPECT_EQ(DateToTime(25568.0), -1);        // 31 December 1969
  EXPECT_EQ(DateToTime(50424.0 + 0.5), -1);  // 19 January 2038, 12:00
  EXPECT_EQ(DateToTime(60000.0), -1);        // 2064
  EXPECT_EQ(DateToTime(50423.0), 2147385600 - 3600);  // 18 January 2038, 00:00 local
}

}  // namespace
}  // namespace Toveld

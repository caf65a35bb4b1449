/*
 * Turns a day count with a fraction into broken-down calendar time. OleDateToTm refuses dates out
 * of range, rounds to the second, splits the day from the time, moves the day to the 1970 epoch
 * and has CivilFromDays work out year, month and day. No state is kept between calls.
 */
#include "platform/automation/OleDate.h"

#include <cmath>
#include <cstdint>

namespace Toveld {
namespace {

constexpr double kMinDate = -657434.0;  // 0100-01-01
constexpr double kMaxDate = 2958465.0;  // 9999-12-31
constexpr double kHalfSecond = 1.0 / 172800.0;
constexpr int64_t kDaysFrom1970To1899_12_30 = -25569;

// Proleptic Gregorian date of a day count from 1970-01-01.
void CivilFromDays(int64_t z, int& year, unsigned& month, unsigned& day) {
  // Counts from 1 March of year 0, so that a leap day comes last in the computed year. For
  // 1970-01-01 z becomes 719468: era 4, yoe 369, doy 306 and mp 10, which gives January 1 and
  // carries the year from 1969 to 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(y + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool OleDateToTm(double date, struct tm& out) {
  // The negated range test also refuses NaN.
  if (!(date >= kMinDate && date <= kMaxDate)) return false;
  // The integer part counts days (toward zero); the fraction is always the
  // time of day, also for dates before 1899-12-30.
  const double rounded = date + (date > 0 ? kHalfSecond : -kHalfSecond);
  const int64_t days = static_cast<int64_t>(rounded);
  const double magnitude = std::fabs(rounded);
  // Taking the magnitude keeps the time positive before the epoch: -1.25 is day -1 at 06:00.
  int secondsInDay = static_cast<int>((magnitude - std::floor(magnitude)) * 86400.0);
  if (secondsInDay >= 86400) secondsInDay = 86399;

  int year;
  unsigned month, day;
  const int64_t unixDays = days + kDaysFrom1970To1899_12_30;
  CivilFromDays(unixDays, year, month, day);

  static constexpr int kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  out = {};
  out.tm_year = year - 1900;
  out.tm_mon = static_cast<int>(month) - 1;
  out.tm_mday = static_cast<int>(day);
  out.tm_hour = secondsInDay / 3600;
  out.tm_min = (secondsInDay / 60) % 60;
  out.tm_sec = secondsInDay % 60;
  out.tm_yday = kDaysBeforeMonth[month - 1] + static_cast<int>(day) - 1 + (month > 2 && IsLeap(year));
  // Adding 7 keeps a negative remainder from giving a negative weekday.
  out.tm_wday = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  out.tm_isdst = -1;
  return true;
}

}  // namespace Toveld

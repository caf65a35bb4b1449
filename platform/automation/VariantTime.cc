/*
 * Converts between DATE values and SYSTEMTIME fields. One direction leaves the work to OleDateToTm
 * and only shifts the struct tm fields; the other checks the fields, counts days from 1970 with
 * DaysFromCivil, moves the count to the 1899-12-30 epoch and joins the time of day to it.
 */
#include "platform/automation/VariantTime.h"

#include <ctime>

#include "platform/automation/OleDate.h"

namespace Toveld {
namespace {

constexpr int64_t kDaysFrom1899_12_30To1970 = 25569;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Day count from 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so a leap day falls at the end of a year and shifts no later
  // month; January and February belong to the year before.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
  // 719468 is 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

bool VariantTimeToSystemTime(DATE date, SYSTEMTIME* out) {
  struct tm t;
  if (!OleDateToTm(date, t)) return false;
  out->wYear = static_cast<uint16_t>(t.tm_year + 1900);
  out->wMonth = static_cast<uint16_t>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<uint16_t>(t.tm_wday);
  out->wDay = static_cast<uint16_t>(t.tm_mday);
  out->wHour = static_cast<uint16_t>(t.tm_hour);
  out->wMinute = static_cast<uint16_t>(t.tm_min);
  out->wSecond = static_cast<uint16_t>(t.tm_sec);
  out->wMilliseconds = 0;
  return true;
}

bool SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* out) {
  const SYSTEMTIME& s = *time;
  if (s.wYear < 100 || s.wYear > 9999 || s.wMonth < 1 || s.wMonth > 12) return false;
  // The month must have passed its check first, since DaysInMonth indexes kDays with it.
  if (s.wDay < 1 || s.wDay > DaysInMonth(s.wYear, s.wMonth)) return false;
  if (s.wHour > 23 || s.wMinute > 59 || s.wSecond > 59) return false;
  const int64_t days = DaysFromCivil(s.wYear, s.wMonth, s.wDay) + kDaysFrom1899_12_30To1970;
  const double fraction = (s.wHour * 3600.0 + s.wMinute * 60.0 + s.wSecond) / 86400.0;
  // Before 1899-12-30 the day counts down while the time of day still
  // counts up: -1 is 1899-12-29, -1.25 that day at 06:00.
  *out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

}  // namespace Toveld

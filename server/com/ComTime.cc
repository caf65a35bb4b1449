/*
 * Converts between the server's seconds and OLE dates. TimeToDate does its own calendar arithmetic
 * on the broken-down local time, while DateToTime leaves that to the platform. Their values for no
 * time differ: the 0.0 that TimeToDate gives goes back through DateToTime as -1.
 */
#include "server/com/ComTime.h"

#include <ctime>
#include <limits>

#include "platform/automation/VariantTime.h"

namespace Toveld {

namespace {

constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

double TimeToDate(int32_t time) {
  if (time <= 0) return 0.0;
  const time_t seconds = time;
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return 0.0;
  const int32_t year = local.tm_year + 1900;
  const int32_t month = local.tm_mon + 1;
  if (year > 9999 || month < 1 || month > 12 || local.tm_mday < 1 || local.tm_mday > kDaysInMonth[month - 1] ||
      local.tm_hour > 23 || local.tm_min > 59 || local.tm_sec > 59) {
    return 0.0;
  }
  // Counts days from 30 December 1899: for 1 January 1970, 719050 + 492 - 19 + 4 + 0 + 1 - 693959
  // = 25569.
  int32_t day = 365 * year + year / 4 - year / 100 + year / 400 + kDaysBeforeMonth[month - 1] + local.tm_mday - 693959;
  // year / 4 has already counted this year's 29 February, which a date in January or February has
  // not passed.
  if (IsLeapYear(year) && month <= 2) --day;
  return day + (3600.0 * local.tm_hour + 60.0 * local.tm_min + local.tm_sec) / 86400.0;
}

int32_t DateToTime(double date) {
  SYSTEMTIME system{};
  if (!VariantTimeToSystemTime(date, &system)) return -1;
  struct tm broken {};
  broken.tm_year = system.wYear - 1900;
  broken.tm_mon = system.wMonth - 1;
  broken.tm_mday = system.wDay;
  broken.tm_hour = system.wHour;
  broken.tm_min = system.wMinute;
  broken.tm_sec = system.wSecond;
  broken.tm_isdst = 0;
  const time_t time = mktime(&broken);
  // The test below 0 also catches mktime's failure value, -1.
  if (time < 0 || time > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(time);
}

}  // namespace Toveld

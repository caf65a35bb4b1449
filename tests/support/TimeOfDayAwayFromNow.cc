/*
 * Shifts the current time by half a day and keeps only the local hour and minute: 20:30 normally
 * gives 08:30.
 */
#include "tests/support/TimeOfDayAwayFromNow.h"

#include <ctime>

namespace Toveld::Testing {

TimeOfDay TimeOfDayAwayFromNow() {
  const time_t later = time(nullptr) + 12 * 3600;
  tm local{};
  localtime_r(&later, &local);
  return {local.tm_hour, local.tm_min};
}

}  // namespace Toveld::Testing

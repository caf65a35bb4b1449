/*
 * Reads the system clock in whole seconds and turns such seconds into local-time text, using a
 * caller-owned buffer for ctime_r.
 */
#include "crawlers/base/CrawlTime.h"

#include <ctime>

namespace Toveld {

int32_t CrawlTimeNow() { return static_cast<int32_t>(std::time(nullptr)); }

std::string CrawlTimeText(int32_t seconds) {
  const time_t t = seconds;
  char text[32] = {};
  if (ctime_r(&t, text) == nullptr) return std::string();
  std::string result(text);
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

}  // namespace Toveld

/*
 * Moves a count's origin from 1601 to 1970 and divides it into seconds, dropping fractions toward
 * zero.
 */
#include "parsers/fennick/FileTime.h"

namespace Toveld {
namespace {

constexpr int64_t kIntervalsFrom1601To1970 = 116444736000000000;
constexpr int64_t kIntervalsPerSecond = 10000000;

}  // namespace

int64_t FileTimeToTime(uint64_t fileTime) {
  return (static_cast<int64_t>(fileTime) - kIntervalsFrom1601To1970) / kIntervalsPerSecond;
}

}  // namespace Toveld

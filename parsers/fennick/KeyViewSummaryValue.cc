/*
 * Converts one typed summary element to attribute text. The type decides whether the value is held
 * directly as a number or behind a pointer, and null pointers are refused before use. On false,
 * the caller's string is left unchanged.
 */
#include "parsers/fennick/KeyViewSummaryValue.h"

#include <cstring>
#include <ctime>
#include <string>

#include "parsers/fennick/FileTime.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// A tick is 100 ns, so a minute has 60 * 10000000 of them. The division drops the remainder:
// 900000000 ticks, or 90 seconds, show as "1 Minutes".
constexpr int64_t kTicksPerMinute = 600000000;

// ctime's text of `seconds` in local time without the line feed; false
// when the time cannot be shown.
bool LocalTimeText(int64_t seconds, std::string& text) {
  const time_t time = static_cast<time_t>(seconds);
  char buffer[64];
  // ctime_r gives null when the time cannot be expressed, for instance when the year is out of
  // range.
  if (::ctime_r(&time, buffer) == nullptr) return false;
  text = buffer;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return true;
}

}  // namespace

bool KeyViewSummaryValue(int32_t index, const KeyViewSummaryElement& element, WString& value) {
  switch (element.type) {
    case KV_TYPE_TEXT: {
      const auto* text = static_cast<const char*>(element.value.data);
      if (text == nullptr) return false;
      value = UTF8ToWide(text, std::strlen(text));
      return true;
    }
    case KV_TYPE_INTEGER: value = UTF8ToWide(Format("%d", element.value.number)); return true;
    case KV_TYPE_INT64: {
      const auto* number = static_cast<const int64_t*>(element.value.data);
      if (number == nullptr) return false;
      // The same 64-bit type carries a duration for this element and a point in time for others,
      // so only the index tells them apart.
      if (index == kKeyViewEditTimeElement) {
        value = UTF8ToWide(Format("%ld Minutes", *number / kTicksPerMinute));
        return true;
      }
      std::string text;
      if (!LocalTimeText(FileTimeToTime(static_cast<uint64_t>(*number)), text)) return false;
      value = UTF8ToWide(text);
      return true;
    }
    case KV_TYPE_BOOLEAN: value = element.value.number ? u"true" : u"false"; return true;
    case KV_TYPE_WIDE_TEXT: {
      const auto* text = static_cast<const WChar*>(element.value.data);
      if (text == nullptr) return false;
      value = text;
      return true;
    }
    case KV_TYPE_DOUBLE: {
      const auto* number = static_cast<const double*>(element.value.data);
      if (number == nullptr) return false;
      value = UTF8ToWide(Format("%lf", *number));
      return true;
    }
    default: return false;
  }
}

}  // namespace Toveld

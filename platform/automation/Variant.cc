/*
 * Manages the lifetime of VARIANT values and converts them between types. Clearing and copying
 * choose their action by the type tag, handing arrays to the SafeArray functions and records to
 * their IRecordInfo. VariantChangeType builds its result in a local value and replaces the target
 * last. Conversions to text go through TextOf; the others first reduce the source to a double, by
 * NumberOf or NumberOfText, and then fit that to the wanted type.
 */
#include "platform/automation/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/automation/RecordInfo.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/VariantTime.h"

namespace Toveld {
namespace {

// VT_VARIANT counts as known here because it can be an element type or be referred to; IsKnownType
// refuses it as a plain value. Types left out, such as VT_UI4 and VT_LPWSTR, make VariantClear and
// VariantCopy return DISP_E_BADVARTYPE.
bool IsKnownScalar(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R8: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_BOOL: case VT_UNKNOWN: case VT_UI1: case VT_RECORD: case VT_VARIANT:
      return true;
    default: return false;
  }
}

bool IsKnownType(VARTYPE vt) {
  if (vt & VT_BYREF) return IsKnownScalar(vt & VT_TYPEMASK);
  // An array tag may carry no bits besides the flag and the element type: 0x200C, an array of
  // VARIANT, passes, while 0x300C does not.
  if (vt & VT_ARRAY) return IsKnownScalar(vt & VT_TYPEMASK) && (vt & ~(VT_ARRAY | VT_TYPEMASK)) == 0;
  return vt != VT_VARIANT && IsKnownScalar(vt);
}

// A BSTR of the 8-bit ASCII `text`; null when memory runs out.
BSTR AsciiBstr(std::string_view text) {
  BSTR result = SysAllocStringLen(nullptr, static_cast<uint32_t>(text.size()));
  if (result == nullptr) return nullptr;
  // Going through unsigned char prevents sign extension where char is signed.
  for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<unsigned char>(text[i]);
  return result;
}

// The ASCII text of `text` with leading and trailing blanks removed; false
// when it holds a unit outside ASCII.
bool TrimmedAscii(BSTR text, std::string& out) {
  // The counted length is used, so a 0 unit inside the text is kept as a character instead of
  // ending it. A null string has length 0 and gives empty text.
  const uint32_t length = SysStringLen(text);
  out.clear();
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] > 0x7F) return false;
    out.push_back(static_cast<char>(text[i]));
  }
  const size_t first = out.find_first_not_of(" \t");
  // Blank text succeeds as empty; it is ParseDouble that later refuses it, so blank text does not
  // convert to 0.
  if (first == std::string::npos) {
    out.clear();
    return true;
  }
  // For a tab, a blank, "12" and a blank, first is 2 and the last non-blank is 3, so 2 characters
  // are kept.
  out = out.substr(first, out.find_last_not_of(" \t") - first + 1);
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, so the result does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool ParseDouble(const std::string& text, double& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars does not accept a leading plus sign.
  if (begin != end && *begin == '+') ++begin;
  auto [next, error] = std::from_chars(begin, end, out);
  // The whole text must be consumed, which refuses "12abc". The finite test refuses "inf" and
  // "nan", which std::from_chars would accept.
  return error == std::errc() && next == end && std::isfinite(out);
}

// "YYYY-MM-DD", optionally followed by " hh:mm" or " hh:mm:ss" (or a 'T'
// instead of the blank).
bool ParseDate(const std::string& text, DATE& out) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Reads exactly `digits` digits and advances `at` only on success. In "2024-1-05" the month
  // field covers "1-", parsing stops after one digit and the date is refused.
  auto number = [&](size_t& at, size_t digits, unsigned& value) {
    if (at + digits > text.size()) return false;
    auto [next, error] = std::from_chars(text.data() + at, text.data() + at + digits, value);
    if (error != std::errc() || next != text.data() + at + digits) return false;
    at += digits;
    return true;
  };
  // Steps past the character even when it does not match, which does no harm because the callers
  // then give up.
  auto separator = [&](size_t& at, char c) { return at < text.size() && text[at++] == c; };
  size_t at = 0;
  if (!number(at, 4, year) || !separator(at, '-') || !number(at, 2, month) || !separator(at, '-') ||
      !number(at, 2, day)) {
    return false;
  }
  if (at < text.size()) {
    if (text[at] != ' ' && text[at] != 'T') return false;
    ++at;
    if (!number(at, 2, hour) || !separator(at, ':') || !number(at, 2, minute)) return false;
    // Seconds may be missing, but a colon after the minutes must be followed by two digits.
    if (at < text.size() && (!separator(at, ':') || !number(at, 2, second))) return false;
    if (at != text.size()) return false;
  }
  SYSTEMTIME time = {};
  time.wYear = static_cast<uint16_t>(year);
  time.wMonth = static_cast<uint16_t>(month);
  time.wDay = static_cast<uint16_t>(day);
  time.wHour = static_cast<uint16_t>(hour);
  time.wMinute = static_cast<uint16_t>(minute);
  time.wSecond = static_cast<uint16_t>(second);
  // Only the shape of the text was checked above: a month of 13 gets this far, and
  // SystemTimeToVariantTime decides the result.
  return SystemTimeToVariantTime(&time, &out);
}

std::string DateText(const SYSTEMTIME& t) {
  char buffer[32];
  char* at = buffer;
  auto put = [&](unsigned value, int digits) {
    // Fills from the last digit backwards, which pads with zeros: 5 in two digits becomes "05".
    for (int i = digits - 1; i >= 0; --i) {
      at[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    at += digits;
  };
  put(t.wYear, 4), *at++ = '-', put(t.wMonth, 2), *at++ = '-', put(t.wDay, 2);
  // Midnight is written as the date alone. The longest form takes 19 characters, well within the
  // buffer.
  if (t.wHour || t.wMinute || t.wSecond) {
    *at++ = ' ', put(t.wHour, 2), *at++ = ':', put(t.wMinute, 2), *at++ = ':', put(t.wSecond, 2);
  }
  return std::string(buffer, at);
}

// The value of a numeric, boolean or date source as a double; false for
// other types. VT_EMPTY is 0.
bool NumberOf(const VARIANT& source, double& out) {
  switch (source.vt) {
    case VT_EMPTY: out = 0; return true;
    case VT_I2: out = source.iVal; return true;
    case VT_I4: out = source.lVal; return true;
    case VT_UI1: out = source.bVal; return true;
    case VT_R8: out = source.dblVal; return true;
    case VT_DATE: out = source.date; return true;
    // Any non-zero boolean counts as -1, the numeric value of VARIANT_TRUE.
    case VT_BOOL: out = source.boolVal ? -1 : 0; return true;
    default: return false;
  }
}

// Integers are rounded to the nearest, halves to even, as automation does.
HRESULT ToInteger(double value, double low, double high, double& out) {
  const double rounded = std::nearbyint(value);
  // The range is tested after rounding: for VT_I2, 32767.4 becomes 32767 and fits, while 32767.5
  // rounds to 32768 and overflows. The negated form also refuses NaN.
  if (!(rounded >= low && rounded <= high)) return DISP_E_OVERFLOW;
  out = rounded;
  return S_OK;
}

// The text of a non-text source; false for types that have none.
HRESULT TextOf(const VARIANT& source, uint16_t flags, std::string& out) {
  // Types without a case below return DISP_E_TYPEMISMATCH. Text sources do not get here, because
  // VariantChangeType copies a value whose type already matches.
  char buffer[64];
  switch (source.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_I2: out = std::to_string(source.iVal); return S_OK;
    case VT_I4: out = std::to_string(source.lVal); return S_OK;
    case VT_UI1: out = std::to_string(source.bVal); return S_OK;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) out = source.boolVal ? "True" : "False";
      else out = source.boolVal ? "-1" : "0";
      return S_OK;
    // The limit hides binary rounding noise: 0.1 + 0.2 is written "0.3".
    case VT_R8: {
      // 15 significant digits, as automation writes doubles.
      auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, source.dblVal, std::chars_format::general, 15);
      if (error != std::errc()) return DISP_E_OVERFLOW;
      out.assign(buffer, end);
      return S_OK;
    }
    case VT_DATE: {
      SYSTEMTIME time;
      if (!VariantTimeToSystemTime(source.date, &time)) return DISP_E_OVERFLOW;
      out = DateText(time);
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Reads text as the value of a number, boolean or date type.
HRESULT NumberOfText(BSTR text, VARTYPE vt, double& out) {
  std::string ascii;
  if (!TrimmedAscii(text, ascii)) return DISP_E_TYPEMISMATCH;
  if (vt == VT_DATE) {
    // Text that is not a date falls through to the number parser, so "45000" is accepted as a day
    // count.
    if (ParseDate(ascii, out)) return S_OK;
  } else if (vt == VT_BOOL) {
    // Other text is read as a number, so "2" also becomes true once Convert compares it with 0.
    if (EqualsIgnoringCase(ascii, "true")) return out = -1, S_OK;
    if (EqualsIgnoringCase(ascii, "false")) return out = 0, S_OK;
  }
  return ParseDouble(ascii, out) ? S_OK : DISP_E_TYPEMISMATCH;
}

// Converts a scalar `source` to `vt` into the VT_EMPTY `result`.
HRESULT Convert(const VARIANT& source, uint16_t flags, VARTYPE vt, VARIANT& result) {
  // VT_NULL converts to no other type; only the copy for equal types in VariantChangeType lets it
  // through.
  if (source.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (vt == VT_BSTR) {
    std::string text;
    const HRESULT status = TextOf(source, flags, text);
    if (FAILED(status)) return status;
    result.bstrVal = AsciiBstr(text);
    if (result.bstrVal == nullptr) return E_OUTOFMEMORY;
    result.vt = VT_BSTR;
    return S_OK;
  }
  // A double holds the 32-bit and smaller integers exactly, so passing through it loses nothing.
  double number;
  if (source.vt == VT_BSTR) {
    const HRESULT status = NumberOfText(source.bstrVal, vt, number);
    if (FAILED(status)) return status;
  } else if (!NumberOf(source, number)) {
    return DISP_E_TYPEMISMATCH;
  }
  double value;
  HRESULT status = S_OK;
  switch (vt) {
    case VT_EMPTY: break;
    case VT_I2: status = ToInteger(number, INT16_MIN, INT16_MAX, value); result.iVal = static_cast<int16_t>(value); break;
    case VT_I4: status = ToInteger(number, INT32_MIN, INT32_MAX, value); result.lVal = static_cast<int32_t>(value); break;
    case VT_UI1: status = ToInteger(number, 0, UINT8_MAX, value); result.bVal = static_cast<uint8_t>(value); break;
    case VT_R8: result.dblVal = number; break;
    // Compared without rounding, so 0.3 is true.
    case VT_BOOL: result.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_DATE: {
      SYSTEMTIME check;
      // The converted time is discarded; the call serves only to test whether the number is a
      // representable date.
      if (!VariantTimeToSystemTime(number, &check)) status = DISP_E_OVERFLOW;
      result.date = number;
      break;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(status)) return status;
  // The type is set last. After a failure `result` is still VT_EMPTY and owns nothing, so
  // VariantChangeType can return without clearing it.
  result.vt = vt;
  return S_OK;
}

}  // namespace

// Zero bytes are VT_EMPTY. Nothing is freed, so this is for memory that holds no value yet.
void VariantInit(VARIANT* value) { std::memset(value, 0, sizeof(VARIANT)); }

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (!IsKnownType(value->vt)) return DISP_E_BADVARTYPE;
  if (value->vt & VT_ARRAY) {
    const HRESULT result = SafeArrayDestroy(value->parray);
    // A locked array cannot be destroyed; the value then keeps its type and its array.
    if (FAILED(result)) return result;
  } else if (!(value->vt & VT_BYREF)) {
    switch (value->vt) {
      case VT_BSTR: SysFreeString(value->bstrVal); break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (value->punkVal) value->punkVal->Release();
        break;
      case VT_RECORD:
        if (value->pRecInfo) {
          // The record is cleared before the description is released, since that may be its last
          // reference.
          if (value->pvRecord) value->pRecInfo->RecordClear(value->pvRecord);
          value->pRecInfo->Release();
        }
        // Record memory must come from the malloc family, as VariantCopy allocates it.
        std::free(value->pvRecord);
        break;
      default: break;
    }
  }
  // Back to VT_EMPTY, so a second clear frees nothing.
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (!IsKnownType(source->vt)) return DISP_E_BADVARTYPE;
  // Clearing the target would otherwise free the very value about to be copied.
  if (target == source) return S_OK;
  HRESULT result = VariantClear(target);
  if (FAILED(result)) return result;
  // Starts as a bitwise copy that shares the source's pointers; the cases below swap owned ones
  // for duplicates or add a reference.
  VARIANT copy = *source;
  if (source->vt & VT_ARRAY) {
    result = SafeArrayCopy(source->parray, &copy.parray);
  } else if (!(source->vt & VT_BYREF)) {
    switch (source->vt) {
      case VT_BSTR:
        if (source->bstrVal) {
          copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
          if (copy.bstrVal == nullptr) result = E_OUTOFMEMORY;
        }
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (copy.punkVal) copy.punkVal->AddRef();
        break;
      case VT_RECORD: {
        if (source->pRecInfo == nullptr || source->pvRecord == nullptr) break;
        uint32_t size = 0;
        source->pRecInfo->GetSize(&size);
        // Zero-filled because RecordCopy clears its target first. At least one byte is requested,
        // so that null can only mean memory ran out.
        copy.pvRecord = std::calloc(1, size == 0 ? 1 : size);
        if (copy.pvRecord == nullptr) {
          result = E_OUTOFMEMORY;
          break;
        }
        result = source->pRecInfo->RecordCopy(source->pvRecord, copy.pvRecord);
        if (FAILED(result)) {
          // The failed RecordCopy left the record zero-filled, so only its memory has to go.
          std::free(copy.pvRecord);
          break;
        }
        // Pairs with the Release in VariantClear, and is taken only once the record has been
        // copied.
        source->pRecInfo->AddRef();
        break;
      }
      default: break;
    }
  }
  // The target was already cleared, so on failure it stays VT_EMPTY and its old value is gone.
  if (FAILED(result)) return result;
  *target = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE vt) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  HRESULT status;
  // An equal type is a plain copy, which also covers arrays; these cannot be converted to anything
  // else.
  if (source->vt == vt) {
    status = VariantCopy(&result, source);
  } else if ((source->vt & (VT_ARRAY | VT_BYREF)) || (vt & (VT_ARRAY | VT_BYREF))) {
    status = DISP_E_TYPEMISMATCH;
  } else {
    status = Convert(*source, flags, vt, result);
  }
  if (FAILED(status)) return status;
  // Converting in place works because the result is complete before the source is cleared: text
  // "12" changed to VT_I4 is read first, then freed, then replaced by 12. In place with an
  // unchanged type there is nothing to do, and the copy is dropped.
  if (target != source || source->vt != vt) {
    status = VariantClear(target);
    if (FAILED(status)) {
      // The target could not be cleared, for instance because its array is locked, so it keeps its
      // value and the unused result is freed.
      VariantClear(&result);
      return status;
    }
    *target = result;
  } else {
    VariantClear(&result);
  }
  return S_OK;
}

}  // namespace Toveld

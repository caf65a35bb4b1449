#include "parsers/fennick/DocumentEncoding.h"

#include <algorithm>

#include "parsers/ParserContract.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// The UTF-8 set when `bytes` are well-formed UTF-8 holding at least one
// multi-byte sequence; `charset` otherwise.
int Utf8OrDefault(std::string_view bytes, int charset) {
  if (charset == kCharsetUtf8) return charset;
  const auto firstHigh =
      std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (firstHigh == bytes.end()) return charset;
  const size_t ascii = static_cast<size_t>(firstHigh - bytes.begin());
  return IsWellFormedUtf8(bytes.substr(ascii)) ? kCharsetUtf8 : charset;
}

// The bytes looked at for UTF-16 without a byte-order mark.
constexpr size_t kUtf16Sample = 4096;

// UTF-16LE or UTF-16BE when, of the first bytes taken in pairs, at least
// half have a NUL in one place of the pair and hardly any in the other: the
// high bytes of Latin letters, digits and punctuation. -1 otherwise (also
// for text in an 8-bit set with a stray NUL or two).
int Utf16WithoutMark(std::string_view bytes) {
  const size_t pairs = std::min(bytes.size(), kUtf16Sample) / 2;
  if (pairs == 0) return -1;
  size_t nulFirst = 0;
  size_t nulSecond = 0;
  for (size_t i = 0; i < pairs; ++i) {
    nulFirst += bytes[2 * i] == '\0';
    nulSecond += bytes[2 * i + 1] == '\0';
  }
  const auto mostly = [pairs](size_t many, size_t few) { return 2 * many >= pairs && 8 * few <= many; };
  if (mostly(nulSecond, nulFirst)) return kCharsetUtf16LE;
  if (mostly(nulFirst, nulSecond)) return kCharsetUtf16BE;
  return -1;
}

}  // namespace

bool IsWideCharset(int charset) { return charset >= 8 && charset <= 11; }

DocumentEncoding EncodingOfDocument(std::string_view bytes, int charset) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {kCharsetUtf8, 3, true};
  if (bytes.starts_with("\xFF\xFE")) return {kCharsetUtf16LE, 2, true};
  if (bytes.starts_with("\xFE\xFF")) return {kCharsetUtf16BE, 2, true};
  if (IsDeclaredCharset(charset)) return {CharsetNumber(charset), 0, true};
  // Only a declaration names a web-only set.
  if (CharsetName(charset) == nullptr) return {-1, 0, false};
  if (!IsWideCharset(charset)) {
    const int utf16 = Utf16WithoutMark(bytes);
    if (utf16 >= 0) return {utf16, 0, true};
  }
  return {Utf8OrDefault(bytes, charset), 0, false};
}

}  // namespace Toveld

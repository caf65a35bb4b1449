#include "parsers/fennick/CharsetConverter.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "parsers/ParserContract.h"

namespace Toveld {
namespace {

// UTF-16 in the machine's order, so the bytes iconv writes are WChar units.
static_assert(std::endian::native == std::endian::little, "the converter writes little-endian UTF-16");
constexpr char kUtf16[] = "UTF-16LE";

constexpr WChar kReplacementCharacter = 0xFFFD;

}  // namespace

CharsetConverter::CharsetConverter(int charset) { Open(IconvCharsetName(charset)); }

CharsetConverter::CharsetConverter(std::string_view name) {
  const int charset = CharsetOfLabel(name);
  if (charset >= 0) {
    Open(IconvCharsetName(charset));
    return;
  }
  // glibc reads an empty name as the process locale's set, which must
  // never decide how a document reads.
  Open(name.empty() ? nullptr : std::string(name).c_str());
}

void CharsetConverter::Open(const char* iconvName) {
  iconv_t converter = iconvName ? ::iconv_open(kUtf16, iconvName) : reinterpret_cast<iconv_t>(-1);
  open_ = converter != reinterpret_cast<iconv_t>(-1);
  converter_ = converter;
}

CharsetConverter::~CharsetConverter() {
  if (open_) ::iconv_close(static_cast<iconv_t>(converter_));
}

size_t CharsetConverter::Convert(const char* data, size_t length, WChar* out, size_t capacity) {
  return Decode(&data, &length, out, capacity, false);
}

size_t CharsetConverter::Decode(const char** data, size_t* length, WChar* out, size_t capacity, bool more) {
  char* in = const_cast<char*>(*data);
  char* next = reinterpret_cast<char*>(out);
  size_t outLeft = capacity * sizeof(WChar);
  while (*length > 0) {
    if (::iconv(static_cast<iconv_t>(converter_), &in, length, &next, &outLeft) != static_cast<size_t>(-1)) break;
    // E2BIG: no room for the next character.
    if (errno != EILSEQ && errno != EINVAL) break;
    if (errno == EINVAL && more) break;
    // A byte that starts no character (or the start of one the input cuts
    // short) stands for one character that cannot be read.
    if (outLeft < sizeof(WChar)) break;
    std::memcpy(next, &kReplacementCharacter, sizeof(WChar));
    next += sizeof(WChar);
    outLeft -= sizeof(WChar);
    ++in;
    --*length;
  }
  *data = in;
  WChar* const first = out;
  WChar* const end = reinterpret_cast<WChar*>(next);
  // A NUL separates what stands around it; it never ends the text.
  std::replace(first, end, WChar{0}, WChar{u' '});
  return static_cast<size_t>(end - first);
}

}  // namespace Toveld

#include "parsers/fennick/CharsetConverter.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <string>

#include "parsers/ParserContract.h"

namespace Toveld {
namespace {

// UTF-16 in the machine's order, so the bytes iconv writes are WChar units.
static_assert(std::endian::native == std::endian::little, "the converter writes little-endian UTF-16");
constexpr char kUtf16[] = "UTF-16LE";

}  // namespace

CharsetConverter::CharsetConverter(int charset) { Open(IconvCharsetName(charset)); }

CharsetConverter::CharsetConverter(std::string_view name) {
  for (int charset = 0; charset < kCharsetCount; ++charset) {
    if (EqualsNoCase(name, CharsetTable[charset])) {
      Open(IconvCharsetName(charset));
      return;
    }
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
  char* in = const_cast<char*>(data);
  size_t inLeft = length;
  char* next = reinterpret_cast<char*>(out);
  size_t outLeft = capacity * sizeof(WChar);
  // Stops by itself at an invalid or incomplete sequence or a full output;
  // what was converted before stays in `out`.
  ::iconv(static_cast<iconv_t>(converter_), &in, &inLeft, &next, &outLeft);
  return capacity - outLeft / sizeof(WChar);
}

size_t CharsetConverter::ConvertSome(const char** data, size_t* length, WChar* out, size_t capacity, Stop* stop) {
  char* in = const_cast<char*>(*data);
  char* next = reinterpret_cast<char*>(out);
  size_t outLeft = capacity * sizeof(WChar);
  const size_t result = ::iconv(static_cast<iconv_t>(converter_), &in, length, &next, &outLeft);
  *data = in;
  if (result != static_cast<size_t>(-1)) {
    *stop = Stop::End;
  } else if (errno == EILSEQ) {
    *stop = Stop::Invalid;
  } else if (errno == EINVAL) {
    *stop = Stop::Incomplete;
  } else {
    *stop = Stop::Full;
  }
  return capacity - outLeft / sizeof(WChar);
}

}  // namespace Toveld

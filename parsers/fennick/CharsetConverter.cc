#include "parsers/fennick/CharsetConverter.h"

#include <iconv.h>

#include <bit>

#include "parsers/ParserContract.h"

namespace Toveld {
namespace {

// UTF-16 in the machine's order, so the bytes iconv writes are WChar units.
static_assert(std::endian::native == std::endian::little, "the converter writes little-endian UTF-16");
constexpr char kUtf16[] = "UTF-16LE";

}  // namespace

CharsetConverter::CharsetConverter(int charset) {
  const char* name = IconvCharsetName(charset);
  iconv_t converter = name ? ::iconv_open(kUtf16, name) : reinterpret_cast<iconv_t>(-1);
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

}  // namespace Toveld

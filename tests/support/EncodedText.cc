/*
 * Converts text through iconv into an output buffer sized in advance, then trims the buffer to
 * what was written.
 */
#include "tests/support/EncodedText.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace Toveld::Testing {

std::string EncodedIn(const char* set, const std::string& utf8) {
  iconv_t converter = iconv_open(set, "UTF-8");
  // iconv_open reports failure as -1 cast to iconv_t, not as null.
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "glibc has no converter to " << set;
    return std::string();
  }
  std::string bytes(utf8.size() * 8 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* out = bytes.data();
  size_t outLeft = bytes.size();
  if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
    ADD_FAILURE() << "the text cannot be written in " << set;
  }
  // A null input makes iconv write the closing shift sequence, which must be counted in outLeft
  // before the trim.
  iconv(converter, nullptr, nullptr, &out, &outLeft);
  iconv_close(converter);
  bytes.resize(bytes.size() - outLeft);
  return bytes;
}

}  // namespace Toveld::Testing

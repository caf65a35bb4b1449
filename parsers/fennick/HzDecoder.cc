#include "parsers/fennick/HzDecoder.h"

namespace Toveld {
namespace {

constexpr char kUnreadable = '\xFF';

bool IsGbByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

}  // namespace

void HzDecoder::Rewrite(const char** data, size_t* length, std::string& euc, bool more) {
  const char* in = *data;
  const char* const end = in + *length;
  while (in < end) {
    const unsigned char c = static_cast<unsigned char>(*in);
    if (c == '~') {
      if (in + 1 == end) {
        if (more) break;
        euc += inGb_ ? kUnreadable : '~';
        ++in;
        continue;
      }
      const char next = in[1];
      if (next == '~') {
        euc += '~';
      } else if (next == '\n') {
        // A line joined to the next: nothing.
      } else if (next == '{') {
        inGb_ = true;
      } else if (next == '}') {
        inGb_ = false;
      } else {
        // Not an escape: the '~' stands for itself in ASCII text; in GB
        // text it starts no pair. The next byte is read on its own.
        euc += inGb_ ? kUnreadable : '~';
        ++in;
        continue;
      }
      in += 2;
    } else if (c >= 0x80) {
      euc += kUnreadable;
      ++in;
    } else if (!inGb_ || !IsGbByte(c)) {
      if (c == '\n' || c == '\r') inGb_ = false;
      euc += static_cast<char>(c);
      ++in;
    } else if (in + 1 == end) {
      if (more) break;
      euc += kUnreadable;
      ++in;
    } else if (IsGbByte(static_cast<unsigned char>(in[1]))) {
      euc += static_cast<char>(c | 0x80);
      euc += static_cast<char>(in[1] | 0x80);
      in += 2;
    } else {
      euc += kUnreadable;
      ++in;
    }
  }
  *length -= static_cast<size_t>(in - *data);
  *data = in;
}

}  // namespace Toveld

// HzDecoder: HZ-GB-2312 (RFC 1843), which glibc has no converter for,
// rewritten as the EUC form of GB2312 that a GB converter reads.
//
// HZ is 7-bit: "~{" starts GB2312 text written as pairs of bytes 0x21 to
// 0x7E, "~}" ends it; "~~" is a '~' and "~" before a line feed joins two
// lines. Each pair becomes its EUC form (both bytes with 0x80 added). A
// byte that cannot stand where it does (a byte above 0x7F, a half pair, a
// '~' before another byte in GB text) becomes 0xFF, which no GB converter
// reads, so that it stands for one character that cannot be read. A line
// break ends GB text, so that a "~{" never closed loses one line at most.
// The shift state carries from one call to the next.
//
// Thread-safety: none; one per converter.
#pragma once

#include <cstddef>
#include <string>

namespace Toveld {

class HzDecoder {
 public:
  // Appends the EUC form of the `*length` bytes at `*data` to `euc` and
  // advances `*data` and `*length` past the bytes taken. With `more`, a
  // '~' or the first byte of a pair that the input ends with is left for
  // the bytes that follow.
  void Rewrite(const char** data, size_t* length, std::string& euc, bool more);

 private:
  bool inGb_ = false;
};

}  // namespace Toveld

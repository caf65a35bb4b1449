#include "parsers/fennick/CharsetConverter.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>

#include "parsers/ParserContract.h"

namespace Toveld {
namespace {

// UTF-16 in the machine's order, so the bytes iconv writes are WChar units.
static_assert(std::endian::native == std::endian::little, "the converter writes little-endian UTF-16");
constexpr char kUtf16[] = "UTF-16LE";

constexpr WChar kReplacementCharacter = 0xFFFD;

constexpr int kHzGb2312 = 16;
constexpr int kGb2312 = 15;

// The bytes iconv is handed after one it could not read; twice as many
// after each stretch it reads whole. A set whose converter works ahead of
// the character it stops at (UCS-4 and UTF-8 beyond U+10FFFF pass glibc's
// first step and fail its second) then repeats at most this much work for
// each bad byte.
constexpr size_t kWindowAfterError = 64;
// The most bytes iconv is handed at once, so that the room the text needs
// for them stays small.
constexpr size_t kLargestWindow = 64 * 1024;
// The most units a set makes of one byte: one for every set of the table
// and the web-only sets; four for a set named as glibc names it (TSCII
// writes a syllable of a byte). The output has room for this many a byte
// handed to iconv: some converters lose what they hold back when the
// output fills up.
constexpr size_t kUnitsOfAByteInANumberedSet = 1;
constexpr size_t kUnitsOfAByteInANamedSet = 4;

// Markup and white space as ASCII writes them; and the escapes and shifts
// of the 7-bit sets, which a set that reads ASCII everywhere reads as the
// characters they are made of.
constexpr std::string_view kMarkupSample = "<a href='x' b=\"y\">&#1;&amp;</a><!-- -->\t\r\n /=;#!?:.09AZaz";
constexpr std::string_view kShiftSample = "\x1B$B\x1B(B\x1B$)C\x0E\x0F~{~}+AGE-";

// The units of a set of fixed units wider than a byte.
size_t UnitBytesOf(int number) {
  switch (number) {
    case 8:
    case 10:
    case 11: return 2;
    case 9: return 4;
    default: return 1;
  }
}

// How the markup of the table's and the web-only sets reads, found once per
// set: 0 not yet, else the MarkupBytes value plus 1.
std::atomic<int> markupOfSet[kCharsetCount + kWebOnlyCharsetCount];

}  // namespace

CharsetConverter::CharsetConverter(int charset) { OpenSet(CharsetNumber(charset)); }

CharsetConverter::CharsetConverter(std::string_view name) {
  const int charset = CharsetOfLabel(name);
  if (charset >= 0) {
    OpenSet(charset);
    return;
  }
  // glibc reads an empty name as the process locale's set, which must
  // never decide how a document reads.
  Open(-1, name.empty() ? nullptr : std::string(name).c_str());
}

void CharsetConverter::OpenSet(int number) {
  if (number == kHzGb2312) {
    hz_ = std::make_unique<HzDecoder>();
    Open(number, IconvCharsetName(kGb2312));
  } else {
    Open(number, IconvCharsetName(number));
  }
}

void CharsetConverter::Open(int number, const char* iconvName) {
  iconv_t converter = iconvName ? ::iconv_open(kUtf16, iconvName) : reinterpret_cast<iconv_t>(-1);
  open_ = converter != reinterpret_cast<iconv_t>(-1);
  converter_ = converter;
  number_ = number;
  if (iconvName) iconvName_ = iconvName;
  unitBytes_ = UnitBytesOf(number);
  mostUnitsOfAByte_ = number >= 0 ? kUnitsOfAByteInANumberedSet : kUnitsOfAByteInANamedSet;
}

CharsetConverter::~CharsetConverter() {
  if (open_) ::iconv_close(static_cast<iconv_t>(converter_));
}

CharsetConverter::MarkupBytes CharsetConverter::HowMarkupReads() const {
  const bool numbered = number_ >= 0 && number_ < kCharsetCount + kWebOnlyCharsetCount;
  if (numbered) {
    const int known = markupOfSet[number_].load(std::memory_order_relaxed);
    if (known != 0) return static_cast<MarkupBytes>(known - 1);
  }
  const auto readsAsItself = [this](std::string_view sample) {
    // A converter of its own: this one's shift state stays as it is.
    const std::unique_ptr<CharsetConverter> fresh = Fresh();
    WString text;
    if (fresh->IsOpen()) fresh->Convert(sample.data(), sample.size(), text);
    return std::equal(text.begin(), text.end(), sample.begin(), sample.end(),
                      [](WChar unit, char byte) { return unit == static_cast<unsigned char>(byte); });
  };
  const MarkupBytes markup = !readsAsItself(kMarkupSample)  ? MarkupBytes::kOther
                             : !readsAsItself(kShiftSample) ? MarkupBytes::kAsciiUntilShifted
                                                            : MarkupBytes::kAscii;
  if (numbered) markupOfSet[number_].store(static_cast<int>(markup) + 1, std::memory_order_relaxed);
  return markup;
}

std::unique_ptr<CharsetConverter> CharsetConverter::Fresh() const {
  return number_ >= 0 ? std::make_unique<CharsetConverter>(number_)
                      : std::make_unique<CharsetConverter>(std::string_view(iconvName_));
}

void CharsetConverter::Convert(const char* data, size_t length, WString& text) {
  Decode(&data, &length, text, false);
}

void CharsetConverter::Decode(const char** data, size_t* length, WString& text, bool more) {
  if (hz_) {
    rewritten_.clear();
    hz_->Rewrite(data, length, rewritten_, more);
    const char* euc = rewritten_.data();
    size_t left = rewritten_.size();
    DecodeWithIconv(&euc, &left, text, false);
  } else {
    DecodeWithIconv(data, length, text, more);
  }
}

void CharsetConverter::Produced(size_t room, size_t outLeft, WString& text) {
  const size_t produced = room - outLeft / sizeof(WChar);
  // A NUL separates what stands around it; it never ends the text.
  std::replace(scratch_.get(), scratch_.get() + produced, WChar{0}, WChar{u' '});
  text.append(scratch_.get(), produced);
}

void CharsetConverter::DecodeWithIconv(const char** data, size_t* length, WString& text, bool more) {
  const iconv_t converter = static_cast<iconv_t>(converter_);
  char* in = const_cast<char*>(*data);
  size_t left = *length;
  size_t window = kLargestWindow;
  // The units go through a buffer of the converter's own, whose room is
  // never cleared, then onto the text.
  const auto makeRoom = [this](size_t units) {
    if (scratchUnits_ >= units) return;
    scratch_ = std::make_unique_for_overwrite<WChar[]>(units);
    scratchUnits_ = units;
  };
  while (left > 0) {
    const size_t offered = std::min(window, left);
    size_t offeredLeft = offered;
    const size_t room = mostUnitsOfAByte_ * offered + 2;
    makeRoom(room);
    char* out = reinterpret_cast<char*>(scratch_.get());
    size_t outLeft = room * sizeof(WChar);
    const size_t result = ::iconv(converter, &in, &offeredLeft, &out, &outLeft);
    if (result != static_cast<size_t>(-1)) {
      Produced(room, outLeft, text);
      left -= offered;
      window = std::min(2 * window, kLargestWindow);
      continue;
    }
    const int error = errno;
    // Before a byte it cannot read, iconv has often written nothing.
    if (outLeft != room * sizeof(WChar)) Produced(room, outLeft, text);
    left -= offered - offeredLeft;
    // E2BIG: a set that makes more units of a byte than the room allows.
    if (error == E2BIG) continue;
    if (error == EINVAL && offeredLeft < left) {
      // The window, not the input, cuts the character short.
      window = 2 * offered;
      continue;
    }
    if (error != EILSEQ && error != EINVAL) break;
    if (error == EINVAL && more) break;
    // A byte that starts no character (or the start of one the input cuts
    // short) stands for one character that cannot be read.
    text += kReplacementCharacter;
    const size_t skipped = std::min(unitBytes_, left);
    in += skipped;
    left -= skipped;
    window = kWindowAfterError;
  }
  if (left == 0 && !more) {
    // The end of the text: a character a set holds back, to see whether the
    // next byte combines with it (TSCII), is written now.
    constexpr size_t kRoom = 16;
    makeRoom(kRoom);
    char* out = reinterpret_cast<char*>(scratch_.get());
    size_t outLeft = kRoom * sizeof(WChar);
    if (::iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1)) Produced(kRoom, outLeft, text);
  }
  *data = in;
  *length = left;
}

}  // namespace Toveld

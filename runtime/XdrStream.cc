/*
 * Turns numbers, booleans and strings into 32-bit words and back. Reads go through ReadWord and
 * writes through PutWord, the two places that call the buffer and set state bits, so one failure
 * stops later calls until the state is cleared. Numbers are byte-swapped in ReadU32 and WriteU32;
 * string bytes skip the swap and keep their memory order. ReadString gathers bytes up to the
 * terminator, then DecodeWhatFits trims the text to what the same bound can carry back.
 */
#include "runtime/XdrStream.h"

#include <arpa/inet.h>

#include <cstring>

#include "runtime/Utf8.h"

namespace Util {

bool iXDR_Stream::ReadWord(uint32_t& word) {
  word = 0;
  if (!Good()) return false;
  try {
    if (buffer_->GetWord(word)) return true;
  } catch (...) {
    // Marked bad before the rethrow, so a caller that catches the error and reads on gets false
    // without another buffer call.
    state_ |= kBad;
    throw;
  }
  state_ |= kEndOfData | kFailure;
  return false;
}

bool iXDR_Stream::ReadWords(uint32_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!ReadWord(words[i])) return false;
  }
  return true;
}

bool iXDR_Stream::ReadU32(uint32_t& value) {
  const bool ok = ReadWord(value);
  value = ntohl(value);
  return ok;
}

bool iXDR_Stream::ReadInt(int32_t& value) {
  uint32_t word;
  const bool ok = ReadU32(word);
  value = static_cast<int32_t>(word);
  return ok;
}

bool iXDR_Stream::ReadU64(uint64_t& value) {
  uint32_t high = 0;
  uint32_t low = 0;
  const bool ok = ReadU32(high) && ReadU32(low);
  // High 1 and low 2 give 0x100000002. If the second word is missing, the half already read is
  // discarded.
  value = ok ? (static_cast<uint64_t>(high) << 32) | low : 0;
  return ok;
}

bool iXDR_Stream::ReadBool(bool& value) {
  uint32_t word;
  const bool ok = ReadU32(word);
  // A word of 2 stores false yet returns true: the result tells only whether a word arrived.
  value = word == 1;
  return ok;
}

namespace {

constexpr size_t kMaxStringBytes = iXDR_Stream::kMaxStringBytes;

// The kept bytes of a string whose later bytes were dropped, without the
// sequence the bound cut through (the whole of its lead and continuations).
size_t WithoutCutSequence(const char* bytes, size_t length) {
  // Walks back over continuation bytes to the byte before them. With length 5 and the end E2 82,
  // lead stops at 4; E2 needs 3 bytes, only 2 are there, so the result is 3.
  size_t lead = length;
  while (lead > 0 && length - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return length;
  const auto first = static_cast<unsigned char>(bytes[lead - 1]);
  const size_t needed = first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF8 ? 4 : 1;
  return length - (lead - 1) < needed ? lead - 1 : length;
}

// The decoded text, cut after its last character whose written form (3
// bytes a surrogate unit) still fits the bound, never between the two
// units of a pair.
void DecodeWhatFits(const char* bytes, size_t length, bool cut, WString& text) {
  Toveld::AppendUTF8(bytes, cut ? WithoutCutSequence(bytes, length) : length, text);
  size_t written = 0;
  size_t keep = 0;
  // 1000 four-byte sequences arrive as 4000 bytes but become 2000 units, 6000 bytes when written.
  // The loop keeps 1365 units (4095 bytes), the last a high half, so the pair check below leaves
  // 1364.
  while (keep < text.size() && written + Toveld::Utf8LengthOfUnit(text[keep]) <= kMaxStringBytes) {
    written += Toveld::Utf8LengthOfUnit(text[keep++]);
  }
  const auto isHigh = [](WChar unit) { return (unit & 0xFC00) == 0xD800; };
  const auto isLow = [](WChar unit) { return (unit & 0xFC00) == 0xDC00; };
  if (keep < text.size() && keep > 0 && isHigh(text[keep - 1]) && isLow(text[keep])) --keep;
  text.resize(keep);
}

}  // namespace

bool iXDR_Stream::ReadString(WString& text) {
  text.clear();
  char kept[kMaxStringBytes];
  size_t length = 0;
  bool cut = false;
  bool ended = false;
  try {
    while (!ended) {
      uint32_t word;
      if (!ReadWord(word)) break;
      char bytes[4];
      std::memcpy(bytes, &word, 4);
      for (char b : bytes) {
        if (b == 0) {
          // The rest of this word is padding; leaving it unread here puts the next read on a fresh
          // word.
          ended = true;
          break;
        }
        if (length < kMaxStringBytes) {
          kept[length++] = b;
        } else {
          cut = true;
        }
      }
    }
  } catch (...) {
    DecodeWhatFits(kept, length, cut, text);
    throw;
  }
  DecodeWhatFits(kept, length, cut, text);
  return ended;
}

bool iXDR_Stream::ReadNullableString(std::unique_ptr<WString>& text) {
  text.reset();
  uint32_t marker;
  // Good() answers for both cases: false after a failed read, true for a null string.
  if (!ReadU32(marker) || marker == 1) return Good();
  text = std::make_unique<WString>();
  return ReadString(*text);
}

bool oXDR_Stream::PutWord(uint32_t word) {
  if (!Good()) return false;
  try {
    if (buffer_->PutWord(word)) return true;
  } catch (...) {
    state_ |= kBad;
    throw;
  }
  state_ |= kBad;
  return false;
}

bool oXDR_Stream::WriteWords(const uint32_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!PutWord(words[i])) return false;
  }
  return Good();
}

bool oXDR_Stream::WriteU32(uint32_t value) { return PutWord(htonl(value)); }

bool oXDR_Stream::WriteU64(uint64_t value) {
  return WriteU32(static_cast<uint32_t>(value >> 32)) && WriteU32(static_cast<uint32_t>(value));
}

bool oXDR_Stream::WriteBytes(const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    uint32_t word = 0;
    const size_t n = count < 4 ? count : 4;
    // Five bytes make two words, the second holding one byte and three 0s, so data split over
    // several calls must be split at multiples of 4.
    std::memcpy(&word, p, n);
    if (!PutWord(word)) return false;
    p += n;
    count -= n;
  }
  return Good();
}

bool oXDR_Stream::WriteString(WStringView text) {
  // Whole words go out as soon as 16 bytes are staged; a unit adds at most
  // 3 bytes, and the final 0 byte one more.
  char staged[16 + 3 + 1];
  size_t length = 0;
  for (WChar unit : text) {
    if (unit == 0) break;
    length += Toveld::EncodeUtf8(unit, staged + length);
    if (length > 16) {
      if (!WriteBytes(staged, 16)) return false;
      std::memmove(staged, staged + 16, length - 16);
      length -= 16;
    }
  }
  staged[length++] = 0;
  return WriteBytes(staged, length);
}

bool oXDR_Stream::WriteCString(const WChar* text) { return WriteString(WStringView(text)); }

}  // namespace Util

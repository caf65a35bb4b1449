/*
 * Stores one document's sentence texts as a table of 4-byte end offsets followed by their UTF-8
 * bytes, and reads them back one at a time or copies the record whole. Offsets count from the
 * start of the record, so CopyTo can write the table unchanged at a new place. A text begins where
 * the one before it ends, the first right after the table.
 */
#include "index/SentenceTexts.h"

#include <algorithm>

#include "index/CorruptFile.h"
#include "runtime/Utf8.h"

namespace Toveld {

uint64_t WriteSentenceTexts(OutputStream& out, std::span<const WStringView> sentences) {
  if (sentences.empty()) return 0;
  uint64_t end = 4 * sentences.size();
  for (WStringView text : sentences) {
    // Ends are computed before any text is converted, so this sum must match what WideToUtf8
    // produces. "abc" and "de" start from 8 and give ends 11 and 13; 13 is also the record's size.
    for (WChar c : text) end += Utf8LengthOfUnit(c);
    out.WriteInt(static_cast<int32_t>(end));
  }
  std::string bytes;
  for (WStringView text : sentences) {
    bytes.clear();
    WideToUtf8(text, bytes);
    out.WriteBytes(bytes.data(), bytes.size());
  }
  return end;
}

void SentenceTextsRecord::Read(InputStream& in, uint64_t offset, int32_t bodySentenceCount) {
  offset_ = offset;
  ends_.clear();
  if (bodySentenceCount <= 0) return;
  in.Seek(offset);
  const uint64_t count = static_cast<uint64_t>(bodySentenceCount);
  CheckCountFits(in, count, 4);
  ends_.resize(count);
  // Starting from the table's size keeps the first text from overlapping the table. Equal ends are
  // valid and mean an empty text.
  uint64_t previous = 4 * count;
  for (uint32_t& end : ends_) {
    end = static_cast<uint32_t>(in.ReadInt());
    if (end < previous) ThrowCorruptFile(in);
    previous = end;
  }
  // `offset` is compared first because the unsigned subtraction would wrap if it lay past the end
  // of the file.
  if (offset > in.Length() || previous > in.Length() - offset) ThrowCorruptFile(in);
}

void SentenceTextsRecord::CopyTo(InputStream& in, OutputStream& out, std::vector<uint8_t>& buffer) const {
  if (ends_.empty()) return;
  for (uint32_t end : ends_) out.WriteInt(static_cast<int32_t>(end));
  uint64_t left = ends_.back() - TextStart(0);
  in.Seek(offset_ + TextStart(0));
  buffer.resize(kCopyChunkSize);
  while (left > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, kCopyChunkSize));
    in.ReadBytes(buffer.data(), chunk);
    out.WriteBytes(buffer.data(), chunk);
    left -= chunk;
  }
}

SentenceTextSpan SentenceTextsRecord::LocateText(InputStream& in, uint64_t offset, int32_t bodySentenceCount,
                                                 int32_t i) {
  const uint64_t header = 4 * static_cast<uint64_t>(bodySentenceCount);
  uint64_t start = header;
  // Reads at most two table entries instead of the whole table. For a record at 100 with 3
  // sentences and i = 1, it reads the entries at 100 and 104; ends 15 and 20 give the span 115 to
  // 120.
  if (i > 0) {
    in.Seek(offset + 4 * static_cast<uint64_t>(i - 1));
    start = static_cast<uint32_t>(in.ReadInt());
  } else {
    in.Seek(offset);
  }
  const uint64_t end = static_cast<uint32_t>(in.ReadInt());
  if (start < header || end < start || offset > in.Length() || end > in.Length() - offset) ThrowCorruptFile(in);
  return SentenceTextSpan{offset + start, offset + end};
}

std::string SentenceTextsRecord::ReadTextBytes(InputStream& in, int32_t i) const {
  const uint32_t start = TextStart(i);
  std::string bytes(TextEnd(i) - start, '\0');
  in.Seek(offset_ + start);
  in.ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace Toveld

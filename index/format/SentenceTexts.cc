/*
 * Writes, checks, locates and copies the record of a document's body sentence texts. The writer
 * puts the end offsets before the texts. Read loads those offsets and remembers the record's
 * position, and ReadTextBytes and CopyTo later seek from that state on the stream given to them.
 * LocateText keeps no state and reads just the bounds of one text.
 */
#include "index/format/SentenceTexts.h"

#include <algorithm>

#include "index/format/CorruptFile.h"
#include "runtime/Utf8.h"

namespace Toveld {

uint64_t WriteSentenceTexts(OutputStream& out, std::span<const WStringView> sentences) {
  if (sentences.empty()) return 0;
  // Ends count from the record start, so the sum begins at the header's size. Two texts of 3 and 5
  // bytes give 8, then the Ints 11 and 16, and 16 is returned.
  uint64_t end = 4 * sentences.size();
  for (WStringView text : sentences) {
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

namespace {

// The Ints before text 0 of a record of n body texts: n, or n + 2 in
// version 0 (the title's bounds first).
uint64_t HeaderInts(int32_t version, uint64_t n) { return version == 0 ? n + 2 : n; }

}  // namespace

void SentenceTextsRecord::Read(InputStream& in, uint64_t offset, int32_t bodySentenceCount, int32_t version) {
  offset_ = offset;
  ends_.clear();
  textsStart_ = 0;
  if (bodySentenceCount <= 0) return;
  in.Seek(offset);
  const uint64_t count = static_cast<uint64_t>(bodySentenceCount);
  const uint64_t ints = HeaderInts(version, count);
  in.CheckCount(ints, 4);
  // Starting from the header's size makes the first comparison below refuse a text that begins
  // inside the header.
  uint64_t previous = 4 * ints;
  if (version == 0) {
    // The title's bounds: its start is not needed, its end is text 0's start.
    in.ReadInt();
    const uint32_t start = static_cast<uint32_t>(in.ReadInt());
    if (start < previous) ThrowCorruptFile(in);
    previous = start;
  }
  textsStart_ = static_cast<uint32_t>(previous);
  ends_.resize(count);
  for (uint32_t& end : ends_) {
    end = static_cast<uint32_t>(in.ReadInt());
    if (end < previous) ThrowCorruptFile(in);
    previous = end;
  }
  // The offset is compared first, so the subtraction cannot wrap below zero.
  if (offset > in.Length() || previous > in.Length() - offset) ThrowCorruptFile(in);
}

void SentenceTextsRecord::CopyTo(InputStream& in, OutputStream& out, std::vector<uint8_t>& buffer) const {
  if (ends_.empty()) return;
  // The current form's texts start right after its n Ints; a version-0
  // record also drops its two title Ints and the title's text.
  const uint32_t header = static_cast<uint32_t>(4 * ends_.size());
  // Example: a version-0 record with two texts starting at 21 and ending at 24 and 29 gets a new
  // header of 8 bytes and the Ints 11 and 16.
  for (uint32_t end : ends_) out.WriteInt(static_cast<int32_t>(end - textsStart_ + header));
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
                                                 int32_t i, int32_t version) {
  const uint64_t header = 4 * HeaderInts(version, static_cast<uint64_t>(bodySentenceCount));
  uint64_t start = header;
  if (version == 0) {
    // Int i + 1 is the start of text i, and the read after the branches takes the Int that follows
    // it as the end.
    in.Seek(offset + 4 * (static_cast<uint64_t>(i) + 1));
    start = static_cast<uint32_t>(in.ReadInt());
  } else if (i > 0) {
    in.Seek(offset + 4 * static_cast<uint64_t>(i - 1));
    start = static_cast<uint32_t>(in.ReadInt());
  } else {
    // Text 0 has no earlier Int to start from: it starts at the header's end, and Int 0 is its
    // end.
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

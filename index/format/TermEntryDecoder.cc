#include "index/format/TermEntryDecoder.h"

#include <algorithm>

#include "index/format/CorruptFile.h"

namespace Toveld {

namespace {

// Reads past one VLong, of any length as ReadVLong accepts it.
void SkipVLong(InputStream& in) {
  while (in.ReadByte() >= 0x80) {
  }
}

}  // namespace

TermEntryDecoder::TermEntryDecoder(Ref<InputStream> input, bool withId1Offset, bool withPostingsOffsets)
    : input_(std::move(input)), withId1Offset_(withId1Offset), withPostingsOffsets_(withPostingsOffsets) {}

void TermEntryDecoder::SetBase(const std::string& termBytes, const TermInfo& info, uint64_t id1Offset) {
  term_ = termBytes;
  info_ = info;
  id1Offset_ = id1Offset;
}

bool TermEntryDecoder::Next() {
  InputStream& in = *input_;
  const uint32_t prefix = in.ReadVInt();
  if (prefix == 0xFFFFFFFFu) {
    term_.clear();
    return false;
  }
  if (prefix > term_.size()) ThrowCorruptFile(in);
  const uint32_t suffix = in.ReadCount(1);
  term_.resize(prefix + static_cast<size_t>(suffix));
  in.ReadBytes(term_.data() + prefix, suffix);
  ReadEntryNumbers();
  return true;
}

void TermEntryDecoder::ReadEntryNumbers() {
  InputStream& in = *input_;
  const uint32_t docFreq = in.ReadVInt();
  if (docFreq > 0x7FFFFFFFu) ThrowCorruptFile(in);
  info_.docFreq = static_cast<int32_t>(docFreq);
  if (withPostingsOffsets_) {
    info_.frqOffset += in.ReadVLong();
    info_.prxOffset += in.ReadVLong();
  } else {
    SkipVLong(in);
    SkipVLong(in);
  }
  if (withId1Offset_) id1Offset_ += in.ReadVLong();
}

bool TermEntryDecoder::SeekNotBelow(const std::string& key) {
  InputStream& in = *input_;
  // The length of the term before, and how many leading bytes it shares
  // with `key`; that term is below `key`.
  size_t length = term_.size();
  size_t matched = 0;
  while (matched < length && matched < key.size() && term_[matched] == key[matched]) ++matched;
  std::string suffixBytes;
  for (;;) {
    const uint32_t prefix = in.ReadVInt();
    if (prefix == 0xFFFFFFFFu) {
      term_.clear();
      return false;
    }
    if (prefix > length) ThrowCorruptFile(in);
    const uint32_t suffix = in.ReadCount(1);
    length = prefix + static_cast<size_t>(suffix);
    if (prefix > matched) {
      // The term keeps the byte at which the one before fell below `key`.
      in.Seek(in.Position() + suffix);
    } else {
      // The term's first `prefix` bytes are the key's: compare the rest.
      suffixBytes.resize(suffix);
      in.ReadBytes(suffixBytes.data(), suffix);
      const size_t rest = key.size() - prefix;
      const size_t common = std::min<size_t>(suffix, rest);
      size_t same = 0;
      while (same < common && suffixBytes[same] == key[prefix + same]) ++same;
      matched = prefix + same;
      const bool above = same < common
                             ? static_cast<uint8_t>(suffixBytes[same]) > static_cast<uint8_t>(key[prefix + same])
                             : suffix >= rest;
      if (above) {
        term_.assign(key, 0, prefix);
        term_ += suffixBytes;
        ReadEntryNumbers();
        return true;
      }
    }
    ReadEntryNumbers();
  }
}

int32_t ReadTermCount(InputStream& input) {
  const int32_t count = input.ReadInt();
  if (count < 0) ThrowCorruptFile(input);
  return count;
}

}  // namespace Toveld

#include "index/format/TermEntryDecoder.h"

#include "index/format/CorruptFile.h"

namespace Toveld {

TermEntryDecoder::TermEntryDecoder(Ref<InputStream> input, bool withId1Offset)
    : input_(std::move(input)), withId1Offset_(withId1Offset) {}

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
  const uint32_t suffix = in.ReadVInt();
  CheckCountFits(in, suffix, 1);
  term_.resize(prefix + static_cast<size_t>(suffix));
  in.ReadBytes(term_.data() + prefix, suffix);
  const uint32_t docFreq = in.ReadVInt();
  if (docFreq > 0x7FFFFFFFu) ThrowCorruptFile(in);
  info_.docFreq = static_cast<int32_t>(docFreq);
  info_.frqOffset += in.ReadVLong();
  info_.prxOffset += in.ReadVLong();
  if (withId1Offset_) id1Offset_ += in.ReadVLong();
  return true;
}

int32_t ReadTermCount(InputStream& input) {
  const int32_t count = input.ReadInt();
  if (count < 0) ThrowCorruptFile(input);
  return count;
}

}  // namespace Toveld

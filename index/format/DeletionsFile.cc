#include "index/format/DeletionsFile.h"

#include <bit>

#include "index/format/CorruptFile.h"
#include "index/format/LittleEndian.h"

namespace Toveld {

namespace {

// The bits of word `word` that stand for documents of a segment of
// documentCount documents.
uint32_t SegmentBitsOf(uint32_t word, int32_t documentCount) {
  const int64_t below = static_cast<int64_t>(documentCount) - static_cast<int64_t>(word) * 32;
  if (below >= 32) return ~uint32_t{0};
  return below <= 0 ? 0 : (uint32_t{1} << below) - 1;
}

}  // namespace

void WriteDeletions(OutputStream& out, int32_t deletedCount, std::span<const uint32_t> words) {
  out.WriteInt(deletedCount);
  out.WriteInt(static_cast<int32_t>(words.size()));
  for (uint32_t word : words) WriteLE32(out, word);
}

Deletions ReadDeletions(InputStream& in, int32_t documentCount) {
  Deletions result;
  result.deletedCount = in.ReadInt();
  const uint32_t stored = static_cast<uint32_t>(in.ReadInt());
  const size_t allocated = DeletionWordCount(documentCount);
  if (result.deletedCount < 0 || result.deletedCount > documentCount || stored > allocated) ThrowCorruptFile(in);
  in.CheckCount(stored, 4);
  result.words.assign(allocated, 0);
  int64_t deleted = 0;
  for (uint32_t i = 0; i < stored; ++i) {
    uint8_t bytes[4];
    in.ReadBytes(bytes, sizeof bytes);
    result.words[i] = GetLE32(bytes);
    deleted += std::popcount(result.words[i] & SegmentBitsOf(i, documentCount));
  }
  // The segment's live count is taken from the stored count: one that
  // disagrees with the bits would hide documents from a rebalance or count
  // deleted ones as live.
  if (deleted != result.deletedCount) ThrowCorruptFile(in);
  return result;
}

}  // namespace Toveld

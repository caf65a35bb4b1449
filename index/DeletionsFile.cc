/*
 * Writes the deleted count, the number of words and the words in little-endian order, and reads
 * them back sized for the caller's document count.
 */
#include "index/DeletionsFile.h"

#include "index/CorruptFile.h"
#include "index/LittleEndian.h"

namespace Toveld {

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
  // A negative word count turns into a huge unsigned number, so the comparison with `allocated`
  // rejects it too.
  if (result.deletedCount < 0 || result.deletedCount > documentCount || stored > allocated) ThrowCorruptFile(in);
  CheckCountFits(in, stored, 4);
  // Words the file does not hold stay 0.
  result.words.assign(allocated, 0);
  for (uint32_t i = 0; i < stored; ++i) {
    uint8_t bytes[4];
    in.ReadBytes(bytes, sizeof bytes);
    result.words[i] = GetLE32(bytes);
  }
  return result;
}

}  // namespace Toveld

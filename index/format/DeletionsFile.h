// DeletionsFile: a segment's deleted documents, the ".del" file.
//
//   Int deletedCount
//   Int wordCount
//   wordCount bitmap words, each least significant byte first; bit (d & 31)
//   of word (d >> 5) is set when document d is deleted.
// The two Ints are most significant byte first (stream Ints); the words are
// raw little-endian. A segment of documentCount documents writes
// (documentCount + 32) >> 5 words (one more than needed when documentCount
// is a multiple of 32).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"

namespace Toveld {

// The bitmap words of a segment of that many documents.
inline size_t DeletionWordCount(int32_t documentCount) {
  return static_cast<size_t>((static_cast<int64_t>(documentCount) + 32) >> 5);
}

void WriteDeletions(OutputStream& out, int32_t deletedCount, std::span<const uint32_t> words);

struct Deletions {
  int32_t deletedCount = 0;
  // DeletionWordCount(documentCount) words.
  std::vector<uint32_t> words;
};

// Reads the file at the stream's position for a segment of documentCount
// documents (REQUIRES documentCount >= 0, checked against the segment's
// document records). A stored word count above the bitmap of the segment or
// a deleted count outside 0..documentCount raises 15 (the file does not
// belong to the segment; nothing is read into memory beyond the bitmap),
// and so does a deleted count other than the number of the segment's
// documents whose bit is set (bits past the last document are not
// counted); stream errors pass through. The error names the stream's file.
Deletions ReadDeletions(InputStream& in, int32_t documentCount);

}  // namespace Toveld

// SentenceTexts: a document's body sentence texts, its record in the
// segment's ".dsn" file (passages).
//
// Record of a document with n = B - 1 body sentences (sentences 2 to B), at
// the document's dsnOffset:
//   n Ints: Int i is the offset from the record start at which text i (the
//           text of sentence i + 2) ends; the last is the record's size.
//   the UTF-8 of texts 0 to n - 1, back to back. Text i runs from Int i - 1
//   (for i = 0 from 4 x n, the header's size) to Int i.
// A document without body sentences has an empty record (nothing written).
// Text is the UTF-8 form of each 16-bit unit, as the stream String writes
// it (a surrogate is its own 3-byte sequence).
//
// Version-0 segments (read, never written) keep the title's text too: their
// record has n + 2 Ints, Int 0 and Int 1 bounding the title's text and text
// i running from Int i + 1 to Int i + 2, all offsets from the record start.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "index/format/SegmentFormat.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

// Writes the record of these body sentences; nothing when there are none.
// Returns the bytes written.
uint64_t WriteSentenceTexts(OutputStream& out, std::span<const WStringView> sentences);

// Where one text lies, as offsets in the file.
struct SentenceTextSpan {
  uint64_t start = 0;
  uint64_t end = 0;
};

// Reads the header of one document's record and locates its texts.
class SentenceTextsRecord {
 public:
  // Text i (0 <= i < bodySentenceCount) of the record at `offset` in a
  // segment of format `version`, reading only the Ints that bound it. Raises
  // 15 when they start inside the header, decrease or run past the file;
  // stream errors pass through.
  static SentenceTextSpan LocateText(InputStream& in, uint64_t offset, int32_t bodySentenceCount, int32_t i,
                                     int32_t version = kSegmentFormatVersion);

  // Reads the Ints of the record at `offset` in a segment of format
  // `version`. Raises 15 when they do not fit the file, decrease, start
  // inside the header or run past the file; stream errors pass through.
  void Read(InputStream& in, uint64_t offset, int32_t bodySentenceCount, int32_t version = kSegmentFormatVersion);

  int32_t Count() const { return static_cast<int32_t>(ends_.size()); }
  // Text i (0 <= i < Count()) as offsets from the record start.
  uint32_t TextStart(int32_t i) const { return i == 0 ? textsStart_ : ends_[static_cast<size_t>(i - 1)]; }
  uint32_t TextEnd(int32_t i) const { return ends_[static_cast<size_t>(i)]; }
  // The UTF-8 bytes of text i, read from the stream.
  std::string ReadTextBytes(InputStream& in, int32_t i) const;
  // Copies the whole record from the stream to `out` in the current form
  // (its offsets are relative to its start, so it can go anywhere in
  // another ".dsn"; a version-0 record loses its title Ints and text, and
  // its offsets move down by what it lost), the texts in chunks of at most
  // kCopyChunkSize bytes through `buffer`. Stream errors pass through.
  static constexpr size_t kCopyChunkSize = 32768;
  void CopyTo(InputStream& in, OutputStream& out, std::vector<uint8_t>& buffer) const;

 private:
  uint64_t offset_ = 0;
  // Where text 0 starts: after the n Ints (after the title's text in
  // version 0).
  uint32_t textsStart_ = 0;
  std::vector<uint32_t> ends_;
};

}  // namespace Toveld

// SegmentFormat: the format parameters of a segment and the two places that
// record them, the ".frq" header and the "version" sub-file of ".ddi".
//
//   ".frq" header:  Int version, VInt skipInterval, VInt payloadSize
//   "version":      Int version, Int documentCount, Int skipInterval,
//                   Int payloadSize (16 bytes)
//
// Every segment written here has version 8 and skip interval 10; the payload
// size is the collection's extra data size (bytes stored with every word
// occurrence). Older segments record these in the legacy file N + ".ver":
//   Int version, Int skipInterval, and from version 3 on Int payloadSize
//   (0 before).
//
// The decoders raise 15 (CorruptFile.h) for a skip interval below 1, a
// payload size outside 0..kMaxPayloadSize or a negative document count, so
// that no later reader sizes a buffer by them; stream errors pass through.
#pragma once

#include <cstdint>

#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr int32_t kSegmentFormatVersion = 8;
inline constexpr int32_t kSkipInterval = 10;
// The skip interval of segments without skip data.
inline constexpr int32_t kNoSkipInterval = 0x7fffffff;
inline constexpr uint64_t kVersionSubFileLength = 16;

struct SegmentFormat {
  int32_t version = kSegmentFormatVersion;
  int32_t skipInterval = kSkipInterval;
  int32_t payloadSize = 0;
};

// Whether a term's postings are cut into skip blocks: always from version 1
// to 6, from version 7 on only for lists of at least skipInterval postings,
// never before version 1.
inline bool TermHasSkipData(const SegmentFormat& format, int32_t docFreq) {
  if (format.version <= 0) return false;
  if (format.version <= 6) return true;
  return docFreq >= format.skipInterval;
}

// Writes the current ".frq" header (version 8, skip interval 10).
void WriteFrqHeader(OutputStream& frq, int32_t payloadSize);
// Reads a ".frq" header from the stream's position.
SegmentFormat ReadFrqHeader(InputStream& frq);

struct SegmentVersion {
  SegmentFormat format;
  int32_t documentCount = 0;
};

// Writes the 16 bytes of the current "version" sub-file.
void WriteVersionSubFile(OutputStream& out, int32_t documentCount, int32_t payloadSize);
// Reads a "version" sub-file from the stream's position.
SegmentVersion ReadVersionSubFile(InputStream& in);
// The document count that segment `name`'s ".ddi" in `directory` records,
// read outside the directory's table of shared files (12 when there is no
// ".ddi", 15 when it is damaged).
int32_t ReadSegmentDocumentCount(Directory& directory, const WString& name);

// Reads a legacy ".ver" file from the stream's position.
SegmentFormat ReadLegacyVersionFile(InputStream& in);

// Raises 15, with a text naming the file and the size, when a payload size
// read from `fileName` is outside 0..kMaxPayloadSize: the postings readers
// hold one occurrence's payload in a buffer of that size.
void CheckPayloadSize(const WString& fileName, int32_t payloadSize);

}  // namespace Toveld

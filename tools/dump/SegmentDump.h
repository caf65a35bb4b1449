// SegmentDump: readable text of what a segment holds, for tests that compare
// two segments (a merged segment against the same documents merged another
// way), for failure messages and for the segment_dump program.
//
//   EXPECT_EQ(DumpPostings(*dir, u"en5"), DumpPostings(*dir, u"en9"));
//
// Each dump reads through the index's own readers and decoders, one line
// per term, document or row, so a difference points at its place:
//   DumpPostings    every term in dictionary order with its document
//                   frequency and postings (all, or the first few):
//                   positions, sentence numbers and payload bytes, decoded
//                   with the layout checks of PostingsDecoder (documents
//                   held to the count in the segment's ".ddi", if any)
//   DumpStoredData  per document: sentence count, title length, stored
//                   attributes, sort columns by name, context, sentence
//                   texts and stored words
//   DumpDimensions  per document the values of its dimension row, then the
//                   rows with their counts
//   DumpFingerprints  the URL and content fingerprint tables in file order
//   DumpDeletions   the deleted documents
//   DumpSegmentFiles  the segment's files in the directory with their sizes
// A file or table the segment lacks shows as one line saying so. Errors of
// the readers (12 missing file, 13 read error, 15 damaged file) pass to the
// caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {

class Segment;

inline constexpr int32_t kAllPostings = -1;

// With `postingsPerTerm` >= 0 a term shows at most that many postings and
// a line counting the ones left out.
std::string DumpPostings(Directory& directory, const WString& name, int32_t postingsPerTerm = kAllPostings);
std::string DumpStoredData(Segment& segment);
std::string DumpDimensions(Segment& segment);
std::string DumpFingerprints(Segment& segment);
// All four.
std::string DumpSegment(Segment& segment);
// Bytes as hexadecimal pairs: "0A FF 03".
std::string HexText(const std::vector<uint8_t>& bytes);
std::string DumpDeletions(Segment& segment);
// Every file of `directory` named `name` + '.' + extension, by name.
std::string DumpSegmentFiles(Directory& directory, const WString& name);

}  // namespace Toveld

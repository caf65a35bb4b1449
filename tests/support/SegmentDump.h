// SegmentDump: readable text of what a segment holds, for tests that compare
// two segments (a merged segment against the same documents merged another
// way) and for failure messages.
//
//   EXPECT_EQ(DumpPostings(*dir, u"en5"), DumpPostings(*dir, u"en9"));
//
// Each dump reads through the index's own readers and decoders, one line
// per term, document or row, so a difference points at its place:
//   DumpPostings    every term in dictionary order with its postings,
//                   positions, sentence numbers and payload bytes, decoded
//                   with the layout checks of PostingsDecoder (documents
//                   held to the count in the segment's ".ddi", if any)
//   DumpStoredData  per document: sentence count, title length, stored
//                   attributes, sort columns by name, context, sentence
//                   texts and stored words
//   DumpDimensions  per document the values of its dimension row, then the
//                   rows with their counts
//   DumpFingerprints  the URL and content fingerprint tables in file order
// A file or table the segment lacks shows as one line saying so.
#pragma once

#include <string>

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {
class Segment;
}  // namespace Toveld

namespace Toveld::Testing {

std::string DumpPostings(Directory& directory, const WString& name);
std::string DumpStoredData(Segment& segment);
std::string DumpDimensions(Segment& segment);
std::string DumpFingerprints(Segment& segment);
// All four.
std::string DumpSegment(Segment& segment);

}  // namespace Toveld::Testing

// SegmentDumpMain: the segment_dump program, callable from tests.
//
//   segment_dump INDEX_DIR [SEGMENT]
//
// Prints to `out` the segments files of the partition folder INDEX_DIR
// (every prefix + "0segments", else the oldest layout's "segments"; read
// with ReadSegmentsFile), then for each listed segment, or only for
// SEGMENT, its files and sizes, its terms with their document frequencies
// and first kPostingsPerTerm postings, its stored documents and its
// deleted documents (SegmentDump.h). A segment lies in the folder its
// entry names, else in INDEX_DIR; SEGMENT need not be listed.
//
// Returns 0 when everything was printed; 2 after a usage line for wrong
// arguments; 1 after a message on `err` when INDEX_DIR is no folder, holds
// no segments file, or a file cannot be read (its error code and message;
// the message is empty unless the catalogue is loaded). A segment that
// cannot be read is reported and the next one is dumped.
//
// Segments are opened read-only as the server opens them, so the one
// change it makes is made here too: a complete ".tmp" deletions file
// without ".del" is renamed to ".del" (an incomplete one is deleted).
#pragma once

#include <cstdint>
#include <ostream>

namespace Toveld {

inline constexpr int32_t kPostingsPerTerm = 10;

int SegmentDumpMain(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

}  // namespace Toveld

// SegmentsFile: the file that names a partition's segments in order, with
// the counter from which new segment names are made.
//
// A partition keeps it as prefix + "0segments" (kSegmentsFileName). It is
// replaced by writing prefix + "0segments.new" and renaming that over it;
// prefix + "0segments.old" holds the list a rebalance replaced until the
// rebalance is committed or rolled back. "segments" is the file of the
// oldest layout, read only.
//
// Layout (Int = 4 bytes most significant first; VInt; String = UTF-8 of
// each 16-bit unit then a 0 byte), as written (format -5):
//   Int -5, Int counter, Int n, then n entries:
//     String name, String directory (the file-system folder holding the
//     segment, ending with a separator; empty for any other directory),
//     Int documents (live documents when written).
// Older forms, told apart by the first Int:
//   >= 0     that Int is the counter; Int n; entries: VInt byte count and
//            UTF-8 bytes (name), Int documents; no directory.
//   -1       Int counter, Int n; entries: name and directory each a VInt
//            byte count and UTF-8 bytes, Int documents.
//   -2, -3   Int counter, Int n; entries: name and directory each a VInt
//            count of 16-bit units and the units, least significant byte
//            first; Int documents.
//   <= -4    as written.
//
// Plain functions over streams and directories; no state, no locks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr int32_t kSegmentsFileFormat = -5;
inline constexpr WStringView kSegmentsFileName = u"0segments";
inline constexpr WStringView kNewFileSuffix = u".new";
inline constexpr WStringView kOldFileSuffix = u".old";
// The segments file of the oldest layout (no prefix).
inline constexpr WStringView kLegacySegmentsFileName = u"segments";

struct SegmentsFileEntry {
  WString name;
  WString directory;
  int32_t documents = 0;
};

struct SegmentsFileList {
  int32_t format = kSegmentsFileFormat;
  int32_t counter = 0;
  std::vector<SegmentsFileEntry> entries;
};

// Reads the whole file: the header and exactly the entries it announces,
// which must end where the file ends. Entries have no framing, so a count
// that disagrees with the file's length (a damaged or zeroed count, entries
// cut off or left over) cannot tell which entries are the list: that, like
// a header that cannot be read or a negative count, raises 15 with the
// stream's file name, and nothing is returned. Errors of the file itself
// (13) pass.
SegmentsFileList ReadSegmentsFile(InputStream& in);

// Writes the list in format -5. Raises the stream's errors (14).
void WriteSegmentsFile(OutputStream& out, int32_t counter, std::span<const SegmentsFileEntry> entries);
// Creates (or empties) `name` in `directory`, writes the list into it and
// closes it, which makes the data durable. Raises the directory's and the
// stream's errors (12, 14).
void WriteSegmentsFile(Directory& directory, const WString& name, int32_t counter,
                       std::span<const SegmentsFileEntry> entries);

}  // namespace Toveld

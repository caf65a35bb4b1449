// FingerprintMerge: a fingerprint table of a merged segment ("url_
// fingerprints" or "document_fingerprints" of ".ddi", FingerprintTable.h)
// from the same table of each source.
//
// Each source's table is sorted by fingerprint; a cursor per source yields
// the entries of the documents the window takes, with their new numbers,
// and a min-heap over the cursors writes them in increasing order of
// fingerprint (unsigned). Equal fingerprints of different sources are
// written in increasing order of new document number; as every table this
// merger and the one-document writer make keeps equal fingerprints in
// document order, a merge gives the same table however its documents were
// grouped before.
//
// Used by one merge on one thread; it only reads the sources' tables.
#pragma once

#include <span>

#include "index/format/FingerprintTable.h"
#include "index/merge/MergeWindow.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

struct FingerprintMergeSource {
  const FingerprintTable* table = nullptr;
  const MergeSourceWindow* window = nullptr;
  // The table's file, for errors.
  WString fileName{};
};

// Writes one 12-byte record for each of the `documentCount` documents
// taken. Raises 15 (the table's file) when a source's table names a taken
// document twice, misses one (the new table would not cover its documents)
// or names a document outside the source; what was written then is
// incomplete.
void MergeFingerprintTables(std::span<const FingerprintMergeSource> sources, int32_t documentCount,
                            OutputStream& out);

}  // namespace Toveld

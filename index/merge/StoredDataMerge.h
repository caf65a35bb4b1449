// StoredDataMerge: the per-document files of a merged segment: ".ddi" with
// its sub-files (DocumentRecord.h, StoredAttributes.h, SortedAttributeNames.h,
// FingerprintTable.h), the stored words ".drs" and the sentence texts ".dsn",
// from the documents a merge window takes (MergeWindow.h).
//
// The new ".ddi" holds, in this order: "version" (format 8 with the given
// payload size), "attributes" (the sources' attribute tables merged),
// "document_index", then "sorted_attributes" and "sort_data" when every
// source has sort data (the columns: the union of the sources' sort column
// names in 16-bit unit order; a column a source lacks holds -1), "context"
// when every source has it, "document_data" (the stored values, each
// attribute renumbered through its name and type), and "url_fingerprints"
// and "document_fingerprints" when every source has them.
//
// ".drs" is written when any source has stored words and ".dsn" when any
// has sentence texts. The records are copied as they are; a document from a
// source without the file gets an empty record of its own (no words, or
// empty sentence texts), so that no document's offset ever points into
// another document's record.
//
// Sources of the older layouts are read in their own forms and written in
// the current one: stored values of every version become Strings; a
// version-0 document's title length comes from the first byte of its
// stored-attribute record, its stored words are re-encoded as single-form
// words (StoredWords.h) and its sentence texts lose the title's text, their
// offsets moved down accordingly (SentenceTexts.h). Their sort columns come
// by name; an older source's column whose sort key the collection no longer
// names is left out.
//
// Used by one merge on one thread; the sources are only read.
#pragma once

#include <cstdint>
#include <span>

#include "index/merge/MergeWindow.h"
#include "index/merge/ValueNumberTranslation.h"
#include "index/segment/Segment.h"
#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {

struct StoredDataMergeSource {
  Segment* segment = nullptr;
  const MergeSourceWindow* window = nullptr;
};

// Writes name + ".ddi", ".drs" and ".dsn" for the `documentCount` documents
// that the windows of `sources` take, and closes them. Raises what the
// sources' document indexes, decoders and streams raise (12, 15, also for
// a stored attribute number outside a source's table) and the directory's
// errors (14); what was written then stays. With a `translation`, every
// sort value written passes through it (ValueNumberTranslation.h).
void MergeStoredData(Directory& directory, const WString& name, std::span<const StoredDataMergeSource> sources,
                     int32_t documentCount, int32_t payloadSize, ValueNumberTranslation* translation = nullptr);

}  // namespace Toveld

// LegacySegment: writes a segment in one of the older layouts (format
// versions 0 to 7) byte by byte, for tests that read and merge them:
//
//   version 0   no ".ver" and no ".ddi"; ".frq" without header, postings
//               without skip data and with absolute document numbers;
//               18-byte ".ddx" records; ".din" records of one title-length
//               byte, B - 1 filler bytes, a pair count and pairs numbered
//               from 0 with byte-counted UTF-8 values; ".atr" with
//               byte-counted names; ".drs" words as byte strings; ".dsn"
//               records that keep the title's text first.
//   1 to 7      ".ver": Int version, Int skip interval, from 3 Int payload
//               size, from 6 the attribute table and the table of sort
//               column names; 20-byte ".ddx" records; ".din" values as
//               legacy wide strings up to 3 and Strings from 4; ".atr"
//               below 6 (legacy wide names up to 3); skip data for every
//               term up to 6 and for lists of at least the skip interval
//               in 7; ".drs" and ".dsn" as today.
//   ".srt" holds one row per document, one column per sort name (below 6
//   the columns are the collection's sort keys 0, 1, ...).
//
// The same content can also be written as a current segment with the
// index's own writers, so that a test can hold the two side by side.
// LegacySample gives one content for every version.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "runtime/Directory.h"
#include "runtime/Text.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"

namespace Toveld::Testing {

struct LegacySegmentContent {
  // Documents, attribute table, sort names, ".dsn" and ".drs" switches.
  // Version-0 stored words are single-form words without run marks or
  // markers: give them so, or the two forms differ. Fingerprints, context
  // and dimensions have no legacy form and are not written.
  TestDocumentData data{};
  std::map<WString, std::shared_ptr<const MemoryPostings>> terms{};
  // Payload bytes per occurrence (TestPayload); versions 0 to 2 have none.
  int32_t payloadSize = 0;
  // The skip interval recorded in ".ver" (versions 1 to 7).
  int32_t skipInterval = 4;
};

void WriteLegacySegment(Directory& directory, const WString& name, const LegacySegmentContent& content,
                        int32_t version);
// The content as a current (version 8) segment, without fingerprints.
void WriteCurrentSegment(Directory& directory, const WString& name, const LegacySegmentContent& content);

// Twelve documents with the attributes "title" (string), "size" (integer,
// sortable) and "author" (string, sortable, interned values), 0 to 2 body
// sentences, stored words, two sort columns, and the terms "alpha" (every
// document, two occurrences: skip blocks in every version from 1), "beta"
// (three documents), "gamma" (five: one full block and a short one with the
// sample's skip interval 4) and " .a.title.x". Versions from 3 have two
// payload bytes. Version 0 keeps single-form stored words without markers
// or run marks, which is all it can hold.
class LegacySample {
 public:
  static constexpr int32_t kDocuments = 12;

  // Defines the attributes in `attributes` and interns the authors.
  explicit LegacySample(TestAttributeManager& attributes);

  LegacySegmentContent ContentFor(int32_t version) const;

  static WString TitleOf(int32_t document);
  static WString AuthorOf(int32_t document);
  static int32_t BodySentencesOf(int32_t document) { return document % 3; }
  static WString SentenceOf(int32_t document, int32_t k);
  // The interned value number of the document's author.
  int32_t AuthorValue(int32_t document) const { return authorValues_[static_cast<size_t>(document)]; }

 private:
  std::vector<int32_t> authorValues_;
};

}  // namespace Toveld::Testing

// OneDocumentSegmentWriter: writes the files of a one-document segment,
// except the stored words, from an inverted document (SegmentFormat.h):
// ".ddi" with its sub-files, the sentence texts, the dimension row and map,
// ".frq", ".prx" and the term dictionary.
//
// What the collection defines (its sortable attributes and dimensions) is
// read once, when the writer is made, so the segment's row matches its
// attribute table even when the collection changes meanwhile. While the
// document data is written, the dimension terms are added to the inverted
// document; then its occurrences are put in postings order.
//
// Thread-safety: none; it belongs to one document writer. The inverted
// document, the document and the settings outlive it.
#pragma once

#include <cstdint>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/DocumentInterfaces.h"
#include "index/InternalDocumentBase.h"
#include "index/format/AttributeName2Integer.h"
#include "index/inversion/DocumentWriter.h"
#include "runtime/CompoundFileWriter.h"
#include "runtime/Directory.h"
#include "runtime/OutputStream.h"

namespace Toveld {

class OneDocumentSegmentWriter {
 public:
  // A segment row holds at most this many sort keys and dimensions.
  static constexpr int32_t kMaxSortedAttributes = 128;
  static constexpr int32_t kMaxDimensions = 32;

  // Reads what the collection defines. Raises 57 (count, limit) when it has
  // more than 128 sortable attributes and 58 (count, limit) for more than
  // 32 dimensions.
  OneDocumentSegmentWriter(DocumentWriter& inverted, IDocumentBase& document, InternalDocumentBase& internal,
                           const DocumentWriter::Settings& settings);
  OneDocumentSegmentWriter(const OneDocumentSegmentWriter&) = delete;
  OneDocumentSegmentWriter& operator=(const OneDocumentSegmentWriter&) = delete;

  // Writes segment `name` into `directory`. Raises the ServerRuntimeError of
  // a failing directory or stream, leaving the files written so far in the
  // directory.
  void Write(Directory& directory, const WString& name);

 private:
  // Writes the "document_data" record, and fills the sort keys and the
  // dimension row (adding the dimension terms) on the way.
  void WriteDocumentData(OutputStream& out, const AttributeName2Integer& table, std::vector<int32_t>& sortKeys,
                         std::vector<int32_t>& dimensionRow);
  void AddDimensionTerms(const AttributeDefinition& definition, const WString& value,
                         std::vector<int32_t>& dimensionRow);
  // Sorts the occurrences and writes ".frq", ".prx" and the term
  // dictionary; closes ".ddi" before the dictionary.
  void WritePostings(Directory& directory, const WString& name, CompoundFileWriter& ddi);

  DocumentWriter& inverted_;
  IDocumentBase& document_;
  InternalDocumentBase& internal_;
  const DocumentWriter::Settings& settings_;
  // What the collection defined when the segment was started.
  std::vector<WString> sortedNames_;  // the "sort_data" columns
  int32_t dimensionCount_ = 0;
};

}  // namespace Toveld

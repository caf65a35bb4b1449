// SegmentMerger: writes one new segment, in the current format, from a
// window of the live documents of an ordered list of source segments.
//
// The partition merges its one-document and small segments with it, and
// writes its merged copy; rebalancing runs it repeatedly over one list of
// every segment of every partition, each call taking the next window of at
// most a given number of documents (the next call starts at
// GetSourceReached / GetDocumentReached). Deleted documents are dropped,
// documents keep their order, and every family of files of the new segment
// numbers them the same way (MergeWindow.h):
//   stored data, sentence texts, stored words, fingerprints  StoredDataMerge.h
//   postings and term dictionary                              PostingsMerge.h
//   dimension rows and the document-to-row map                DimensionMerge.h
// The document states are read once, when the window is planned, so a
// deletion made while the merge runs cannot make these families disagree.
//
// Dimension rows count the documents the merge takes (never the sources'
// stored counts, which deletions lower in place before ".del" is written).
// When any source has dimension data, every new document gets a row: the
// documents of a source without dimension data carry the row of no values.
// The new rows have the collection's current dimension count; a source
// written before the collection gained dimensions keeps its own row width,
// and its documents get 0 (no value) in the dimensions it lacks.
//
// A merger given a ValueNumberTranslation writes the new segment for
// another collection: the translation rewrites its interned sort values and
// gives the width and values of its dimension rows.
//
// The merger lives on its caller's stack for one merge or one series of
// windows; it holds counted references to its sources and only reads them,
// so the partition may go on serving searches from them. One thread.
#pragma once

#include <cstdint>
#include <vector>

#include "index/merge/MergeWindow.h"
#include "index/merge/ValueNumberTranslation.h"
#include "index/segment/Segment.h"
#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentMerger {
 public:
  // The window size that takes every document.
  static constexpr int32_t kAllDocuments = 0x7fffffff;

  // Appends a source; sources are merged in the order they are added.
  void AddSource(Ref<Segment> segment) { sources_.push_back(std::move(segment)); }
  int32_t GetSourceCount() const { return static_cast<int32_t>(sources_.size()); }
  // Merges from now on write for another collection through `translation`
  // (borrowed; it outlives the merges); null for none.
  void SetTranslation(ValueNumberTranslation* translation) { translation_ = translation; }

  // Writes segment `name` into `directory` from the window that starts at
  // document firstDocument of source firstSource and takes at most
  // maxDocuments live documents. True when at least one document was
  // written; false, with no file of the name written, when the window holds
  // none.
  //
  // Raises the errors of the sources, the directory and the streams
  // (ServerRuntimeError: 12, 14, 15). Before the error passes on, every
  // file a segment of that name can have is deleted from `directory`
  // (Segment::DeleteFiles, the one list of a segment's files that every
  // caller giving up a segment name uses), so the caller only has to drop
  // the name.
  bool Merge(Ref<Directory> directory, const WString& name, int32_t firstSource, int32_t firstDocument,
             int32_t maxDocuments);

  // Results of the last Merge: the source in which the window ended and in
  // it the first document not taken because the window was full (the number
  // of sources and the last source's document count when every source was
  // used up); the documents written; those taken from source firstSource.
  int32_t GetSourceReached() const { return window_.sourceReached; }
  int32_t GetDocumentReached() const { return window_.documentReached; }
  int32_t GetDocumentsWritten() const { return window_.documentsWritten; }
  int32_t GetKeptFromFirst() const { return window_.keptFromFirst; }

  // True when a source holds a live document at or after document
  // firstDocument of source firstSource (negative values count as 0): one
  // that the windows up to there have not taken. Reads the states now.
  bool HasDocumentsFrom(int32_t firstSource, int32_t firstDocument) const;

 private:
  void WriteSegment(Directory& directory, const WString& name);
  void WritePostings(Directory& directory, const WString& name);
  void WriteDimensions(Directory& directory, const WString& name);

  std::vector<Ref<Segment>> sources_;
  MergeWindow window_;
  ValueNumberTranslation* translation_ = nullptr;
};

}  // namespace Toveld

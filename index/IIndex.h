// IIndex: one searchable index as the partition manager, the merger, the
// index manager and the search see it; IPartitionsIndex: the same with
// access to its parts.
//
// A segment implements both for itself; an index over several segments or
// partitions numbers their documents one after the other. Indexes are
// shared between threads (interlocked count). Document numbers run from 0 to
// GetMaxDocument() - 1; deleted documents keep their numbers until a merge.
// The document-number space and the document states (kDocumentLive,
// kDocumentDeleted) come from IDocumentStates, which the search's filters
// and leaf streams take.
#pragma once

#include <cstdint>

#include "index/DocumentStates.h"
#include "index/IDimData.h"
#include "index/IDocDataReader.h"
#include "index/IndexReader.h"
#include "runtime/Ref.h"

namespace Toveld {

class IDocumentBase;

// The average document length that scoring assumes, the same for every
// index.
inline constexpr int32_t kAverageDocumentLength = 10;

// What CheckDocument answers.
inline constexpr int32_t kDocumentIsNew = 0;
// The content is indexed under another URL.
inline constexpr int32_t kContentIndexedElsewhere = 1;
// The URL is indexed with other content.
inline constexpr int32_t kUrlIndexedContentChanged = 2;
inline constexpr int32_t kDocumentUnchanged = 3;
// The URL is indexed, and the content is that of another document.
inline constexpr int32_t kUrlIndexedContentOfAnother = 4;

class IIndex : public IDocumentStates {
 public:
  // The index's terms and postings; empty when it has none.
  virtual Ref<IndexReader> GetIndexReader() = 0;
  // A stored-data reader for one thread's use: a new one, or one given
  // back through KeepDocDataReader.
  virtual Ref<IDocDataReader> GetDocDataReader() = 0;
  // Takes back a reader this index's GetDocDataReader made, whose holder is
  // done with it, for a later GetDocDataReader: making and freeing the
  // readers of a collection's partitions is a noticeable part of a short
  // search. Kept only when `reader` holds the only reference; an index that
  // keeps none just drops it.
  virtual void KeepDocDataReader(Ref<IDocDataReader> /*reader*/) {}
  // The index's dimension data; empty when it has none.
  virtual Ref<IDimData> GetDimData() = 0;
  // What the index knows of a new document's URL and content:
  // kDocumentIsNew .. kUrlIndexedContentOfAnother.
  virtual int32_t CheckDocument(IDocumentBase& document) = 0;
  // Whether the "__url" of `document` is the URL of `urlFingerprint`
  // (UrlFingerprint of the URL as written, so letter case counts). An index
  // that keeps no URL fingerprints (written before they were kept) cannot
  // tell, and answers true: its documents are known only by the lower-cased
  // URL term.
  virtual bool HasUrl(int32_t /*document*/, uint64_t /*urlFingerprint*/) { return true; }
  // The live documents.
  virtual int32_t GetNumberOfDocuments() = 0;
  // True when the document was live and is now deleted.
  virtual bool DeleteDocument(int32_t document) = 0;
  // Stores the deletions.
  virtual void WriteDeletions() = 0;
  // Drops the cached readers; they are rebuilt on demand.
  virtual void ReleaseReaders() = 0;
  // The index's files go when it is destroyed.
  virtual void MarkForDeletion() = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  virtual bool IsReadOnly() = 0;
  // kAverageDocumentLength in every implementation.
  virtual int32_t GetAverageDocumentLength() = 0;
};

class IPartitionsIndex : public IIndex {
 public:
  virtual int32_t GetPartitionCount() = 0;
  // Part `i` as an index.
  virtual Ref<IIndex> GetPartition(int32_t i) = 0;
};

}  // namespace Toveld

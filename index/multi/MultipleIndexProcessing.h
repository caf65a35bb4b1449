// MultipleIndexProcessing: several indexes seen as one: the segments of a
// partition, or the partitions of a collection. Documents of the parts are
// numbered one after the other (DocumentBases): part k's document d is
// document base(k) + d of the view.
//
// Searches reach the partitions of a collection through GetPartitionCount
// and GetPartition, and the terms, postings, stored data and dimension data
// of all parts through the readers the view builds. The view is shared by
// every search that holds it (interlocked count). Its parts and bases never
// change after construction and are read without a lock; the cached live
// count and index reader have a lock each; the operations passed to every
// part rely on the parts' own locking.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "index/multi/DocumentBases.h"
#include "index/IIndex.h"

namespace Toveld {

class MultipleIndexProcessing : public IPartitionsIndex {
 public:
  // Keeps the first `count` entries of `indexes` (all of them when count
  // is larger) that are not empty and hold document numbers
  // (GetMaxDocument above 0), in order. A partition passes its whole
  // segment list with count = its segments on disk, so that the segments
  // still in memory are left out. Built over partitions
  // (`overPartitions`), the partition count is the number of parts kept;
  // built over segments, the view is one partition.
  MultipleIndexProcessing(std::span<const Ref<IIndex>> indexes, int32_t count, bool overPartitions);

  // A reader over every part, built on first use and kept (ReleaseReaders
  // leaves it: it is the parts' readers that are dropped).
  Ref<IndexReader> GetIndexReader() override;
  // A DocDataSegmentsReader over the parts: the one kept last, else a new
  // one.
  Ref<IDocDataReader> GetDocDataReader() override;
  // Keeps up to kMaxKeptReaders of the view's own readers.
  void KeepDocDataReader(Ref<IDocDataReader> reader) override;
  // A new MultipleDimData over the parts' current dimension data; empty for
  // a view without parts.
  Ref<IDimData> GetDimData() override;
  // The first answer of the parts, in order, that is not 0; 0 when every
  // part answers 0.
  int32_t CheckDocument(IDocumentBase& document) override;
  // The answer of the part holding the document; false outside the view.
  bool HasUrl(int32_t document, uint64_t urlFingerprint) override;
  // The sum of the parts' live documents, counted again after a deletion
  // through the view.
  int32_t GetNumberOfDocuments() override;
  int GetMaxDocument() override { return bases_.Total(); }
  // The answer of the part holding the document; kDocumentLive outside the
  // view.
  int GetDocumentState(int document) override;
  // The view itself for its whole range; for a range inside one part, that
  // part's answer for it; else null.
  Ref<IDocumentStates> PartStates(int32_t base, int32_t count) override;
  // Passed to the part holding the document; false outside the view.
  bool DeleteDocument(int32_t document) override;
  void WriteDeletions() override;
  // Also drops the kept stored-data readers.
  void ReleaseReaders() override;
  void MarkForDeletion() override;
  void SetReadOnly(bool readOnly) override;
  // True when every part is read-only (also for no parts).
  bool IsReadOnly() override;
  int32_t GetAverageDocumentLength() override { return kAverageDocumentLength; }
  int32_t GetPartitionCount() override { return partitionCount_; }
  // With a partition count of 1 the view itself; else part i for
  // 0 <= i < GetPartitionCount(); else empty.
  Ref<IIndex> GetPartition(int32_t i) override;

  // Each kept part's base, then the total.
  const std::vector<int32_t>& GetBases() const { return bases_.Bases(); }

 private:
  // The part holding a number of the view, which becomes the part's own
  // number; null outside the view.
  IIndex* Route(int32_t& document) const;

  std::vector<Ref<IIndex>> parts_;
  int32_t partitionCount_;
  DocumentBases bases_;
  std::mutex countLock_;
  int32_t liveCount_ = -1;
  std::mutex readerLock_;
  Ref<IndexReader> reader_;
  // Readers given back for reuse: a few a concurrent search.
  static constexpr size_t kMaxKeptReaders = 64;
  std::mutex keptLock_;
  std::vector<Ref<IDocDataReader>> kept_;
};

}  // namespace Toveld

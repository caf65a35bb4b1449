/*
 * Presents a list of indexes as a single one. A call about one document is turned into a part and
 * that part's own number, and a call about the whole goes to the parts in turn or is answered from
 * a cached value. The constructor fills parts_ and bases_ together, so entry i of one belongs to
 * entry i of the other. Three separate mutexes guard the cached index reader, the kept stored-data
 * readers and the live count.
 */
#include "index/multi/MultipleIndexProcessing.h"

#include <algorithm>

#include "index/multi/DocDataSegmentsReader.h"
#include "index/multi/MultipleDimData.h"
#include "index/multi/SegmentsReader.h"

namespace Toveld {

MultipleIndexProcessing::MultipleIndexProcessing(std::span<const Ref<IIndex>> indexes, int32_t count,
                                                 bool overPartitions) {
  // A negative count becomes 0 before the cast; cast directly, -1 would be a huge size and take
  // every index.
  const size_t taken = std::min(indexes.size(), static_cast<size_t>(std::max(count, 0)));
  for (const Ref<IIndex>& index : indexes.first(taken)) {
    if (!index) continue;
    const int32_t maxDocument = index->GetMaxDocument();
    // An index without numbers would give two equal bases and break the strict increase that
    // PartOf searches by. Sizes 10, 0 and 5 keep two parts with bases 0 and 10 and the total 15.
    if (maxDocument <= 0) continue;
    parts_.push_back(index);
    bases_.Add(maxDocument);
  }
  partitionCount_ = overPartitions ? static_cast<int32_t>(parts_.size()) : 1;
}

// Rewrites the number only when a part is found: with bases 0, 10, 15, document 12 becomes 2 of
// part 1, and 15 gives null and stays as it is. The pointer is borrowed from parts_, which holds
// the reference.
IIndex* MultipleIndexProcessing::Route(int32_t& document) const {
  const int32_t part = bases_.PartOf(document);
  if (part < 0) return nullptr;
  document -= bases_.Base(part);
  return parts_[static_cast<size_t>(part)].get();
}

Ref<IndexReader> MultipleIndexProcessing::GetIndexReader() {
  std::lock_guard lock(readerLock_);
  if (!reader_) reader_ = MakeRef<SegmentsReader>(parts_);
  return reader_;
}

Ref<IDocDataReader> MultipleIndexProcessing::GetDocDataReader() {
  {
    std::lock_guard lock(keptLock_);
    if (!kept_.empty()) {
      Ref<IDocDataReader> reader = std::move(kept_.back());
      kept_.pop_back();
      return reader;
    }
  }
  return MakeRef<DocDataSegmentsReader>(parts_, this);
}

void MultipleIndexProcessing::KeepDocDataReader(Ref<IDocDataReader> reader) {
  // A count of 1 means the reference passed in is the only one, so nobody else still uses the
  // reader when it is handed out again.
  if (!reader || reader->ReferenceCount() != 1) return;
  const auto* own = dynamic_cast<const DocDataSegmentsReader*>(reader.get());
  // A reader made by another view reads that view's parts, so it must not be handed out here.
  if (own == nullptr || own->Origin() != this) return;
  std::lock_guard lock(keptLock_);
  if (kept_.size() < kMaxKeptReaders) kept_.push_back(std::move(reader));
}

Ref<IDimData> MultipleIndexProcessing::GetDimData() {
  if (parts_.empty()) return nullptr;
  Ref<MultipleDimData> combined = MakeRef<MultipleDimData>();
  for (size_t i = 0; i < parts_.size(); ++i) {
    // The distance between neighbouring bases is the part's document bound; for the last part,
    // Base(i + 1) is the total.
    combined->AddPart(bases_.Base(static_cast<int32_t>(i) + 1) - bases_.Base(static_cast<int32_t>(i)),
                      parts_[i]->GetDimData());
  }
  return combined;
}

int32_t MultipleIndexProcessing::CheckDocument(IDocumentBase& document) {
  for (const Ref<IIndex>& part : parts_) {
    const int32_t result = part->CheckDocument(document);
    if (result != 0) return result;
  }
  return 0;
}

bool MultipleIndexProcessing::HasUrl(int32_t document, uint64_t urlFingerprint) {
  IIndex* part = Route(document);
  return part != nullptr && part->HasUrl(document, urlFingerprint);
}

int32_t MultipleIndexProcessing::GetNumberOfDocuments() {
  std::lock_guard lock(countLock_);
  // A negative value means not counted yet. The lock is held for the whole sum, so a reset by
  // DeleteDocument cannot fall between counting and storing.
  if (liveCount_ < 0) {
    int32_t live = 0;
    for (const Ref<IIndex>& part : parts_) live += part->GetNumberOfDocuments();
    liveCount_ = live;
  }
  return liveCount_;
}

int MultipleIndexProcessing::GetDocumentState(int document) {
  IIndex* part = Route(document);
  return part != nullptr ? part->GetDocumentState(document) : kDocumentLive;
}

Ref<IDocumentStates> MultipleIndexProcessing::PartStates(int32_t base, int32_t count) {
  // The whole range is tested first because it may span several parts, which the check below
  // refuses.
  if (base == 0 && count == bases_.Total()) return Ref<IDocumentStates>(this);
  const int32_t part = bases_.PartOf(base);
  // The end is computed in 64 bits so that it cannot overflow. With bases 0, 10, 15, base 10 and
  // count 5 go to part 1 as (0, 5), while base 8 and count 5 end at 13, past part 0, and give
  // null.
  if (part < 0 || int64_t{base} + count > bases_.Base(part + 1)) return nullptr;
  return parts_[static_cast<size_t>(part)]->PartStates(base - bases_.Base(part), count);
}

bool MultipleIndexProcessing::DeleteDocument(int32_t document) {
  IIndex* part = Route(document);
  if (part == nullptr || !part->DeleteDocument(document)) return false;
  // The reset follows the part's deletion; done before it, another thread could count again and
  // cache the old number.
  std::lock_guard lock(countLock_);
  liveCount_ = -1;
  return true;
}

void MultipleIndexProcessing::WriteDeletions() {
  for (const Ref<IIndex>& part : parts_) part->WriteDeletions();
}

void MultipleIndexProcessing::ReleaseReaders() {
  // Declared outside the locked block, so the readers swapped into it are released at the end of
  // the function, without keptLock_ held.
  std::vector<Ref<IDocDataReader>> kept;
  {
    std::lock_guard lock(keptLock_);
    kept.swap(kept_);
  }
  for (const Ref<IIndex>& part : parts_) part->ReleaseReaders();
}

void MultipleIndexProcessing::MarkForDeletion() {
  for (const Ref<IIndex>& part : parts_) part->MarkForDeletion();
}

void MultipleIndexProcessing::SetReadOnly(bool readOnly) {
  for (const Ref<IIndex>& part : parts_) part->SetReadOnly(readOnly);
}

bool MultipleIndexProcessing::IsReadOnly() {
  for (const Ref<IIndex>& part : parts_) {
    if (!part->IsReadOnly()) return false;
  }
  return true;
}

Ref<IIndex> MultipleIndexProcessing::GetPartition(int32_t i) {
  if (partitionCount_ == 1) return Ref<IIndex>(this);
  if (i >= 0 && i < partitionCount_) return parts_[static_cast<size_t>(i)];
  return nullptr;
}

}  // namespace Toveld

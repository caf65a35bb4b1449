/*
 * Derives a document's URL and text from its number alone, so any test document can be built again
 * at any time. CountIndexed relies on this to compare fresh copies with the index, and
 * DocumentNumberOf to search for the document's own word. ChangeRecorder counts partition events
 * on the side.
 */
#include "tests/support/TestPartition.h"

#include <memory>

#include "collections/documents/Document.h"
#include "index/DocumentFilter.h"
#include "index/InternalDocumentBase.h"
#include "runtime/Format.h"

namespace Toveld::Testing {

WString TestDocumentUrl(int i) { return FormatWide(u"http://doc/%d", i); }

WString TestDocumentText(int i) { return FormatWide(u"common word%d", i); }

IDocumentBase* NewTestDocument(int i) {
  auto* document = new Document(TestDocumentText(i).c_str(), 0);
  document->AddStringAttribute(u"__url", TestDocumentUrl(i).c_str());
  return document;
}

void WriteTestDocumentSegment(Directory& directory, const WString& name, int i, const IndexSettings& settings) {
  // Indexing does not take the document over here, so the holder releases it, unlike in
  // AddTestDocuments, where the partition receives it.
  const std::unique_ptr<IDocumentBase, InterfaceReleaser> document(NewTestDocument(i));
  dynamic_cast<InternalDocumentBase&>(*document).IndexDocument(Ref<Directory>(&directory), name, &settings);
}

void AddTestDocuments(PartitionManager& partition, int first, int count) {
  for (int i = first; i < first + count; ++i) partition.AddDocument(NewTestDocument(i));
}

int CountIndexed(const Ref<IIndex>& index, int first, int count) {
  if (!index) return 0;
  int found = 0;
  for (int i = first; i < first + count; ++i) {
    const std::unique_ptr<IDocumentBase, InterfaceReleaser> document(NewTestDocument(i));
    if (index->CheckDocument(*document) == kDocumentUnchanged) ++found;
  }
  return found;
}

int DocumentNumberOf(const Ref<IIndex>& index, int i) {
  if (!index) return -1;
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return -1;
  Ref<WordFreqStreamReader> stream = reader->GetWordFreqStream(
      FormatWide(u"word%d", i), MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), kDocumentLive));
  return stream->end ? -1 : stream->Doc();
}

void ChangeRecorder::OnPartitionChange(const PartitionChangeEvent& event) {
  if (event.GetChange() == kPartitionAddEnded) ++adds_;
  if (event.GetChange() != kPartitionSegmentsMerged) return;
  ++merges_;
  // The merge is counted before this test, so without a watched partition Merges grows while
  // StatusAtMerges stays empty.
  if (partition_ == nullptr) return;
  // Read before locking, so the partition is not called with the recorder's mutex held.
  const uint32_t status = partition_->GetStatus();
  std::lock_guard lock(mutex_);
  statusAtMerges_.push_back(status);
}

std::vector<uint32_t> ChangeRecorder::StatusAtMerges() {
  std::lock_guard lock(mutex_);
  return statusAtMerges_;
}

}  // namespace Toveld::Testing

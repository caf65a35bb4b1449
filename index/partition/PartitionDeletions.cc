// The partition's removals: by URL or term, by age, Purge, and the journal
// of removed terms with its "Deleted.txt" export and import.
#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/LiveDocumentFilter.h"
#include "index/partition/PartitionManager.h"
#include "index/ReservedTerms.h"
#include "index/format/SortedAttributeNames.h"
#include "runtime/Log.h"

namespace Toveld {

namespace {

// Deletes the live documents of `index` that hold `term`; how many.
int32_t DeleteHolders(IIndex& index, const WString& term) {
  Ref<IndexReader> reader = index.GetIndexReader();
  if (!reader) return 0;
  Ref<WordFreqStreamReader> stream =
      reader->GetWordFreqStream(term, MakeRef<LiveDocumentFilter>(Ref<IDocumentStates>(&index)));
  int32_t deleted = 0;
  for (; !stream->end; stream->Next()) {
    if (index.DeleteDocument(stream->Doc())) ++deleted;
  }
  return deleted;
}

// Local midnight at the start of the day of `now`, minus `days` days, in
// seconds since 1970, kept within 32 bits.
int32_t AgeCutoff(int32_t days, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  const int64_t cutoff = static_cast<int64_t>(std::mktime(&local)) - int64_t{days} * 86400;
  return static_cast<int32_t>(std::clamp<int64_t>(cutoff, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t PartitionManager::RemoveDocument(const WString& url) {
  MethodTrace trace(u"PartitionManager::RemoveDocument");
  return RemoveDocumentsByTerm(UrlTerm(url));
}

int32_t PartitionManager::RemoveDocumentsByTerm(const WString& term) {
  LockScope lock(*this, kRemoveBit);
  return RemoveByTermLocked(term);
}

int32_t PartitionManager::RemoveByTermLocked(const WString& term) {
  int32_t deleted = 0;
  if (Ref<IIndex> index = GetIndexForUpdate()) deleted += DeleteHolders(*index, term);
  // Documents added since the last merge are marked in their one-document
  // segments, so the merge leaves them out instead of bringing them back.
  for (size_t i = segments_.size() - static_cast<size_t>(addedSegments_); i < segments_.size(); ++i) {
    deleted += DeleteHolders(*segments_[i], term);
  }
  if (deleted > 0) AddDeletedUrl(term);
  return deleted;
}

int32_t PartitionManager::PurgeOlderThan(int32_t days) {
  LockScope lock(*this, kRemoveBit);
  Ref<IIndex> index = GetIndexForUpdate();
  if (!index) return 0;
  // Definitions hold their names lower-cased, and the manager looks a sort
  // number up by the name exactly as given.
  const uint16_t attribute = settings_->AttributeManager != nullptr
                                 ? settings_->AttributeManager->GetAttributeId(u"__lmt")
                                 : kNoAttributeId;
  if (attribute == kNoAttributeId) return 0;
  const int32_t cutoff = AgeCutoff(days, settings_->System->Now());
  Ref<IDocDataReader> values = index->GetDocDataReader();
  if (!values) return 0;
  int32_t deleted = 0;
  const int maxDocument = index->GetMaxDocument();
  for (int document = 0; document < maxDocument; ++document) {
    if (index->GetDocumentState(document) != kDocumentLive) continue;
    const int32_t time = values->GetSortValue(document, attribute);
    // kNoSortValue (-1) and 0 (a segment without the column) carry no time.
    if (time <= 0 || time >= cutoff) continue;
    if (index->DeleteDocument(document)) ++deleted;
  }
  return deleted;
}

void PartitionManager::Purge() {
  LockScope lock(*this, kPurgeBit);
  std::vector<Ref<Segment>> dropped;
  std::vector<Ref<Segment>> awaiting;
  {
    MutexGuard listGuard(listLock_);
    ExclusiveHold exclusive(operationLock_);
    DropCachedIndex();
    dropped.swap(segments_);
    awaiting.swap(awaitingDeletion_);
    addedSegments_ = 0;
    documentCount_ = 0;
  }
  // Each segment's files go when its last holder (a search) lets it go.
  for (const Ref<Segment>& segment : dropped) segment->MarkForDeletion();
  for (const Ref<Segment>& segment : awaiting) segment->MarkForDeletion();
  dropped.clear();
  awaiting.clear();
  directory_->DeleteFile(FileName(u""));
  WString model = prefix_;
  model.append(u"_model.dat");
  directory_->DeleteFile(model);
  // The removals of an emptied partition are no longer worth carrying.
  journal_.Delete();
}

void PartitionManager::AddDeletedUrl(const WString& word) {
  if (!settings_->SaveDeltaInformation) return;
  journal_.Add(word, settings_->System->Now());
}

bool PartitionManager::ExportDeletedUrls(const Ref<Directory>& target, int32_t since) {
  std::vector<std::string> words;
  if (!ListDeletedUrls(since, words)) return false;
  WriteDeletedWords(*target, words);
  return !words.empty();
}

bool PartitionManager::ListDeletedUrls(int32_t since, std::vector<std::string>& words) {
  return journal_.ListWords(since, words);
}

void PartitionManager::ImportDeletedUrls(const Ref<Directory>& source) {
  ReadDeletedWords(*source, [this](const WString& word) {
    if (!word.empty()) RemoveDocumentsByTerm(word);
  });
}

}  // namespace Toveld

/*
 * Presents the readers of several parts as one reader over a single run of document numbers. The
 * constructor gives each part with documents a range as wide as its document-number bound, and
 * Route turns a number into a part's reader and that part's own number. The per-document methods
 * forward through Route; when it finds no reader they leave the output untouched or return 0.
 * bases_ and readers_ share one index, so they must grow together.
 */
#include "index/multi/DocDataSegmentsReader.h"

#include <algorithm>

namespace Toveld {

// Parts with bounds 5, 0 and 3 give two ranges, 0 to 4 and 5 to 7; the empty part takes no index.
DocDataSegmentsReader::DocDataSegmentsReader(std::span<const Ref<IIndex>> parts, const void* origin)
    : origin_(origin) {
  for (const Ref<IIndex>& part : parts) {
    if (!part) continue;
    const int32_t maxDocument = part->GetMaxDocument();
    if (maxDocument <= 0) continue;
    // A null reader is stored too: skipping it would shift the later readers against their bases.
    readers_.push_back(part->GetDocDataReader());
    bases_.Add(maxDocument);
  }
}

// Both ends must match. With ranges 0 to 4 and 5 to 7, base 5 and count 3 find the second part,
// while count 2 gives null. The negative check comes first because the result is used as an index.
Ref<IDocDataReader> DocDataSegmentsReader::PartReader(int32_t base, int32_t count) const {
  const int32_t part = bases_.PartOf(base);
  if (part < 0 || bases_.Base(part) != base || bases_.Base(part + 1) - base != count) return nullptr;
  return readers_[static_cast<size_t>(part)];
}

// Changes the caller's variable: with those ranges, document 6 becomes 1 in the second part. The
// methods below pass their own by-value parameter, so they must call Route before using the
// number.
IDocDataReader* DocDataSegmentsReader::Route(int32_t& document) const {
  const int32_t part = bases_.PartOf(document);
  if (part < 0) return nullptr;
  document -= bases_.Base(part);
  return readers_[static_cast<size_t>(part)].get();
}

void DocDataSegmentsReader::GetSummary(int32_t document, int32_t percent, std::vector<WString>& out) {
  if (IDocDataReader* reader = Route(document)) reader->GetSummary(document, percent, out);
}

void DocDataSegmentsReader::GetSentenceWords(int32_t document, int32_t sentence, std::vector<WString>& out) {
  if (IDocDataReader* reader = Route(document)) reader->GetSentenceWords(document, sentence, out);
}

void DocDataSegmentsReader::GetPassageText(int32_t document, int32_t index, int32_t minimumLength,
                                           int32_t maximumLength, WString& out) {
  if (IDocDataReader* reader = Route(document))
    reader->GetPassageText(document, index, minimumLength, maximumLength, out);
}

void DocDataSegmentsReader::GetAttributes(int32_t document, std::vector<Ref<DocAttribute>>& out) {
  if (IDocDataReader* reader = Route(document)) reader->GetAttributes(document, out);
}

uint16_t DocDataSegmentsReader::GetShortValue(int32_t document) {
  IDocDataReader* reader = Route(document);
  return reader != nullptr ? reader->GetShortValue(document) : 0;
}

uint16_t DocDataSegmentsReader::GetDocumentLength(int32_t document) {
  IDocDataReader* reader = Route(document);
  return reader != nullptr ? reader->GetDocumentLength(document) : 0;
}

int32_t DocDataSegmentsReader::GetSortValue(int document, uint16_t key) {
  IDocDataReader* reader = Route(document);
  return reader != nullptr ? reader->GetSortValue(document, key) : 0;
}

bool DocDataSegmentsReader::HasContext() {
  // One part with contexts is enough, since GetContext is answered by the document's own part.
  return std::any_of(readers_.begin(), readers_.end(), [](const Ref<IDocDataReader>& r) { return r && r->HasContext(); });
}

int32_t DocDataSegmentsReader::GetContext(int32_t document) {
  IDocDataReader* reader = Route(document);
  return reader != nullptr ? reader->GetContext(document) : 0;
}

void DocDataSegmentsReader::GetWords(int32_t document, StoredWordCounts& counts) {
  if (IDocDataReader* reader = Route(document)) reader->GetWords(document, counts);
}

void DocDataSegmentsReader::GetWeightedWords(int32_t document, std::vector<WeightedWord>& out) {
  if (IDocDataReader* reader = Route(document)) reader->GetWeightedWords(document, out);
}

// Only the document number is made local. Documents of two parts can share a local number, so the
// mark passes through unchanged to keep them apart in the shared table.
void DocDataSegmentsReader::CollectWordsMarked(int32_t document, int32_t mark, RelatedWordTable& table,
                                               const StoredWordsHit& hit, double meanBestSentenceScore) {
  if (IDocDataReader* reader = Route(document))
    reader->CollectWordsMarked(document, mark, table, hit, meanBestSentenceScore);
}

void DocDataSegmentsReader::CollectPhrasesMarked(int32_t document, int32_t mark, int32_t bit,
                                                 const StoredWordsHit& hit, ClusterTable& table) {
  if (IDocDataReader* reader = Route(document)) reader->CollectPhrasesMarked(document, mark, bit, hit, table);
}

}  // namespace Toveld

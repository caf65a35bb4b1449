/*
 * Builds by hand the state that result steps expect after a ranked search. Documents and term
 * frequencies are collected first, Open() writes them as a real segment and reads it back, and
 * AddHit() then fills slots of the arrays sized there. The context and parameters point at members
 * of the same object, which is why it cannot be copied.
 */
#include "tests/support/StoredWordsSearch.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "index/segment/Segment.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/TestSegment.h"

namespace Toveld::Testing {

namespace {

// The sentence number of a document's body sentence.
constexpr uint16_t kBodySentence = 2;

}  // namespace

StoredWordsSearch::StoredWordsSearch() : directory_(MakeRef<RAMDirectory>()) {
  context.words = &words;
  parameters.context = &context;
  parameters.results = &results;
  parameters.partitionCount = 1;
}

int32_t StoredWordsSearch::AddDocument(Sentence title, Sentence body) {
  data_.documents.push_back({.sentences = {u"Body."}, .words = {std::move(title), std::move(body)}});
  return static_cast<int32_t>(data_.documents.size()) - 1;
}

// A second call for the same term replaces its frequency.
void StoredWordsSearch::SetDocFreq(const WString& term, int32_t df) { docFreqs_[term] = df; }

void StoredWordsSearch::Open(int32_t capacity) {
  std::map<WString, std::shared_ptr<const MemoryPostings>> terms;
  int32_t documents = static_cast<int32_t>(data_.documents.size());
  for (const auto& [term, df] : docFreqs_) {
    auto postings = std::make_shared<MemoryPostings>();
    for (int32_t d = 0; d < df; ++d) postings->Add(d, {1});
    terms.emplace(term, std::move(postings));
    // One added document and a term with df 12 make 12 documents: the resize below appends 11
    // empty ones. It never shrinks the list, since the count starts at its size.
    documents = std::max(documents, df);
  }
  data_.documents.resize(static_cast<size_t>(documents));
  data_.withStoredWords = withStoredWords;
  const WString name = u"en1";
  WriteTestSegment(*directory_, name, terms);
  WriteTestDocumentData(*directory_, name, data_);
  index = MakeRef<Segment>(name, directory_, &attributes_, false);

  context.index = index;
  context.maxDocument = index->GetMaxDocument();
  context.hasWords = true;
  parameters.index = index;
  parameters.storedData = index->GetDocDataReader();
  parameters.heapSize = capacity;
  parameters.passageCells = 2;
  // Sized once for the full capacity: AddHit() hands out references to hits and stores pointers
  // into the passage table, which growing either vector would invalidate.
  parameters.hits.resize(static_cast<size_t>(capacity));
  parameters.passageTable.assign(static_cast<size_t>(capacity) * 2, kUnwrittenPassageCell);
}

ScoredHit& StoredWordsSearch::AddHit(int32_t document, double bestSentenceScore, double finalScore) {
  const size_t slot = static_cast<size_t>(parameters.hitCount++);
  // at() throws once the capacity is used up; with 64, the valid slots are 0 to 63.
  ScoredHit& hit = parameters.hits.at(slot);
  hit.document = document;
  hit.documentLength = parameters.storedData->GetDocumentLength(document);
  // Each hit owns two cells, so slot 3 starts at cell 6. The first gets the body sentence; the
  // second keeps the unwritten mark.
  hit.passageRow = &parameters.passageTable[slot * 2];
  hit.passageRow[0] = kBodySentence;
  hit.bestSentenceScore = bestSentenceScore;
  hit.finalScore = finalScore;
  return hit;
}

}  // namespace Toveld::Testing

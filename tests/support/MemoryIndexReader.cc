/*
 * Answers lookups from a map that ties each term to a shared posting list. GetWordFreqStream
 * passes its call on to GetWordPosStream, so both open the same kind of stream and the caller's
 * filter acts there. GetDocFreq reads the size of the list instead, so a filter never lowers it.
 */
#include "tests/support/MemoryIndexReader.h"

namespace Toveld::Testing {
namespace {

class NoWords final : public WordStreamReader {
 public:
  // Ended from the start, so a loop that tests `end` first never reads a word; GetWord still has
  // an empty string to refer to.
  NoWords() { end = true; }
  const WString& GetWord() override { return none_; }
  int GetDocFreq() override { return 0; }
  void Next() override {}

 private:
  WString none_;
};

}  // namespace

void MemoryIndexReader::AddTerm(const WString& term, std::shared_ptr<const MemoryPostings> postings) {
  // Adding a term again replaces its list; streams already open keep the old one alive through
  // their own pointer.
  terms_[term] = std::move(postings);
}

Ref<WordFreqStreamReader> MemoryIndexReader::GetWordFreqStream(const WString& term,
                                                               Ref<ISearchDocumentFilter> filter) {
  return GetWordPosStream(term, std::move(filter));
}

Ref<WordPosStreamReader> MemoryIndexReader::GetWordPosStream(const WString& term,
                                                             Ref<ISearchDocumentFilter> filter) {
  auto it = terms_.find(term);
  // An unknown term gives an empty stream, not a null Ref.
  if (it == terms_.end()) return MakeRef<WordPosEmptyStream>();
  return OpenStream(it->second, std::move(filter));
}

int32_t MemoryIndexReader::GetDocFreq(const WString& term) {
  auto it = terms_.find(term);
  return it == terms_.end() ? 0 : static_cast<int32_t>(it->second->Size());
}

Ref<WordStreamReader> MemoryIndexReader::GetEDWordStream(const WString&, int32_t, const EditDistanceCosts&) {
  return MakeRef<NoWords>();
}
Ref<WordStreamReader> MemoryIndexReader::GetWordStream(const WString&) { return MakeRef<NoWords>(); }
Ref<WordStreamReader> MemoryIndexReader::GetAllWords() { return MakeRef<NoWords>(); }
Ref<WordStreamReader> MemoryIndexReader::GetWildCardWordStream(const WString&, int32_t) {
  return MakeRef<NoWords>();
}
Ref<WordStreamReader> MemoryIndexReader::GetSpellingSplitWordStream(const WString&) {
  return MakeRef<NoWords>();
}

}  // namespace Toveld::Testing

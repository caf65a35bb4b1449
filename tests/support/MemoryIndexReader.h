// MemoryIndexReader: an index reader over in-memory postings, for tests and
// benchmarks of what opens postings and reads document frequencies (the
// scoring iterators). Put it in a TestIndex to have an index:
//
//   auto reader = MakeRef<MemoryIndexReader>();
//   reader->AddTerm(u"a", MakePostings({{1, {0}}, {3, {2}}}));
//   Ref<IIndex> index = MakeRef<TestIndex>(reader, 10);
//
// A term's document frequency is its number of postings; streams go through
// the given filter. The term enumerations yield no term: nothing that uses
// this reader enumerates. Terms are added before the reader is shared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "index/IndexReader.h"
#include "tests/support/MemoryPostings.h"

namespace Toveld::Testing {

class MemoryIndexReader final : public IndexReader {
 public:
  void AddTerm(const WString& term, std::shared_ptr<const MemoryPostings> postings);

  Ref<WordFreqStreamReader> GetWordFreqStream(const WString& term, Ref<ISearchDocumentFilter> filter) override;
  Ref<WordPosStreamReader> GetWordPosStream(const WString& term, Ref<ISearchDocumentFilter> filter) override;
  int32_t GetDocFreq(const WString& term) override;

  Ref<WordStreamReader> GetEDWordStream(const WString&, int32_t, const EditDistanceCosts&) override;
  Ref<WordStreamReader> GetWordStream(const WString&) override;
  Ref<WordStreamReader> GetAllWords() override;
  Ref<WordStreamReader> GetWildCardWordStream(const WString&, int32_t) override;
  Ref<WordStreamReader> GetSpellingSplitWordStream(const WString&) override;

 private:
  std::map<WString, std::shared_ptr<const MemoryPostings>> terms_;
};

}  // namespace Toveld::Testing

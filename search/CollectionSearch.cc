#include "search/CollectionSearch.h"

#include <algorithm>

#include "index/ReservedTerms.h"
#include "runtime/Log.h"
#include "search/DocumentFilter.h"
#include "search/SearchDriver.h"
#include "search/TopicsImpl.h"

namespace Toveld {

CollectionSearch::CollectionSearch(SearchHost& host)
    : host_(host), topics_(MakeRef<TopicsImpl>(host.GetDirectory())) {
  thesaurus_.Load(*host.GetDirectory(), host.GetLogSink());
}

bool CollectionSearch::Search(const QueryRequest& request, int32_t start, int32_t count, SearchResultSet& results) {
  LogSinkScope sink(&host_.GetLogSink());
  host_.Acquire();
  struct Use {
    SearchHost& host;
    ~Use() { host.Release(); }
  } use{host_};
  MethodTrace trace(u"CollectionImpl::Search");
  if (start < 1) start = 1;
  if (count < 0) count = 10;
  const SearchAdmission::Ticket admitted = admission_.Enter(host_.GetMaxSearchThreads());
  return SearchDriver(*this, request, start, count, results).Run();
}

void CollectionSearch::GetWildcards(const WString& pattern, int32_t maximum, std::vector<WString>& result) {
  if (maximum == -1) maximum = kDefaultWildcardCount;
  result.clear();
  Ref<IIndex> index = host_.GetIndexManager().GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0) return;
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return;
  Ref<WordStreamReader> words = reader->GetWildCardWordStream(pattern, maximum);
  for (int32_t n = 0; !words->end && n < maximum; ++n) {
    result.push_back(words->GetWord());
    words->Next();
  }
}

int32_t CollectionSearch::FindDocumentByUrl(const Ref<IIndex>& index, WStringView url) {
  if (!index) return -1;
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return -1;
  // The writer lower-cases and cuts the term; a long URL is found only when
  // it is cut the same way.
  Ref<WordFreqStreamReader> postings =
      reader->GetWordFreqStream(UrlTerm(url), MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), 1));
  return postings->end ? -1 : postings->Doc();
}

void CollectionSearch::NormaliseQueryWords(std::vector<FieldRecord>& words, bool booleanQuery, bool dropWeightless) {
  std::sort(words.begin(), words.end(),
            [](const FieldRecord& a, const FieldRecord& b) { return a.weight > b.weight; });
  const auto firstWeightless =
      std::find_if(words.begin(), words.end(), [](const FieldRecord& word) { return word.weight == 0.0; });
  for (auto word = words.begin(); word != firstWeightless; ++word) word->sourceIndex = -1;
  if (dropWeightless) words.erase(firstWeightless, words.end());
  const size_t limit = dropWeightless ? kMaxWeightedWords : kMaxSearchedWords;
  if (!booleanQuery && words.size() > limit) words.erase(words.begin() + static_cast<ptrdiff_t>(limit), words.end());
}

}  // namespace Toveld

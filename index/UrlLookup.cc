#include "index/UrlLookup.h"

#include "index/DocumentFilter.h"
#include "index/IndexReader.h"
#include "index/ReservedTerms.h"

namespace Toveld {

int32_t FindDocumentByUrl(const Ref<IIndex>& index, WStringView url) {
  if (!index) return -1;
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return -1;
  // The writer lower-cases and cuts the term; a long URL is found only when
  // it is cut the same way.
  const Ref<ISearchDocumentFilter> live = MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), 1);
  Ref<WordFreqStreamReader> postings = reader->GetWordFreqStream(UrlTerm(url), live);
  if (!postings->end) return postings->Doc();
  const WString legacy = LegacyUrlTerm(url);
  if (legacy.empty()) return -1;
  postings = reader->GetWordFreqStream(legacy, live);
  return postings->end ? -1 : postings->Doc();
}

}  // namespace Toveld

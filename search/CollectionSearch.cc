/*
 * Answers queries, related-document requests, word-data and wildcard lookups, and categorizations
 * over one collection. A query is admitted first and then run by SearchDriver; related documents
 * and categorization instead turn a document into weighted words and run a word-list search. The
 * other index lookups take a reader from the host's index manager for the call and give up early
 * when there is none or it has no documents. The categorization word map is shared between calls
 * and is read and replaced under categorizationLock_.
 */
#include "search/CollectionSearch.h"

#include <algorithm>
#include <cmath>

#include "index/DocumentFilter.h"
#include "index/ReservedTerms.h"
#include "index/UrlLookup.h"
#include "index/WeightedWord.h"
#include "runtime/Log.h"
#include "search/SearchDriver.h"
#include "search/WordListSearch.h"
#include "search/categorize/CategorizationModel.h"
#include "search/categorize/CategorySelection.h"
#include "search/prepare/TokenWords.h"
#include "search/results/DocumentHits.h"
#include "search/results/ResultsXml.h"
#include "search/topics/TopicsImpl.h"

namespace Toveld {
namespace {

using Variant = LanguageProcessing::Token::Variant;

// The hits whose categories vote.
constexpr int32_t kCategorizationHits = 20;
// Words in fewer documents than this do not weigh in a categorization.
constexpr int32_t kFewestCategorizationDocuments = 5;

// One use of the collection, given back when it goes.
class HostUse {
 public:
  // Tying Release to the destructor gives the use back on early returns and exceptions too.
  explicit HostUse(SearchHost& host) : host_(host) { host_.Acquire(); }
  ~HostUse() { host_.Release(); }
  HostUse(const HostUse&) = delete;
  HostUse& operator=(const HostUse&) = delete;

 private:
  SearchHost& host_;
};

// A document's word: a stop word ends the token; a further word form
// replaces the word as written; a stem is taken once.
const Variant* ChooseDocumentVariant(const LanguageProcessing::Token& token, bool& stem) {
  const Variant* chosen = nullptr;
  stem = false;
  for (int32_t i = 0; i < token.variantCount; ++i) {
    const Variant& variant = token.variants[i];
    // Ends the scan but keeps what was chosen before it; the result is null when the stop word
    // comes first.
    if (variant.flags & LanguageProcessing::kStopWordFlag) break;
    if (variant.type == LanguageProcessing::kAsWritten) {
      if (chosen == nullptr) chosen = &variant;
    } else if (variant.type == LanguageProcessing::kWordForm) {
      chosen = &variant;
      // A word form clears the flag, so one stem listed after it can replace it in turn. As
      // written, stem A, stem B gives A; as written, stem A, word form, stem B gives B.
      stem = false;
    } else if (!stem) {
      chosen = &variant;
      stem = true;
    }
  }
  return chosen;
}

}  // namespace

// The thesaurus is loaded here, but the categorization model is not: until it is loaded or
// created, the word map is empty and categorization finds no word to weigh.
CollectionSearch::CollectionSearch(SearchHost& host)
    : host_(host), topics_(MakeRef<TopicsImpl>(host.GetDirectory())) {
  thesaurus_.Load(*host.GetDirectory(), host.GetLogSink());
}

std::string CollectionSearch::SearchXml(const QueryRequest& request, int32_t start, int32_t count) {
  SearchResultSet results;
  if (!Search(request, start, count, results)) return std::string();
  return WriteResultsXml(results, start);
}

// Uses the document's own stored weighted words as the query. False means that there is no usable
// index or no document with this URL; true means that the document was found, whatever the search
// then gives.
bool CollectionSearch::GetRelatedDocuments(const WString& url, SearchResultSet& results, int32_t count) {
  Ref<IIndex> index = host_.GetIndexManager().GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0) return false;
  Ref<IDocDataReader> storedData = index->GetDocDataReader();
  if (!index->GetIndexReader()) return false;
  const int32_t document = FindDocumentByUrl(index, url);
  if (document < 0) return false;
  std::vector<WeightedWord> weighted;
  storedData->GetWeightedWords(document, weighted);
  std::vector<FieldRecord> words;
  for (const WeightedWord& word : weighted) words.emplace_back(word.word, kWordChosen, false).weight = word.weight;
  RunWordListSearch(*this, index, words, count, results);
  return true;
}

void CollectionSearch::GetWordData(const QueryRequest& request, const WString& url, std::vector<WString>& words,
                                   std::vector<WordDataPair>& pairs, std::vector<uint8_t>& data) {
  Ref<IIndex> index = host_.GetIndexManager().GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0) return;
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return;
  const Ref<ISearchDocumentFilter> filter = MakeRef<DocumentFilter>(index, request.DocumentStateMask());
  Ref<WordFreqStreamReader> postings = reader->GetWordFreqStream(UrlTerm(url), filter);
  // The second form of the URL term is tried only when the first matches no document under the
  // filter. If neither does, the output vectors stay as they were passed in.
  if (const WString legacy = LegacyUrlTerm(url); postings->end && !legacy.empty()) {
    postings = reader->GetWordFreqStream(legacy, filter);
  }
  if (postings->end) return;
  CollectDocumentHits(*reader, host_.GetExtraDataSize(), request, postings->Doc(), words, pairs, data, filter);
}

void CollectionSearch::CreateCategorizationModel(int32_t language) {
  LogSinkScope sink(&host_.GetLogSink());
  HostUse use(host_);
  // Optimizing comes before the reader is fetched, so the model is built from the index as it
  // stands afterwards.
  host_.GetIndexManager().Optimize(false);
  Ref<IIndex> index = host_.GetIndexManager().GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0 || !index->GetIndexReader()) return;
  Directory& folder = *host_.GetDirectory();
  WriteCategorizationModel(folder, BuildCategorizationModel(index, language));
  // Reading back what was just written gives the map that a later LoadCategorizationModel would
  // get from the same folder.
  CategorizationWordMap words;
  ReadCategorizationModel(folder, words);
  // Reading happens before the lock, so categorizations wait for the swap alone. The lock is
  // declared after `words` and so released first; the old map is freed outside it.
  std::lock_guard lock(categorizationLock_);
  categorizationWords_.swap(words);
}

void CollectionSearch::LoadCategorizationModel() {
  // The live map is filled in place, so the lock is held for the whole read.
  std::lock_guard lock(categorizationLock_);
  ReadCategorizationModel(*host_.GetDirectory(), categorizationWords_);
}

bool CollectionSearch::CategorizeBySearch(std::vector<FieldRecord>& words, std::vector<CategoryScore>& categories) {
  Ref<IIndex> index = host_.GetIndexManager().GetIndexReader();
  if (!index) return false;
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader || index->GetNumberOfDocuments() == 0) return false;
  const int32_t documents = index->GetMaxDocument();
  {
    // The lock covers the weighing and is dropped before the search, which does not need the map.
    std::lock_guard lock(categorizationLock_);
    for (FieldRecord& word : words) {
      word.weight = 0.0;
      if (!categorizationWords_.contains(word.word)) continue;
      const int32_t df = reader->GetDocFreq(word.word);
      // These words keep weight 0 and are dropped below. A word in every document tells categories
      // apart no better than a very rare one, and the formula would give it a large negative
      // weight: with 1000 documents, log(0.5 / 1000.5), about -7.6.
      if (df < kFewestCategorizationDocuments || df == documents) continue;
      // Rarer words weigh more: with 1000 documents and df 10 this is log(990.5 / 10.5), about
      // 4.55. The added 0.5 keeps both sides of the division above zero.
      word.weight = std::log((static_cast<double>(documents - df) + 0.5) / (df + 0.5));
    }
  }
  NormaliseQueryWords(words, false, true);
  SearchResultSet results;
  if (!RunWordListSearch(*this, index, words, kCategorizationHits, results)) return false;
  // Assigned after the search has succeeded, so a false return leaves the caller's categories
  // unchanged.
  categories = SelectCategories(VoteCategories(results));
  return true;
}

bool CollectionSearch::CategorizeDocument(IDocumentBase& document, std::vector<CategoryScore>& categories) {
  WString text;
  // A document that is not an IDocument has no text to offer and is categorized by its title
  // alone.
  if (auto* textDocument = dynamic_cast<IDocument*>(&document)) text = textDocument->GetText();
  ToLowerInPlace(text);
  const WChar* title = nullptr;
  if (document.GetAttribute(u"__title", &title)) {
    // The blank line keeps the last word of the text from running into the first word of the
    // title.
    text += u"\n\n";
    text += ToLower(title);
  }
  std::vector<FieldRecord> words;
  QueryWordMap map;
  AppendTokenWords(text, TokenText::kDocument, document.GetLanguage(), ChooseDocumentVariant, words, map);
  return CategorizeBySearch(words, categories);
}

bool CollectionSearch::Search(const QueryRequest& request, int32_t start, int32_t count, SearchResultSet& results) {
  LogSinkScope sink(&host_.GetLogSink());
  // Taken before admission, so the collection stays in use while the search waits its turn.
  // Destruction runs in reverse: the admission ends first, then the use.
  HostUse use(host_);
  MethodTrace trace(u"CollectionImpl::Search");
  if (start < 1) start = 1;
  // A negative count means 10, while 0 stays 0.
  if (count < 0) count = 10;
  // The limit is passed as a function, so it is read when Enter asks for it. The ticket needs a
  // name: a temporary would end before the search ran.
  const SearchAdmission::Ticket admitted = admission_.Enter([this] { return host_.GetMaxSearchThreads(); });
  return SearchDriver(*this, request, start, count, results).Run();
}

void CollectionSearch::GetWildcards(const WString& pattern, int32_t maximum, std::vector<WString>& result) {
  if (maximum == -1) maximum = kDefaultWildcardCount;
  // Cleared before the checks, so every early return leaves an empty list and not a previous
  // answer.
  result.clear();
  Ref<IIndex> index = host_.GetIndexManager().GetIndexReader();
  if (!index || index->GetNumberOfDocuments() == 0) return;
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return;
  Ref<WordStreamReader> words = reader->GetWildCardWordStream(pattern, maximum);
  // The loop keeps to `maximum` itself, even if the stream offers more words.
  for (int32_t n = 0; !words->end && n < maximum; ++n) {
    result.push_back(words->GetWord());
    words->Next();
  }
}

void CollectionSearch::NormaliseQueryWords(std::vector<FieldRecord>& words, bool booleanQuery, bool dropWeightless) {
  std::sort(words.begin(), words.end(),
            [](const FieldRecord& a, const FieldRecord& b) { return a.weight > b.weight; });
  // After the descending sort the first zero ends the positive weights, so the tail can be cut as
  // one range. With no zero weight this is the end, and nothing is dropped.
  const auto firstWeightless =
      std::find_if(words.begin(), words.end(), [](const FieldRecord& word) { return word.weight == 0.0; });
  // Words from the first zero on keep their sourceIndex.
  for (auto word = words.begin(); word != firstWeightless; ++word) word->sourceIndex = -1;
  if (dropWeightless) words.erase(firstWeightless, words.end());
  const size_t limit = dropWeightless ? kMaxWeightedWords : kMaxSearchedWords;
  // The sort puts the lowest weights last, so these are what the limit cuts; which of several
  // equal weights at the limit survives is not fixed. A boolean query is not cut, since losing an
  // operand would change what it matches.
  if (!booleanQuery && words.size() > limit) words.erase(words.begin() + static_cast<ptrdiff_t>(limit), words.end());
}

}  // namespace Toveld

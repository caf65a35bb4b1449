/*
 * Builds the model in two passes over the index. The first turns the category terms into a table
 * from document to categories; the second walks the words, uses that table to count each word's
 * documents per category, and weighs the counts. Both passes read postings through the same
 * live-document filter and use the same document bound, so a document number from the second pass
 * can index the table of the first.
 */
#include "search/categorize/CategorizationModel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "index/DocumentFilter.h"
#include "index/ReservedTerms.h"
#include "index/analysis/LanguageProcessorTable.h"

namespace Toveld {
namespace {

constexpr uint32_t kLiveDocuments = 1;
constexpr WStringView kCategoryAttribute = u"__category";
// The model keeps one candidate in this many.
constexpr size_t kKeptFraction = 8;

// x ln(x / n); a zero count contributes nothing.
double CountTerm(double x, double n) { return x > 0.0 ? x * std::log(x / n) : 0.0; }

bool IsCandidate(const LanguageProcessing& processor, const WString& word) {
  if (word.empty() || (word[0] >= u'0' && word[0] <= u'9')) return false;
  // A word as written with capitals; its lower-cased copy is the candidate.
  if (HasCapitals(word)) return false;
  return !processor.IsStopWord(word.c_str(), -1);
}

// The categories of every document: those of document d are
// categories[starts[d]] .. categories[starts[d + 1] - 1].
struct DocumentCategories {
  std::vector<int32_t> documentFrequencies;
  std::vector<size_t> starts;
  std::vector<int32_t> categories;
};

// Inverts the postings, which run from category to documents, into lists from document to
// categories. A category's number is its place in term order and also its index in
// documentFrequencies.
DocumentCategories ReadCategories(IndexReader& reader, const Ref<ISearchDocumentFilter>& filter, int32_t documents) {
  DocumentCategories result;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  const WString prefix = AttributeTermPrefix(kCategoryAttribute);
  for (Ref<WordStreamReader> terms = reader.GetWordStream(prefix); !terms->end; terms->Next()) {
    const WString& term = terms->GetWord();
    // The term stream runs on past the prefix, so the first term without it ends the categories.
    if (term.size() < prefix.size() || !EqualsNoCase(WStringView(term).substr(0, prefix.size()), prefix)) break;
    const int32_t category = static_cast<int32_t>(result.documentFrequencies.size());
    result.documentFrequencies.push_back(terms->GetDocFreq());
    for (Ref<WordFreqStreamReader> postings = reader.GetCurrentWordFreqStream(*terms, filter); !postings->end;
         postings->Next()) {
      // A number at or past the bound would index outside `starts` below.
      if (postings->Doc() < documents) pairs.emplace_back(postings->Doc(), category);
    }
  }
  // Brings the pairs of one document together, as the ranges need; a stable sort also keeps its
  // categories in ascending number.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  result.starts.assign(static_cast<size_t>(documents) + 1, 0);
  // Each count goes one slot up so that the running sum yields start offsets. With 3 documents and
  // pairs for documents 0, 2 and 2, the slots 0, 1, 0, 2 become 0, 1, 1, 3: document 1 has the
  // empty range from 1 to 1, and document 2 has entries 1 and 2.
  for (const auto& [document, category] : pairs) ++result.starts[static_cast<size_t>(document) + 1];
  std::partial_sum(result.starts.begin(), result.starts.end(), result.starts.begin());
  result.categories.reserve(pairs.size());
  for (const auto& pair : pairs) result.categories.push_back(pair.second);
  return result;
}

}  // namespace

double CategoryAssociation(double inCategory, double categoryDocuments, double wordDocuments, double documents) {
  if (categoryDocuments <= 0.0) return 0.0;
  const double k = inCategory;
  const double c = categoryDocuments;
  const double df = wordDocuments;
  const double n = documents;
  // The four cells of the table of word against category; one that comes out zero or negative adds
  // nothing, so the logarithm never sees it. For k = c = df = 10 and n = 100, each term of l1 is 0
  // and l0 is 10 ln 0.1 + 90 ln 0.9, about -32.5, which gives a result near 65.
  const double l1 = CountTerm(k, c) + CountTerm(c - k, c) + CountTerm(df - k, n - c) + CountTerm(n - c - df + k, n - c);
  const double l0 = CountTerm(df, n) + CountTerm(n - df, n);
  return 2.0 * (l1 - l0);
}

std::vector<ModelEntry> BuildCategorizationModel(const Ref<IIndex>& index, int32_t language) {
  Ref<IndexReader> reader = index->GetIndexReader();
  const int32_t documents = index->GetMaxDocument();
  const Ref<ISearchDocumentFilter> filter = MakeRef<DocumentFilter>(index, kLiveDocuments);
  const DocumentCategories categories = ReadCategories(*reader, filter, documents);
  const LanguageProcessing& processor = *LanguageProcessorTable::Get(language);

  std::vector<ModelEntry> candidates;
  std::vector<int32_t> counts(categories.documentFrequencies.size());
  // Starting at the boundary term leaves out the attribute terms, which sort before it.
  for (Ref<WordStreamReader> words = reader->GetWordStream(WString(kWordsBoundaryTerm)); !words->end; words->Next()) {
    const WString& word = words->GetWord();
    if (!IsCandidate(processor, word)) continue;
    const int32_t df = words->GetDocFreq();
    // One buffer serves all words, so the counts of the word before must be cleared.
    std::fill(counts.begin(), counts.end(), 0);
    for (Ref<WordFreqStreamReader> postings = reader->GetCurrentWordFreqStream(*words, filter); !postings->end;
         postings->Next()) {
      const size_t d = static_cast<size_t>(postings->Doc());
      if (d >= static_cast<size_t>(documents)) continue;
      for (size_t i = categories.starts[d]; i < categories.starts[d + 1]; ++i) ++counts[categories.categories[i]];
    }
    // Starting from 0 makes that the least weight, also when the index has no categories.
    double weight = 0.0;
    for (size_t c = 0; c < counts.size(); ++c) {
      weight = std::max(weight, CategoryAssociation(counts[c], categories.documentFrequencies[c], df, documents));
    }
    candidates.emplace_back(word, weight);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ModelEntry& a, const ModelEntry& b) { return a.second > b.second; });
  // Must follow the sort, since it cuts off the tail. 20 candidates leave 2, and fewer than 8
  // leave an empty model.
  candidates.resize(candidates.size() / kKeptFraction);
  return candidates;
}

}  // namespace Toveld

// StoredWordsSearch: partition 0's record of a ranked search after its
// last barrier, built by hand over a one-segment index written with the
// index's own segment writers, for tests of the result steps that read
// stored words (related words, clustering).
//
//   StoredWordsSearch search;
//   search.AddDocument({}, {{"red", "Red"}, {"fox", "Fox", true}});
//   search.SetDocFreq(u"red", 12);
//   search.Open();
//   search.AddHit(0);
//   ClusterResults(search.parameters);
//
// Each document has a title (sentence 1) and one body sentence (sentence 2)
// with the stored words given; a hit's best passage is its body sentence,
// so the words gathered for it are those of its title (weight 2f for
// related words) and its body sentence (4f). Term postings are separate:
// SetDocFreq gives a term to the first `df` documents, and empty documents
// are added so that they exist. The context's N is the index's document
// count after Open; tests may set `context.maxDocument` to any other N.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "index/IIndex.h"
#include "runtime/Directory.h"
#include "search/records/SearchRecords.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"

namespace Toveld::Testing {

class StoredWordsSearch {
 public:
  using Sentence = std::vector<TestWord>;

  StoredWordsSearch();
  StoredWordsSearch(const StoredWordsSearch&) = delete;
  StoredWordsSearch& operator=(const StoredWordsSearch&) = delete;

  // Adds a document; returns its number. REQUIRES: before Open.
  int32_t AddDocument(Sentence title, Sentence body);
  // The index term `term` is held by documents 0 to df - 1. REQUIRES:
  // before Open.
  void SetDocFreq(const WString& term, int32_t df);
  // Writes and opens the index (with stored words unless
  // `withStoredWords` is false) and makes room for `capacity` hits.
  void Open(int32_t capacity = 64);
  // Appends a hit on `document` whose best passage is its body sentence.
  // REQUIRES: after Open, below capacity.
  ScoredHit& AddHit(int32_t document, double bestSentenceScore = 1.0, double finalScore = 1.0);

  bool withStoredWords = true;
  // The query words (the context's list).
  std::vector<FieldRecord> words;
  SearchResultSet results;
  SearchContext context;
  SearchParameters parameters;
  Ref<IIndex> index;

 private:
  TestAttributeManager attributes_;
  Ref<Directory> directory_;
  TestDocumentData data_;
  std::map<WString, int32_t> docFreqs_;
};

}  // namespace Toveld::Testing

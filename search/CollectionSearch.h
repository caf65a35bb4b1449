// CollectionSearch: the search side of one collection: its searches and the
// wildcard listing over its index that the fronts and the query preparation
// use, with the state they keep per collection: the topic tree and the
// thesaurus, read from the collection's folder when the search side is
// made, and the categorization word map, loaded by LoadCategorizationModel
// and replaced by a model build under its own lock.
//
// The collection object owns one and forwards its search operations to it;
// the collection's use (SearchHost::Acquire/Release) is taken by the
// collection around each forwarded call unless an operation says it takes
// it itself. Operations that read the index run on the calling thread with
// their own readers; errors of the index's readers pass to the caller.
//
// Thread-safety: any number of threads may call the operations at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "index/DocumentInterfaces.h"
#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/SearchAdmission.h"
#include "search/SearchArraysPool.h"
#include "search/categorize/CategorizationModelFile.h"
#include "search/prepare/Thesaurus.h"
#include "search/records/SearchHost.h"
#include "search/records/SearchRecords.h"
#include "search/topics/Topics.h"

namespace Toveld {

class CollectionSearch {
 public:
  // The most words GetWildcards lists for a maximum of -1.
  static constexpr int32_t kDefaultWildcardCount = 10;
  // The most query words a search that is not boolean keeps, and the most
  // a caller dropping weightless words keeps.
  static constexpr size_t kMaxSearchedWords = 15;
  static constexpr size_t kMaxWeightedWords = 20;

  // `host` is borrowed and outlives this object.
  explicit CollectionSearch(SearchHost& host);
  CollectionSearch(const CollectionSearch&) = delete;
  CollectionSearch& operator=(const CollectionSearch&) = delete;

  SearchHost& Host() const { return host_; }
  // The arrays of finished searches, for the next ones.
  SearchArraysPool& KeptArrays() { return keptArrays_; }
  // The collection's topic tree; never empty.
  Ref<Topics> GetTopics() const { return topics_; }
  // The collection's thesaurus (empty when its folder has none); never
  // changes, so searches read it without a lock.
  const Thesaurus& GetThesaurus() const { return thesaurus_; }

  // The ranked search over every partition: hits `start` (1-based) to
  // start + count - 1 of `request` go into `results`. Returns true whenever
  // it returns; failures raise. Takes the collection's use itself (raising
  // 2, with nothing done, for a disabled collection), logs into the
  // collection's log, and waits while GetMaxSearchThreads searches run
  // (SearchDriver.h). A start below 1 means 1; a negative count means 10.
  bool Search(const QueryRequest& request, int32_t start, int32_t count, SearchResultSet& results);
  // The host's GetMaxSearchThreads changed: the searches waiting for a
  // slot go by the new limit.
  void MaxSearchThreadsChanged() { admission_.LimitChanged(); }
  // Runs Search and writes its results as one XML document in UTF-8
  // (ResultsXml.h); the empty text when the search answers false. Errors
  // of the search and of the XML builder pass to the caller.
  std::string SearchXml(const QueryRequest& request, int32_t start, int32_t count);
  // Up to `count` documents like the live one whose URL is `url` (itself
  // among them), searched for its heaviest stored words (WordListSearch.h:
  // at most kWordListHeapSize hits, no passages); a count of 0 or less
  // returns no hit but sets the number of results. False when it returned
  // without searching (no index, no live document, an unknown URL),
  // leaving `results` as it was. Takes neither a use nor a search slot and
  // logs into the calling thread's sink.
  bool GetRelatedDocuments(const WString& url, SearchResultSet& results, int32_t count);
  // Where the words of `request` occur in the document whose URL is `url`
  // among those its document states admit: the query words, one pair per
  // occurrence and the occurrences' extra bytes (DocumentHits.h). Leaves
  // the lists untouched when the collection is empty or no such document
  // is found; a boolean query that does not parse raises 8.
  void GetWordData(const QueryRequest& request, const WString& url, std::vector<WString>& words,
                   std::vector<WordDataPair>& pairs, std::vector<uint8_t>& data);

  // Builds the categorization model from the index (CategorizationModel.h),
  // writes it to the collection's folder and makes it the word map;
  // `language` selects the stop words left out. Takes a use of the
  // collection (2 when it is disabled) and logs into its log, both given
  // back on every path; optimizes the index and waits for it first. An
  // empty index writes nothing and keeps the map. Storage errors raise
  // (the old model stays).
  void CreateCategorizationModel(int32_t language);
  // Adds the entries of the collection's stored model, when it has one, to
  // the categorization word map; raises 15, changing nothing, when the
  // file is cut short.
  void LoadCategorizationModel();
  // The categories of the documents that best match `words` (weighted and
  // normalised here; only words of the model weigh), best first
  // (CategorySelection.h); false when the collection has no index, no live
  // document or the search failed. Errors of the search pass through.
  bool CategorizeBySearch(std::vector<FieldRecord>& words, std::vector<CategoryScore>& categories);
  // Tokenizes the text and title of `document` into query words and
  // categorizes them by search. The caller holds a use of the collection.
  bool CategorizeDocument(IDocumentBase& document, std::vector<CategoryScore>& categories);

  // Replaces `result` by at most `maximum` index words that match the
  // wildcard `pattern` ('*' any run of units, '?' one unit; passed as
  // given, no case folding), in the order the index enumerates them. A
  // maximum of -1 means kDefaultWildcardCount; 0 or below lists nothing.
  // An empty collection lists nothing, whatever the pattern.
  void GetWildcards(const WString& pattern, int32_t maximum, std::vector<WString>& result);

  // Puts the heaviest query words first and cuts the list: sorts `words` by
  // weight, largest first (equal weights in no particular order), and sets
  // the source index of every record before the first weightless one
  // (weight exactly 0.0) to -1. With `dropWeightless`, the weightless
  // records go and, unless `booleanQuery`, at most kMaxWeightedWords stay;
  // otherwise, unless `booleanQuery`, at most kMaxSearchedWords stay.
  static void NormaliseQueryWords(std::vector<FieldRecord>& words, bool booleanQuery, bool dropWeightless);

 private:
  SearchHost& host_;
  const Ref<Topics> topics_;
  Thesaurus thesaurus_;
  // The categorization model's words; a model build empties and refills it
  // while categorizations read it.
  std::mutex categorizationLock_;
  CategorizationWordMap categorizationWords_;
  SearchAdmission admission_;
  SearchArraysPool keptArrays_;
};

}  // namespace Toveld

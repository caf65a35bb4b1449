// IDocDataReader: everything besides the document number that a search hands
// back or weighs: attribute values, passage texts, summaries, sort values,
// the title length and sentence count, the context number, stored words.
//
// A reader is made for one task and used by one thread (plain count).
// Document numbers are below the document-number bound of the index it
// reads; outputs are appended to, never cleared first. Sort values
// (GetSortValue) come from ISortValueReader, which the attribute comparison
// streams take.
//
// Stored-word analyses: a segment that keeps related-words data stores the
// key (indexed) form and the written form of each word of a document,
// sentence by sentence. Related documents weigh a document's words
// (GetWeightedWords); related words and result clustering gather the words
// near a hit's best passage into their caller's tables (CollectWords,
// CollectPhrases; StoredWordsHit.h says which sentences). A reader without
// stored words leaves every output as it was. A reader of an index made of
// parts (the partitions of a collection, the segments of a partition)
// passes each call to the part holding the document; the tables are still
// marked with the caller's document number, so hits of different parts
// never count as one document.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "index/ClusterTable.h"
#include "index/DocAttribute.h"
#include "index/RelatedWordTable.h"
#include "index/SortValueReader.h"
#include "index/StoredWordsHit.h"
#include "index/WeightedWord.h"
#include "runtime/Hash.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// Occurrences per stored (key) form.
using StoredWordCounts = std::unordered_map<WString, int32_t, WideStringHash, std::equal_to<>>;

class IDocDataReader : public ISortValueReader {
 public:
  // The sentences that best summarise the document, in document order;
  // `percent` sets how many are chosen.
  virtual void GetSummary(int32_t document, int32_t percent, std::vector<WString>& out) = 0;
  // The stored words of one sentence (1 the title, from 2 the body).
  virtual void GetSentenceWords(int32_t document, int32_t sentence, std::vector<WString>& out) = 0;
  // The text of body sentence `index` (0-based) and, while shorter than
  // `minimumLength` units, of the sentences after it joined by single
  // spaces; at most `maximumLength` units per sentence.
  virtual void GetPassageText(int32_t document, int32_t index, int32_t minimumLength, int32_t maximumLength,
                              WString& out) = 0;
  // The document's stored attribute values, in stored order.
  virtual void GetAttributes(int32_t document, std::vector<Ref<DocAttribute>>& out) = 0;
  // The word positions taken by the title.
  virtual uint16_t GetShortValue(int32_t document) = 0;
  // The document's sentence count, the title included.
  virtual uint16_t GetDocumentLength(int32_t document) = 0;
  virtual bool HasSentences() = 0;
  virtual bool HasStoredWords() = 0;
  // Whether any document of the reader's segments was stored with a
  // context number ("__context").
  virtual bool HasContext() = 0;
  // The document's context number; 0 for one stored without.
  virtual int32_t GetContext(int32_t document) = 0;

  // Adds 1 to counts[key form] for every stored word of the document.
  virtual void GetWords(int32_t document, StoredWordCounts& counts) = 0;
  // The document's words that at least two documents of its segment hold,
  // weighed by their occurrences times ln(N / df) over that segment (N its
  // document-number bound, df its documents holding the word); the 10
  // heaviest, heaviest first (equal weights in no particular order).
  virtual void GetWeightedWords(int32_t document, std::vector<WeightedWord>& out) = 0;

  // Adds the words of the sentences near the hit's best passage to the
  // related-word table (entries made as needed). With f = the hit's
  // best-sentence score / `meanBestSentenceScore` (over the best hits), a
  // word weighs 4f in the best passage's sentence, 2f in the title and f in
  // the sentences next to it. A hit adds to a word once: count + 1, its
  // final score, and the largest weight the word has in it. A hit without
  // passage adds nothing.
  void CollectWords(int32_t document, RelatedWordTable& table, const StoredWordsHit& hit,
                    double meanBestSentenceScore) {
    CollectWordsMarked(document, document, table, hit, meanBestSentenceScore);
  }
  // Adds the words and the runs of up to five consecutive words of the
  // sentences near the hit's best passage to the clustering table: each
  // word's root item, and each phrase item on the way, gets bit `bit` % 32;
  // each word's count counts the hit once; an "and" or "of" marker and a
  // word that starts a run end the phrases open before them, and a phrase
  // that reaches five words ends every open phrase (the next word starts
  // afresh). New items of a phrase become their parent's first child. A
  // hit without passage, and a segment of the oldest format, add nothing.
  void CollectPhrases(int32_t document, int32_t bit, const StoredWordsHit& hit, ClusterTable& table) {
    CollectPhrasesMarked(document, document, bit, hit, table);
  }
  // The same two, marking the table entries with `mark` (the caller's
  // number of the document) rather than `document`.
  virtual void CollectWordsMarked(int32_t document, int32_t mark, RelatedWordTable& table, const StoredWordsHit& hit,
                                  double meanBestSentenceScore) = 0;
  virtual void CollectPhrasesMarked(int32_t document, int32_t mark, int32_t bit, const StoredWordsHit& hit,
                                    ClusterTable& table) = 0;
};

}  // namespace Toveld

// IDocDataReader: everything besides the document number that a search hands
// back or weighs: attribute values, passage texts, summaries, sort values,
// the title length and sentence count, the context number, stored words.
//
// A reader is made for one task and used by one thread (plain count).
// Document numbers are below the document-number bound of the index it
// reads; outputs are appended to, never cleared first. Sort values
// (GetSortValue) come from ISortValueReader, which the attribute comparison
// streams take. The operations over the records of the search's word
// analyses (weighted words, word and phrase collection) are declared with
// those records.
#pragma once

#include <cstdint>
#include <vector>

#include "index/DocAttribute.h"
#include "index/SortValueReader.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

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
  virtual bool HasContext() = 0;
  // REQUIRES: HasContext().
  virtual int32_t GetContext(int32_t document) = 0;
};

}  // namespace Toveld

// IndexReader: the term-and-postings face of an index. It enumerates terms
// and opens the postings of one term with or without positions.
//
// A segment caches one reader over its files; an index of several parts
// reads them as one document-number space. Readers are shared between
// threads (interlocked count); each enumerator and stream they hand out is
// used by one thread. The postings of one term (GetWordFreqStream,
// GetWordPosStream) come from IPostingsSource, which the query side takes.
// Enumerations by edit distance are declared with their cost record.
#pragma once

#include <cstdint>

#include "index/EditDistanceCosts.h"
#include "index/PostingsSource.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class IndexReader : public IPostingsSource {
 public:
  // The terms within a weighted edit distance of `term` (at most
  // `maxDistance`, each edit charged by `costs`).
  virtual Ref<WordStreamReader> GetEDWordStream(const WString& term, int32_t maxDistance,
                                                const EditDistanceCosts& costs) = 0;
  // Terms from the first term >= term on.
  virtual Ref<WordStreamReader> GetWordStream(const WString& term) = 0;
  // Every term, from the first.
  virtual Ref<WordStreamReader> GetAllWords() = 0;
  // The words matching a wildcard pattern (`n` is accepted and not used).
  virtual Ref<WordStreamReader> GetWildCardWordStream(const WString& pattern, int32_t n) = 0;
  // The ways to cut a run-together word into two dictionary words.
  virtual Ref<WordStreamReader> GetSpellingSplitWordStream(const WString& word) = 0;
  // The number of documents holding the term; 0 when it is absent.
  virtual int32_t GetDocFreq(const WString& term) = 0;
};

}  // namespace Toveld

// IPostingsSource: opens the postings of one exact index term, with or
// without positions. The index reader derives from it; the query side's
// expansion builders take it.
//
// Sources are shared between threads (interlocked count); each stream they
// hand out belongs to its caller alone.
#pragma once

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class IPostingsSource : public Referable<AtomicCounter> {
 public:
  // The documents holding `term` that `filter` accepts, standing on the first
  // one; a term that the index does not hold gives a stream that has ended.
  // Errors of the index files pass to the caller.
  virtual Ref<WordFreqStreamReader> GetWordFreqStream(const WString& term,
                                                      Ref<ISearchDocumentFilter> filter) = 0;
  // The same with the positions of every occurrence.
  virtual Ref<WordPosStreamReader> GetWordPosStream(const WString& term,
                                                    Ref<ISearchDocumentFilter> filter) = 0;
};

}  // namespace Toveld

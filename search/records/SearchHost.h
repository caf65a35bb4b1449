// SearchHost: what the search side reads of the collection it searches.
//
// The collection object implements it and owns the CollectionSearch that
// uses it; tests use TestSearchHost (tests/support). The search never
// changes the collection through it: it reads settings, takes a use of the
// collection around a search, logs into the collection's log and reaches
// the collection's index, attribute definitions, folder and the shared
// thread pool.
//
// Lifetime: the host outlives its CollectionSearch and every search running
// on it; the references it hands out (index manager, attribute manager,
// log sink, pool) stay valid as long as the host does.
//
// Thread-safety: every operation may be called from any thread at once
// (searches run their partitions on pool threads); settings may change
// between two calls, so a task that needs one value throughout reads it
// once.
#pragma once

#include <cstdint>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/partition/IndexManager.h"
#include "runtime/Directory.h"
#include "runtime/Log.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "runtime/ThreadPoolThread.h"

namespace Toveld {

// One entry of a collection's URL mapping: results whose URL begins with
// `prefix` show it with `replacement` in its place.
struct UrlMapping {
  WString prefix;
  WString replacement;

  friend bool operator==(const UrlMapping&, const UrlMapping&) = default;
};

class SearchHost {
 public:
  virtual ~SearchHost() = default;

  // The collection's name.
  virtual WString GetName() = 0;
  // The collection's log; search progress is traced into it at level 3.
  virtual LogSink& GetLogSink() = 0;

  // Takes one use of the collection; raises 2 (with the name) when the
  // collection is disabled, taking nothing. Every Acquire that returns is
  // matched by one Release, also when the work between them fails.
  virtual void Acquire() = 0;
  virtual void Release() = 0;

  // Searches admitted at once (at least 1).
  virtual int32_t GetMaxSearchThreads() = 0;
  // Ranked searches compute related words.
  virtual bool GetWantRelatedWords() = 0;
  // Related words are fed back into the query and the search run again.
  virtual bool GetAutoRelatedFeedback() = 0;
  // A ranked search may stop counting exactly and extrapolate its count.
  virtual bool GetAllowEstimatedResultCount() = 0;
  // Sentence data is written and used.
  virtual bool GetUsesSentences() = 0;
  // Stop words are indexed.
  virtual bool GetIndexNoiseWords() = 0;
  // Passage lengths in 16-bit units (50 and 300 for a new collection).
  virtual int32_t GetMinPassageLength() = 0;
  virtual int32_t GetMaxPassageLength() = 0;
  // Bytes of extra data stored with every word position.
  virtual int32_t GetExtraDataSize() = 0;

  // The collection's partitioned index.
  virtual IndexManager& GetIndexManager() = 0;
  // The collection's attribute definitions.
  virtual AttributeAndFieldManager& GetAttributeManager() = 0;
  // The definition of the attribute `name` (any case); raises 44 with the
  // name when the collection has none.
  virtual Ref<AttributeDefinition> GetAttribute(WStringView name) = 0;
  // Appends the collection's URL mapping, in its order, to `mappings`
  // (copied under the mapping's own lock).
  virtual void CopyUrlMappings(std::vector<UrlMapping>& mappings) = 0;
  // The collection's folder (its settings, topic tree, thesaurus and
  // categorization model live there).
  virtual Ref<Directory> GetDirectory() = 0;
  // The process-wide pool that runs index jobs and partition searches.
  virtual SharedThreadPool& GetThreadPool() = 0;
};

}  // namespace Toveld

// WordListSearch: the ranked search of every partition for a word list the
// caller weighed itself, without the request options of a client search.
// Related documents and categorization by search run it.
//
// The search has no query tree, filter, search filter or dimension counts;
// it sees only live documents, ranks by score, descending, keeps
// kWordListHeapSize hits per partition, computes no related words and no
// passages, and takes neither a use of the collection nor a search slot.
// The partitions run on a crew of the calling thread and the collection's
// pool (SearchCrew.h); the calling thread fills `results` (number of results,
// hits from the first on with their attributes, score, hit count and
// mapped URL). The partition search logs into the thread's log sink.
#pragma once

#include <cstdint>
#include <vector>

#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "search/CollectionSearch.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// Hits each partition keeps.
inline constexpr int32_t kWordListHeapSize = 500;

// Searches `index` (the collection's whole index, REQUIRES: not null) for
// `words` (their weights set) and puts up to `count` of the best hits into
// `results`. Returns the results step's answer;
// errors of the passes and the readers pass to the caller.
bool RunWordListSearch(CollectionSearch& search, const Ref<IIndex>& index, std::vector<FieldRecord>& words,
                       int32_t count, SearchResultSet& results);

}  // namespace Toveld

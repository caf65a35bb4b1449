// Stands in for the ranked search until it lands on this branch.
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "search/CollectionSearch.h"

namespace Toveld {

bool CollectionSearch::Search(const QueryRequest&, int32_t, int32_t, SearchResultSet&) {
  throw ServerRuntimeError::WithText(kErrorInternal, u"The ranked search is not available in this build");
}

}  // namespace Toveld

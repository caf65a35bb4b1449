// QuerySource: how a search member takes the request of a client's query
// object. Only the server's own query objects answer it, so a search never
// reads another implementation of IQuery as one of its own.
#pragma once

#include "platform/Unknown.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

class QuerySource {
 public:
  // A copy of the request as it stands now, so that properties written
  // while a search runs do not change that search.
  virtual QueryRequest CopyRequest() const = 0;

 protected:
  ~QuerySource() = default;
};

// The source of a query object of this server; null for any other object.
inline const QuerySource* QuerySourceOf(IUnknown* query) { return dynamic_cast<const QuerySource*>(query); }

}  // namespace Toveld

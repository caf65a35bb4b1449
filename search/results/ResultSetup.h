// ResultSetup: turns the wanted slice of a ranked search's merged, ordered
// hits into the caller's ResultHit records.
//
// Each returned hit gets its stored attributes, its passages (the sentences
// its passage row names, each grown to the collection's passage lengths),
// with the query words and the related words marked when the request asks
// for highlighting, its final score and occurrence count, and its URL
// mapped through the collection's URL prefix pairs, the stored URL kept as
// "__raw_url".
//
// Runs on the search's calling thread after the last merge; with a crew
// in the context and several partitions, the hits are built as one step
// of the crew, each partition's stored-data reader building every k-th
// hit with its highlighting. Errors of the stored-data readers pass to the caller, and then no
// hit is appended.
#pragma once

#include "search/records/SearchHost.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// Sets `numberOfResults` to the candidates and appends the hits from the
// context's start (made 0-based in place) up to start + count. Logs "Setup
// Search Results Time - %f" at level 3. Returns true.
// REQUIRES: partition 0's record after the merge of pass 2.
bool SetupSearchResults(SearchHost& host, SearchParameters& p);
// Makes the context's passage mark-up from the result set's query and
// related words; SetupSearchResults makes it when nobody did before.
void MakeResultMarks(SearchParameters& p);

// Rewrites `url` through `mappings` in order: a pair whose prefix begins the
// URL (compared without letter case) replaces that prefix; each later pair
// sees the rewritten URL. A pair that maps a folder (a prefix that is no
// URL) to a URL percent-encodes the rest of the path as the segments of
// the URL's path (RFC 3986: only letters, digits, "-._~!$&'()*+,;=:@" and
// the '/' between segments stay as they are), so that a name with ' ',
// '#', '?' or '%' names no other resource.
WString MapUrl(WString url, const std::vector<UrlMapping>& mappings);

}  // namespace Toveld

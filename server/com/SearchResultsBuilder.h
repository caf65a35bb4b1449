// BuildSearchResults: the search results object of one result set, handed
// out with one reference in `*out` on S_OK.
//
// The results recordset has one column per attribute of the collection
// returned with results, in 16-bit-unit order of names (Integer adInteger,
// Time adDate, String adVarWChar sized one above the longest String value
// of the hits, at least 256, at most 32767, longer values cut), then
// "__bestpassage" (the first passage, white space as spaces, " " for none;
// sized by the longest, 1 at least, 32767 at most), "__score" and
// "__hitcount"; one row per hit. With `passageColumns` N above 0 (at most
// 512 are made) a passages recordset holds "Passage1".."PassageN", one row
// per hit with its passages in order; N of 0 or below makes none.
//
// Failures (the new object discarded, `*out` left null):
// - building: a COM error gives DISP_E_EXCEPTION with "Failed to Create
//   Record Set. COM Error:\n" and the lines of its code, the code's
//   meaning, its source and its description; anything else
//   DISP_E_EXCEPTION with "Failed to Create Record Set";
// - filling: a COM error gives a bare E_FAIL (the recordsets have no
//   connection to report); anything else DISP_E_EXCEPTION with "Failed to
//   fill record set.";
// - making the arrays and the passages: the exception passes to the caller.
// The error information names ICollection.
#pragma once

#include <cstdint>

#include "collections/interfaces/Collection.h"
#include "platform/HResult.h"
#include "search/records/SearchRecords.h"
#include "server/com/CollectionFaces.h"

namespace Toveld {

// The most passage columns a passages recordset gets.
inline constexpr int32_t kMaxPassageColumns = 512;

HRESULT BuildSearchResults(Collection& collection, const SearchResultSet& results, int32_t passageColumns,
                           ToveldLib::ISearchResults** out);

}  // namespace Toveld

// SortedAttributeNames: the "sorted_attributes" sub-file of ".ddi", the names
// of the columns of "sort_data".
//
//   VInt n, then n Strings
//
// "sort_data" holds, per document, n little-endian int32 (Int32Table.h),
// column j belonging to the j-th name; kNoSortValue where the document has
// no value for that attribute.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr int32_t kNoSortValue = -1;

void WriteSortedAttributeNames(OutputStream& out, const std::vector<WString>& names);
// Replaces `names` by the names at the stream's position. A count that
// cannot fit in the rest of the stream raises 15 before anything is read.
void ReadSortedAttributeNames(InputStream& in, std::vector<WString>& names);

}  // namespace Toveld

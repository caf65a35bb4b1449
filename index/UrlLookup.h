// UrlLookup: the document of an index that a URL names, found through the
// URL term every document is indexed under.
//
// Reads the index through its own reader on the calling thread; errors of
// the index's readers pass to the caller. Any thread.
#pragma once

#include <cstdint>

#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The lowest live document number of `index` whose URL is `url` (compared
// as the index stores URLs: ASCII lower-cased, cut to the longest term); -1
// when no live document has it, or the index is empty or missing.
int32_t FindDocumentByUrl(const Ref<IIndex>& index, WStringView url);

}  // namespace Toveld

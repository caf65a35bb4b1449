// FilterKind: what a URL or path filter rule decides for what it matches.
#pragma once

#include <cstdint>

namespace Toveld {

enum FilterKind : int32_t {
  kFilterDisallow = 0,  // not followed, not indexed; also "no rule matched"
  kFilterAllow = 1,
  kFilterNoIndex = 2,   // follow the page's links but do not index it
  kFilterNoFollow = 3,  // index the page but do not follow its links
};

}  // namespace Toveld

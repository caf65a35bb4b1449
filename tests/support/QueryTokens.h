// QueryTokens: the tokens of a query text written on one line, so tests can
// state a whole token sequence at once.
//
// Each token is "kind:text" (text as UTF-8), with "#parameter" added for the
// kinds that carry one (near and typo); tokens are separated by one blank.
// Reading stops after the end token or after `limit` tokens.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/Text.h"

namespace Toveld {

std::string QueryTokens(const WString& text, int32_t language = 0, int limit = 64);

}  // namespace Toveld

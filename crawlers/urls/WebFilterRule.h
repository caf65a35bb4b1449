// WebFilterRule: one rule of a `UrlFilterList`.
//
// `pattern` is the rule as written, prefix included ("disallow:http://*/cgi-
// bin/*"): it is what a refusal reports. `expression` is what URLs are
// matched against, always as a whole (Perl syntax, case-sensitive).
#pragma once

#include <string>

#include "crawlers/urls/FilterExpression.h"
#include "crawlers/urls/FilterKind.h"

namespace Toveld {

struct WebFilterRule {
  std::string pattern;
  FilterKind kind = kFilterDisallow;
  FilterExpression expression;
};

}  // namespace Toveld

// QueryTreeText: a query tree written as an S-expression, so tests can state
// whole tree shapes in one line.
//
// A word is its text (in single quotes when empty or holding a blank, a
// parenthesis or a quote), quoted text is "text", an operator node is its
// text, an empty child entry is _, and every other node is
// (name child ...): and, or, not, near/D, terms, cmp, field, phrase, typo/D,
// wildcard, related, boolean_or, boolean_and; an unknown type prints as
// type#N. An absent tree prints as nil. Text is written as UTF-8.
#pragma once

#include <string>

#include "runtime/Ref.h"
#include "search/query/QueryNode.h"

namespace Toveld {

std::string QueryTreeText(const Ref<QueryNode>& root);

}  // namespace Toveld

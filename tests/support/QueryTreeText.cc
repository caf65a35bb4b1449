/*
 * Writes a query tree depth first into one string. Append prints words, quoted texts and operators
 * as leaves and puts other nodes in parentheses behind the name from NodeName. Children of the
 * leaf kinds and text of the other kinds are not printed, so trees that differ only there give the
 * same line.
 */
#include "tests/support/QueryTreeText.h"

#include "runtime/Format.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

bool NeedsQuotes(const std::string& word) {
  // An empty word would vanish without quotes, and a blank or parenthesis would read as tree
  // structure.
  return word.empty() || word.find_first_of(" ()\"'") != std::string::npos;
}

std::string NodeName(const QueryNode& node) {
  switch (node.type) {
    case kQueryAnd: return "and";
    case kQueryOr: return "or";
    case kQueryAndNot: return "not";
    case kQueryNear: return Format("near/%d", node.parameter);
    case kQueryTerms: return "terms";
    case kQueryComparison: return "cmp";
    case kQueryField: return "field";
    case kQueryPhrase: return "phrase";
    case kQueryTypo: return Format("typo/%d", node.parameter);
    case kQueryWildcard: return "wildcard";
    case kQueryRelated: return "related";
    case kQueryBooleanOr: return "boolean_or";
    case kQueryBooleanAnd: return "boolean_and";
    default: return Format("type#%d", node.type);
  }
}

void Append(const QueryNode* node, std::string& out) {
  if (!node) {
    // The placeholder keeps the other children in their places, as in (and _ b).
    out += "_";
    return;
  }
  const std::string text = ToUtf8String(node->text);
  if (node->type == kQueryWord) {
    const char* quote = NeedsQuotes(text) ? "'" : "";
    out.append(quote).append(text).append(quote);
  } else if (node->type == kQueryQuoted) {
    out.append("\"").append(text).append("\"");
  } else if (node->type == kQueryOperator) {
    out += text;
  } else {
    out.append("(").append(NodeName(*node));
    // An and node over the words a and b c prints as (and a 'b c').
    for (const Ref<QueryNode>& child : node->children) {
      out += " ";
      Append(child.get(), out);
    }
    out += ")";
  }
}

}  // namespace

std::string QueryTreeText(const Ref<QueryNode>& root) {
  if (!root) return "nil";
  std::string out;
  Append(root.get(), out);
  return out;
}

}  // namespace Toveld

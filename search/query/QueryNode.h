// QueryNode: one node of a parsed query tree.
//
// The query parser builds a tree of these records; the search compiles it
// into operator streams and walks it to collect the query words. A tree is
// complete when the parser returns it and nobody changes it afterwards.
//
// Ownership: every child is held by a counted reference; a parent keeps its
// children alive. An entry of `children` may be empty where the node type
// allows it (see QueryNodeType); consumers treat an empty entry, like an
// absent tree, as matching no document.
//
// Thread-safety: the partition tasks of one search read the same tree at the
// same time and take references into it, so the count is atomic. The fields
// themselves are written only while the tree is being built, on one thread.
//
// Freeing never recurses: the destructor flattens the subtrees it is the last
// owner of, so an arbitrarily deep tree cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The node types. The values are shared with every consumer of the tree.
enum QueryNodeType : int32_t {
  kQueryWord = 1,         // text: the word
  kQueryAnd = 2,          // every child
  kQueryOr = 3,           // any child
  kQueryAndNot = 4,       // [left, right]: left without right; either may be empty
  kQueryNear = 5,         // children within `parameter` positions
  kQueryTerms = 6,        // terms written side by side, combined by the query type
  kQueryComparison = 7,   // [attribute word, operator (type 12), value]
  kQueryField = 8,        // [field, content]; content may be empty
  kQueryQuoted = 10,      // text: the quoted text, searched as a phrase
  kQueryPhrase = 11,      // word children, searched as a phrase
  kQueryOperator = 12,    // text: "=", "<", ">", "<=", ">=", "!=" or ":"
  kQueryTypo = 13,        // [term]; parameter: the largest edit distance
  kQueryWildcard = 14,    // [term]: the term's text as a wildcard pattern
  kQueryRelated = 15,     // [term]: the words of the document the term names
  kQueryBooleanOr = 26,   // [expression] compiled under the BOOLEAN_OR query type
  kQueryBooleanAnd = 27,  // [expression] compiled under the BOOLEAN_AND query type
};

class QueryNode : public Referable<AtomicCounter> {
 public:
  // A node with an empty text and no children.
  QueryNode(int32_t type, int32_t parameter);
  // A node with one child entry (which may be empty).
  QueryNode(int32_t type, Ref<QueryNode> child, int32_t parameter);
  // A node with two child entries (either may be empty).
  QueryNode(int32_t type, Ref<QueryNode> first, Ref<QueryNode> second, int32_t parameter);
  ~QueryNode() override;

  QueryNode(const QueryNode&) = delete;
  QueryNode& operator=(const QueryNode&) = delete;

  int32_t type;
  WString text;
  int32_t parameter;
  std::vector<Ref<QueryNode>> children;
};

}  // namespace Toveld

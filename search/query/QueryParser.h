// QueryParser: builds the QueryNode tree of a query text by recursive descent
// over a QueryLexer's tokens.
//
// Grammar, from the loosest binding to the tightest: or-chains, and/not
// chains (grouping to the right), near-chains, fields (":"), then primaries
// (groups, list keywords, terms side by side, attribute comparisons) and
// terms (words, quoted text, "<typo>", "<wildcard>", "<related>"). Chains
// fold into one node whose first two children are the last two operands and
// whose further children are the earlier operands from right to left. A
// chain is read in a loop, so however long it is it makes one flat node;
// the bound on a query's words (SearchLimits) is what refuses a long one.
//
// Every syntax error throws ServerRuntimeError code 8 (kErrorQuerySyntax) with no arguments;
// nodes built before the error are released as the exception unwinds.
//
// The descent is bounded: a query nesting deeper than kMaxDepth productions
// (each "not" counts one, each parenthesised group five) is a syntax
// error, so no query text can exhaust the stack.
//
// Thread-safety: a parse runs on one thread with its own lexer.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/Ref.h"
#include "search/query/QueryLexer.h"
#include "search/query/QueryNode.h"

namespace Toveld {

class QueryParser {
 public:
  // Deepest nesting of productions a query may reach.
  static constexpr int kMaxDepth = 1000;
  // Parses the whole text of `lexer`, which stands on its first token.
  // Returns the root, or an empty reference when the text holds no
  // expression (an empty text, blanks alone, an incomplete comparison).
  // Throws ServerRuntimeError(kErrorQuerySyntax) on a syntax error.
  static Ref<QueryNode> Parse(QueryLexer& lexer);

 private:
  explicit QueryParser(QueryLexer& lexer) : lexer_(lexer) {}

  // Each production returns nothing (an empty reference) when the tokens at
  // the cursor do not start it; it then leaves them unconsumed.
  Ref<QueryNode> OrExpression();
  Ref<QueryNode> AndExpression();
  Ref<QueryNode> NearExpression();
  Ref<QueryNode> FieldExpression();
  Ref<QueryNode> Primary();
  Ref<QueryNode> Term();
  Ref<QueryNode> Comparison();

  // A node for a group keyword ("<boolean_or>", "<boolean_and>") and for a
  // list keyword ("<pl>", "<phrase>", "<any>", "<all>").
  Ref<QueryNode> BooleanGroup();
  Ref<QueryNode> List();

  // One link of a chain: an operand and its operator's parameter.
  struct Link {
    Ref<QueryNode> left;
    int32_t parameter;
  };
  // Folds `links`, each followed by the next operand and the last by
  // `last`, from the right; a missing right operand is a syntax error.
  static Ref<QueryNode> FoldChain(int32_t type, std::vector<Link>& links, Ref<QueryNode> last);

  void Advance() { lexer_.NextToken(); }
  int32_t Kind() const { return lexer_.Kind(); }
  [[noreturn]] static void SyntaxError();

  // Counts one production on the way down; throws the syntax error past
  // kMaxDepth.
  class DepthGuard {
   public:
    explicit DepthGuard(int& depth);
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    int& depth_;
  };

  QueryLexer& lexer_;
  int depth_ = 0;
};

}  // namespace Toveld

#include "search/query/QueryParser.h"

#include <utility>
#include <vector>

#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

Ref<QueryNode> MakeNode(int32_t type, int32_t parameter) {
  return Ref<QueryNode>(new QueryNode(type, parameter));
}

Ref<QueryNode> MakeTextNode(int32_t type, const WString& text) {
  Ref<QueryNode> node = MakeNode(type, 0);
  node->text = text;
  return node;
}

// The fold of one chain link: a right operand of the chain's own type takes
// the left operand as a further child; any other gets a new node [L, R].
Ref<QueryNode> Fold(int32_t type, Ref<QueryNode> left, Ref<QueryNode> right, int32_t parameter) {
  if (right->type == type) {
    right->children.push_back(std::move(left));
    return right;
  }
  return Ref<QueryNode>(new QueryNode(type, std::move(left), std::move(right), parameter));
}

}  // namespace

QueryParser::DepthGuard::DepthGuard(int& depth) : depth_(depth) {
  if (depth_ >= kMaxDepth) SyntaxError();
  ++depth_;
}

void QueryParser::SyntaxError() { throw ServerRuntimeError(kErrorQuerySyntax); }

Ref<QueryNode> QueryParser::Parse(QueryLexer& lexer) {
  QueryParser parser(lexer);
  Ref<QueryNode> root = parser.OrExpression();
  if (parser.Kind() != kTokenEnd) SyntaxError();
  return root;
}

Ref<QueryNode> QueryParser::FoldChain(int32_t type, std::vector<Link>& links, Ref<QueryNode> last) {
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    // Every link needs its right operand.
    if (!last) SyntaxError();
    last = Fold(type, std::move(link->left), std::move(last), link->parameter);
  }
  return last;
}

Ref<QueryNode> QueryParser::OrExpression() {
  DepthGuard guard(depth_);
  std::vector<Link> links;
  for (;;) {
    Ref<QueryNode> left = AndExpression();
    if (Kind() != kTokenOr || !left) return FoldChain(kQueryOr, links, std::move(left));
    Advance();
    links.push_back({std::move(left), 0});
  }
}

Ref<QueryNode> QueryParser::AndExpression() {
  DepthGuard guard(depth_);
  std::vector<Link> links;
  for (;;) {
    Ref<QueryNode> left = NearExpression();
    if (Kind() == kTokenAnd) {
      if (!left) return FoldChain(kQueryAnd, links, nullptr);
      Advance();
      links.push_back({std::move(left), 0});
      continue;
    }
    if (Kind() == kTokenNot) {
      // Neither side is required: a missing side is an empty entry. The
      // right side nests, so it is read by descent (and counted).
      Advance();
      Ref<QueryNode> right = AndExpression();
      return FoldChain(kQueryAnd, links,
                       Ref<QueryNode>(new QueryNode(kQueryAndNot, std::move(left), std::move(right), 0)));
    }
    return FoldChain(kQueryAnd, links, std::move(left));
  }
}

Ref<QueryNode> QueryParser::NearExpression() {
  DepthGuard guard(depth_);
  std::vector<Link> links;
  for (;;) {
    Ref<QueryNode> left = FieldExpression();
    if (Kind() != kTokenNear || !left) return FoldChain(kQueryNear, links, std::move(left));
    // A chain keeps the distance of its last "near" (Fold).
    const int32_t distance = lexer_.Parameter();
    Advance();
    links.push_back({std::move(left), distance});
  }
}

Ref<QueryNode> QueryParser::FieldExpression() {
  DepthGuard guard(depth_);
  Ref<QueryNode> left = Primary();
  if (!left || Kind() != kTokenColon) return left;
  Advance();
  Ref<QueryNode> content = FieldExpression();  // may be empty
  return Ref<QueryNode>(new QueryNode(kQueryField, std::move(left), std::move(content), 0));
}

Ref<QueryNode> QueryParser::Primary() {
  DepthGuard guard(depth_);
  switch (Kind()) {
    case kTokenBooleanOr:
    case kTokenBooleanAnd:
      return BooleanGroup();
    case kTokenPhrase:
    case kTokenAll:
    case kTokenPlainList:
    case kTokenAny:
      return List();
    case kTokenOpen: {
      Advance();
      Ref<QueryNode> inner = OrExpression();
      if (!inner || Kind() != kTokenClose) SyntaxError();
      Advance();
      return inner;
    }
    default:
      break;
  }
  Ref<QueryNode> first = Term();
  if (!first) return Comparison();
  Ref<QueryNode> second = Term();
  if (!second) return first;
  Ref<QueryNode> terms(new QueryNode(kQueryTerms, std::move(first), std::move(second), 0));
  while (Ref<QueryNode> next = Term()) terms->children.push_back(std::move(next));
  return terms;
}

Ref<QueryNode> QueryParser::BooleanGroup() {
  const int32_t type = Kind() == kTokenBooleanOr ? kQueryBooleanOr : kQueryBooleanAnd;
  Advance();
  if (Kind() != kTokenOpen) SyntaxError();
  Advance();
  Ref<QueryNode> inner = OrExpression();
  if (!inner || Kind() != kTokenClose) SyntaxError();
  Advance();
  return Ref<QueryNode>(new QueryNode(type, std::move(inner), 0));
}

Ref<QueryNode> QueryParser::List() {
  int32_t type = kQueryOr;  // "<pl>" and "<any>"
  if (Kind() == kTokenPhrase) type = kQueryPhrase;
  if (Kind() == kTokenAll) type = kQueryAnd;
  Advance();
  // The lexer gives kind 0 when "(" does not follow the keyword at once.
  if (Kind() != kTokenOpen) SyntaxError();
  Advance();
  // Inside the argument the lexer yields only words, then the closing token.
  Ref<QueryNode> list = MakeNode(type, 0);
  while (Kind() == kTokenWord) {
    list->children.push_back(MakeTextNode(kQueryWord, lexer_.Text()));
    Advance();
  }
  Advance();  // past the closing token
  return list;
}

Ref<QueryNode> QueryParser::Term() {
  DepthGuard guard(depth_);
  int32_t type = 0;
  int32_t parameter = 0;
  switch (Kind()) {
    case kTokenWord: {
      Ref<QueryNode> word = MakeTextNode(kQueryWord, lexer_.Text());
      Advance();
      return word;
    }
    case kTokenQuoted: {
      Ref<QueryNode> quoted = MakeTextNode(kQueryQuoted, lexer_.Text());
      Advance();
      return quoted;
    }
    case kTokenTypo:
      type = kQueryTypo;
      parameter = lexer_.Parameter();
      break;
    case kTokenWildcard:
      type = kQueryWildcard;
      break;
    case kTokenRelated:
      type = kQueryRelated;  // the lexer reads the next item as one word
      break;
    default:
      return nullptr;
  }
  Advance();
  Ref<QueryNode> inner = Term();
  if (!inner) SyntaxError();
  return Ref<QueryNode>(new QueryNode(type, std::move(inner), parameter));
}

Ref<QueryNode> QueryParser::Comparison() {
  // An incomplete comparison consumes its tokens and yields nothing.
  if (Kind() != kTokenAttribute) return nullptr;
  Advance();
  Ref<QueryNode> attribute = Term();
  if (!attribute) return nullptr;
  if (Kind() != kTokenComparison && Kind() != kTokenColon) return nullptr;
  Ref<QueryNode> op = MakeTextNode(kQueryOperator, lexer_.Text());
  Advance();
  Ref<QueryNode> value = Primary();
  if (!value) return nullptr;
  Ref<QueryNode> comparison(new QueryNode(kQueryComparison, std::move(attribute), std::move(op), 0));
  comparison->children.push_back(std::move(value));
  return comparison;
}

}  // namespace Toveld

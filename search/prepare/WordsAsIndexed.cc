/*
 * Walks a parsed query tree from the root and changes, in place, those words that the language's
 * tokenizer would cut. A word reached by the walk only changes its type, while the operands of a
 * near are rebuilt as a longer list. Both paths ask the same cut test, and a language whose
 * processor cuts no words ends the work before any node is visited.
 */
#include "search/prepare/WordsAsIndexed.h"

#include <utility>
#include <vector>

#include "index/analysis/LanguageProcessorTable.h"
#include "search/query/QuotedText.h"

namespace Toveld {
namespace {

class WordRewrite {
 public:
  explicit WordRewrite(int32_t language) : language_(language) {}

  void Walk(QueryNode* node) {
    if (node == nullptr) return;
    switch (node->type) {
      case kQueryWord: {
        std::vector<WString> pieces;
        // The node and its text stay, so the parent's reference remains valid.
        if (IsCut(*node, pieces)) node->type = kQueryQuoted;
        return;
      }
      case kQueryNear:
        SplicePieces(*node);
        return;
      case kQueryAnd:
      case kQueryOr:
      case kQueryAndNot:
      case kQueryTerms:
        for (const Ref<QueryNode>& child : node->children) Walk(child.get());
        return;
      case kQueryBooleanOr:
      case kQueryBooleanAnd:
        if (!node->children.empty()) Walk(node->children[0].get());
        return;
      case kQueryField:
        // Child 0 names the field and is not rewritten; the content may be empty, which Walk
        // accepts.
        if (node->children.size() == 2) Walk(node->children[1].get());
        return;
      case kQueryComparison:
        // ':' and '=' search the value's words in the attribute's context;
        // the other operators compare it as a number or by order.
        if (node->children.size() == 3 && node->children[1] &&
            (node->children[1]->text.starts_with(u':') || node->children[1]->text.starts_with(u'='))) {
          Walk(node->children[2].get());
        }
        return;
      default:
        return;
    }
  }

 private:
  // Whether the tokenizer cuts `word` into anything but its lower-cased
  // text; `pieces` receives what it cuts.
  bool IsCut(const QueryNode& word, std::vector<WString>& pieces) const {
    pieces = QuotedTextWords(language_, word.text, false);
    // "Haus" cut into just "haus" counts as uncut; "k", "ä", "ltewelle" count as cut.
    return !pieces.empty() && !(pieces.size() == 1 && pieces[0] == ToLower(word.text));
  }

  void SplicePieces(QueryNode& near) const {
    std::vector<Ref<QueryNode>> operands;
    operands.reserve(near.children.size());
    for (Ref<QueryNode>& child : near.children) {
      std::vector<WString> pieces;
      if (!child || child->type != kQueryWord || !IsCut(*child, pieces)) {
        // Empty entries and operands other than words move over unchanged, keeping their order.
        operands.push_back(std::move(child));
        continue;
      }
      for (WString& piece : pieces) {
        Ref<QueryNode> word = MakeRef<QueryNode>(kQueryWord, 0);
        word->text = std::move(piece);
        operands.push_back(std::move(word));
      }
    }
    // The near's distance stays the same however many operands were added.
    near.children = std::move(operands);
  }

  const int32_t language_;
};

}  // namespace

void SearchWordsAsIndexed(QueryNode* tree, int32_t language) {
  if (tree == nullptr || !LanguageProcessorTable::Get(language)->CutsWordsIntoPieces()) return;
  WordRewrite(language).Walk(tree);
}

}  // namespace Toveld

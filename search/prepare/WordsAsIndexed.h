// WordsAsIndexed: the words of a parsed query made to search what the index
// holds for them.
//
// A word of a query tree is searched as one term. Where the language's
// tokenizer cuts words into pieces (LanguageProcessing::CutsWordsIntoPieces:
// pairs of characters in Chinese, Japanese and Korean text, which also cuts
// "Kältewelle" into k, ä and ltewelle), the index holds the pieces and never
// the word. Such a word, one that the tokenizer cuts into anything but
// itself, becomes quoted text, which is searched as the phrase of its
// pieces (and, in an attribute's context, as the attribute's terms, or its
// whole value where the attribute is not tokenized); inside a near, whose
// operands are words, its pieces stand in its place. Words that name
// something else (the terms of a typo, wildcard or related keyword, values
// compared as numbers or by order) are left alone, and so are the trees of
// other languages. A word that the tokenizer finds nothing in stays as it is.
//
// Runs while the tree is still being built, on one thread, before any
// partition reads it. REQUIRES: a LanguageProcessorTable exists.
#pragma once

#include <cstdint>

#include "search/query/QueryNode.h"

namespace Toveld {

// Rewrites the words of `tree` (may be null) in place.
void SearchWordsAsIndexed(QueryNode* tree, int32_t language);

}  // namespace Toveld

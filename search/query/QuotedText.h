// QuotedText: the words a quoted query text searches as a phrase.
//
// The text is lower-cased and cut into tokens by the language's processor;
// each token gives at most one word, the variant searched for it: its last
// further word form (possessive without "'s", compound part, compact form)
// when it has one, else its first variant as written. Stems are never
// searched. Where stop words are not in the index, a stop-word token gives
// no word at all, so the phrase is searched without it.
//
// Thread-safety: any thread; the processors are shared, the tokens are not.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

// The words of `text` in order. `language` selects the processor (numbers
// outside 0..7 select English). `dropStopWords` leaves stop-word tokens
// out. REQUIRES: a LanguageProcessorTable exists.
std::vector<WString> QuotedTextWords(int32_t language, WStringView text, bool dropStopWords);

}  // namespace Toveld
